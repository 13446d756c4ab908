/*
 * Runs posted operations and due timers on the thread that turns the loop, while other threads add
 * work under its mutex and wake it. A turn drains the posts, then fires due timers by time,
 * draining posts after each, and run sleeps between turns. Operations and timer actions are called
 * with neither the loop's nor a timer's mutex held, so they may post, schedule or invalidate.
 * Where both mutexes are needed, the loop's is taken first. A manual clock is moved to each
 * timer's time instead of waiting for it. The display link is a chain of one-shot timers on this
 * loop.
 */
#include "platform/core/run_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/core/clock.h"

namespace platform {

// --- Timer ---------------------------------------------------------------------------------

void Timer::invalidate() {
    // Declared before the lock so that it is destroyed after it: a captured object's destructor
    // may call this timer again, which would otherwise wait on a mutex its own thread holds.
    std::function<void()> released;
    {
        std::lock_guard lock(mutex_);
        valid_ = false;
        released = std::move(action_);  // captured state dies outside the lock
    }
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

double Timer::fireTime() const {
    std::lock_guard lock(mutex_);
    return fireTime_;
}

// --- RunLoop -------------------------------------------------------------------------------

namespace {
std::atomic<RunLoop*> gMainLoop{nullptr};
}

// What a Handle holds: the loop while it lives. Posting through it holds `mutex`, so the loop's
// destructor waits for a post in progress and later posts find nothing.
struct RunLoop::Anchor {
    std::mutex mutex;
    RunLoop* loop = nullptr;
};

bool RunLoop::Handle::post(std::function<void()> action) const {
    std::shared_ptr<Anchor> anchor = anchor_.lock();
    if (!anchor) return false;
    std::lock_guard lock(anchor->mutex);
    // Another caller's temporary share can keep the anchor alive after the loop is gone.
    if (!anchor->loop) return false;
    anchor->loop->post(std::move(action));
    return true;
}

bool RunLoop::Handle::isAlive() const {
    std::shared_ptr<Anchor> anchor = anchor_.lock();
    if (!anchor) return false;
    std::lock_guard lock(anchor->mutex);
    return anchor->loop != nullptr;
}

RunLoop::RunLoop(Clock& clock) : clock_(clock), anchor_(std::make_shared<Anchor>()) { anchor_->loop = this; }

RunLoop::~RunLoop() {
    {
        std::lock_guard anchorLock(anchor_->mutex);
        anchor_->loop = nullptr;
    }
    std::lock_guard lock(mutex_);
    for (auto& t : timers_) {
        std::lock_guard tl(t->mutex_);
        // Holders may keep a timer longer than the loop lives, so it is marked as no longer valid.
        t->valid_ = false;
    }
}

RunLoop& RunLoop::main() {
    RunLoop* loop = gMainLoop.load(std::memory_order_acquire);
    if (loop) return *loop;
    static auto* defaultLoop = new RunLoop(Clock::shared());
    RunLoop* expected = nullptr;
    // Fills the slot only if it is still empty, so a loop installed in the meantime is kept.
    gMainLoop.compare_exchange_strong(expected, defaultLoop);
    return *gMainLoop.load(std::memory_order_acquire);
}

void RunLoop::setMain(RunLoop* loop) { gMainLoop.store(loop, std::memory_order_release); }

std::shared_ptr<Timer> RunLoop::schedule(double fireTime, double interval, std::function<void()> action) {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(mutex_);
        // The order number settles which of two timers with the same time fires first.
        timer.reset(new Timer(fireTime, interval, std::move(action), nextOrder_++));
        timers_.push_back(timer);
    }
    // A sleeping loop worked out its wait from the older timers and has to look again.
    wake();
    return timer;
}

std::shared_ptr<Timer> RunLoop::after(double delay, std::function<void()> action) {
    return schedule(clock_.now() + std::max(0.0, delay), 0.0, std::move(action));
}

std::shared_ptr<Timer> RunLoop::at(double time, std::function<void()> action) {
    // A past time becomes now: at(5) with the clock at 10 fires at 10, behind a timer already due
    // at 8.
    return schedule(std::max(time, clock_.now()), 0.0, std::move(action));
}

std::shared_ptr<Timer> RunLoop::every(double interval, std::function<void()> action) {
    // A repeating timer needs a positive interval; anything smaller repeats at a millisecond.
    double safe = interval > 0.0 ? interval : 0.001;
    return schedule(clock_.now() + safe, safe, std::move(action));
}

void RunLoop::post(std::function<void()> action) {
    {
        std::lock_guard lock(mutex_);
        posts_.push_back(std::move(action));
    }
    wake();
}

void RunLoop::setWakeHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    wakeHandler_ = std::move(handler);
}

void RunLoop::wake() {
    {
        std::lock_guard lock(mutex_);
        // Called with the loop's mutex held, so the handler must not post, schedule or call
        // anything else that takes it.
        if (wakeHandler_) wakeHandler_();
    }
    wakeup_.notify_all();
}

// The caller holds the lock, which the wait releases while it sleeps. It may return early, so
// callers check their condition again.
void RunLoop::waitForWork(std::unique_lock<std::mutex>& lock, double until) {
    // Decided under the lock that every kind of new work takes, so work arriving from another
    // thread after this check finds the loop already waiting and wakes it.
    if (!posts_.empty()) return;
    const double due = std::min(nextFireTimeLocked(), until);
    if (due == std::numeric_limits<double>::infinity()) {
        wakeup_.wait(lock);
        return;
    }
    // At most an hour, as a huge duration could overflow the deadline; the caller's loop then
    // waits again.
    const double wait = std::min(due - clock_.now(), 3600.0);
    if (wait > 0) wakeup_.wait_for(lock, std::chrono::duration<double>(wait));
}

bool RunLoop::isCurrentThread() const {
    std::lock_guard lock(mutex_);
    return ownerSet_ && owner_ == std::this_thread::get_id();
}

void RunLoop::adoptCurrentThread() {
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
    ownerSet_ = true;
}

int RunLoop::drainPosts() {
    // Runs the operations queued so far; operations they post run in the next round.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // The first thread to drain an unowned loop becomes its owner. Until then isCurrentThread
        // is false on every thread.
        if (!ownerSet_) {
            owner_ = std::this_thread::get_id();
            ownerSet_ = true;
        }
        batch.swap(posts_);
    }
    for (auto& op : batch) op();
    return static_cast<int>(batch.size());
}

// Fires at most one timer due by `limit` and returns whether it took one, so callers can drain
// posts between timers.
bool RunLoop::fireNextDue(double limit) {
    std::shared_ptr<Timer> due;
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        // Invalidated timers leave the list here, not when they are invalidated.
        std::erase_if(timers_, [](const std::shared_ptr<Timer>& t) { return !t->isValid(); });
        auto earliest = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
            double fa = a->fireTime(), fb = b->fireTime();
            return fa < fb || (fa == fb && a->order_ < b->order_);
        });
        if (earliest == timers_.end() || (*earliest)->fireTime() > limit) return false;
        due = *earliest;
        double fireAt = due->fireTime();
        // With the clock at 3 and a timer at 5, the action reads 5. The clock is not moved back
        // for an overdue timer.
        if (auto* manual = dynamic_cast<ManualClock*>(&clock_); manual && manual->now() < fireAt) manual->set(fireAt);
        std::lock_guard tl(due->mutex_);
        if (due->interval_ > 0.0) {
            // Copied, because the timer needs it again and the action may invalidate its own timer
            // while running.
            action = due->action_;
            double next = due->fireTime_ + due->interval_;
            double now = clock_.now();
            // Missed periods are skipped, not made up. With interval 2, fire time 10 and now 15,
            // next is 12, then 12 + 2 * 2 = 16. With now at 12, the 1e-9 lifts ceil(0) to 1 and
            // gives 14, so the timer is not due again at once.
            if (next <= now) next += std::ceil((now - next) / due->interval_ + 1e-9) * due->interval_;
            due->fireTime_ = next;
            // A fresh number puts it behind timers already waiting for the same time.
            due->order_ = nextOrder_++;
        } else {
            action = std::move(due->action_);
            due->valid_ = false;
            timers_.erase(earliest);
        }
    }
    // Empty if another thread invalidated the timer after the sweep above.
    if (action) action();
    return true;
}

int RunLoop::runOnce() {
    int calls = drainPosts();
    const double now = clock_.now();
    // Fire what is due now; timers scheduled while firing wait for the next turn.
    while (fireNextDue(now)) {
        ++calls;
        calls += drainPosts();
    }
    return calls;
}

void RunLoop::advance(double seconds) { runUntil(clock_.now() + seconds); }

void RunLoop::runUntil(double time) {
    auto* manual = dynamic_cast<ManualClock*>(&clock_);
    if (!manual) {
        // On the real clock: serve the loop until the time has come.
        while (clock_.now() < time) {
            runOnce();
            std::unique_lock lock(mutex_);
            waitForWork(lock, time);
        }
        // The last wait ends as the time arrives, so one more turn serves what falls due right
        // then.
        runOnce();
        return;
    }
    drainPosts();
    while (fireNextDue(time)) drainPosts();
    // From 3 with timers at 4 and 6, runUntil(10) stops at 4 and 6, and this step covers the rest.
    if (manual->now() < time) manual->set(time);
    drainPosts();
}

void RunLoop::run() {
    adoptCurrentThread();
    {
        std::lock_guard lock(mutex_);
        // A stop requested before run is forgotten here.
        stopRequested_ = false;
    }
    for (;;) {
        runOnce();
        std::unique_lock lock(mutex_);
        // Checked under the lock that stop takes and that is kept until the wait begins, so a stop
        // cannot slip in between unseen.
        if (stopRequested_) break;
        waitForWork(lock, std::numeric_limits<double>::infinity());
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
}

double RunLoop::nextFireTime() const {
    std::lock_guard lock(mutex_);
    return nextFireTimeLocked();
}

// The caller holds mutex_. Infinity means that no valid timer is waiting.
double RunLoop::nextFireTimeLocked() const {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& t : timers_)
        if (t->isValid()) best = std::min(best, t->fireTime());
    return best;
}

size_t RunLoop::pendingPosts() const {
    std::lock_guard lock(mutex_);
    return posts_.size();
}

// --- DisplayLink ---------------------------------------------------------------------------

DisplayLink::DisplayLink(RunLoop& loop, std::function<void(double)> onFrame, double framesPerSecond)
    : loop_(loop), onFrame_(std::move(onFrame)), framesPerSecond_(framesPerSecond > 0 ? framesPerSecond : 60.0) {}

// The pending timer's action holds `this`, so it must be cancelled.
DisplayLink::~DisplayLink() { stop(); }

void DisplayLink::start() {
    if (running_) return;
    running_ = true;
    startTime_ = loop_.clock().now();
    frame_ = 0;
    scheduleNext();
}

void DisplayLink::scheduleNext() {
    // Worked out from the start and the frame count, so rounding does not add up over many frames.
    double due = startTime_ + static_cast<double>(frame_ + 1) / framesPerSecond_;
    const double now = loop_.clock().now();
    if (due < now) {  // behind: the next frame is the first one still ahead
        // At 10 frames a second from 0, with frame_ 1 and now 0.55, the due time 0.2 has passed:
        // frame_ becomes 5 and due 0.6. The frames between are dropped.
        frame_ = static_cast<long long>(std::floor((now - startTime_) * framesPerSecond_));
        due = startTime_ + static_cast<double>(frame_ + 1) / framesPerSecond_;
        // Rounding can still leave the result just behind now.
        if (due < now) due = now;
    }
    timer_ = loop_.at(due, [this] {
        ++frame_;
        scheduleNext();  // before the frame, which may stop the link
        tick();
    });
}

void DisplayLink::stop() {
    running_ = false;
    if (timer_) {
        // Dropping the pointer alone would not cancel it, since the loop holds its own share of
        // the timer.
        timer_->invalidate();
        timer_.reset();
    }
}

void DisplayLink::tick() {
    if (onFrame_) onFrame_(loop_.clock().now());
}

}  // namespace platform
