// The main run loop: delayed calls, one-shot and repeating timers, posted operations and
// display-link ticks, all run on the thread that runs the loop.
//
// Order: timers fire in due-time order, equal due times in scheduling order. `post` queues an
// operation that runs after the current call returns, before timers that are due later; it may
// be called from any thread. Time comes from the clock the loop was made over. Under a
// ManualClock, `advance` moves the clock to each due time in turn and fires what is due, so
// tests are deterministic.
//
// Work that arrives from another thread (a post, a timer, a stop) wakes a loop blocked in
// `run` at once. A host that waits on something else instead (the window host waits for desktop
// events) installs a wake handler and is woken through it. Threads that may outlive the loop
// post through a Handle, which drops what arrives after the loop is gone.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class Clock;
class ManualClock;

// A scheduled timer. The run loop keeps it alive until it fires (one-shot) or is invalidated.
class Timer {
public:
    void invalidate();
    bool isValid() const;
    double fireTime() const;
    double interval() const { return interval_; }

private:
    friend class RunLoop;
    Timer(double fireTime, double interval, std::function<void()> action, uint64_t order)
        : fireTime_(fireTime), interval_(interval), action_(std::move(action)), order_(order) {}
    mutable std::mutex mutex_;
    double fireTime_;
    double interval_;  // 0 for one-shot
    std::function<void()> action_;
    uint64_t order_;
    bool valid_ = true;
};

class RunLoop {
    struct Anchor;

public:
    // A reference to a loop that may be destroyed while others still hold it (a network answer
    // coming back after its host closed). Copyable; any thread.
    class Handle {
    public:
        Handle() = default;
        // Queues `action` like RunLoop::post. False, and `action` is dropped unrun, when the
        // loop is gone.
        bool post(std::function<void()> action) const;
        bool isAlive() const;

    private:
        friend class RunLoop;
        explicit Handle(std::weak_ptr<Anchor> anchor) : anchor_(std::move(anchor)) {}
        std::weak_ptr<Anchor> anchor_;
    };

    explicit RunLoop(Clock& clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main run loop, made on first use over Clock::shared(). Its owning thread is the
    // first thread that runs it (or calls `adoptCurrentThread`).
    static RunLoop& main();
    // Replaces the main run loop (tests and hosts). The loop is not owned.
    static void setMain(RunLoop* loop);

    // One-shot call `delay` seconds from now (a delay <= 0 fires at the next turn of the loop).
    std::shared_ptr<Timer> after(double delay, std::function<void()> action);
    // One-shot call at clock time `time` exactly (a time already past fires at the next turn).
    std::shared_ptr<Timer> at(double time, std::function<void()> action);
    // Repeating timer: first fire `interval` from now, then every `interval` after its due time.
    std::shared_ptr<Timer> every(double interval, std::function<void()> action);
    // Queues an operation to run after the current call; safe from any thread.
    void post(std::function<void()> action);
    Handle handle() const { return Handle(anchor_); }
    // Called on the posting thread whenever work arrives (post, a new timer, stop); it must
    // only wake the thread that runs the loop. An empty handler removes it.
    void setWakeHandler(std::function<void()> handler);

    // The clock the loop's timers are due by.
    Clock& clock() const { return clock_; }

    // True when called on the thread that runs this loop.
    bool isCurrentThread() const;
    void adoptCurrentThread();

    // Runs posted operations and every timer already due. Returns the number of calls made.
    int runOnce();
    // Under a ManualClock: runs everything due up to now + seconds, moving the clock to each
    // due time in order, then leaves the clock at now + seconds.
    void advance(double seconds);
    // Like advance, to an absolute time.
    void runUntil(double time);
    // Blocks, running operations and timers as they come due, until `stop` (real clock).
    void run();
    void stop();

    // Due time of the earliest valid timer, or +infinity.
    double nextFireTime() const;
    size_t pendingPosts() const;

private:
    struct Scheduled;
    std::shared_ptr<Timer> schedule(double fireTime, double interval, std::function<void()> action);
    int drainPosts();
    bool fireNextDue(double limit);
    void wake();
    double nextFireTimeLocked() const;
    // Blocks until work arrives or `until` (a time on the loop's clock) comes; the caller
    // holds `lock`.
    void waitForWork(std::unique_lock<std::mutex>& lock, double until);

    Clock& clock_;
    std::shared_ptr<Anchor> anchor_;
    mutable std::mutex mutex_;
    std::condition_variable wakeup_;
    std::deque<std::function<void()>> posts_;
    std::vector<std::shared_ptr<Timer>> timers_;
    uint64_t nextOrder_ = 0;
    std::thread::id owner_;
    bool ownerSet_ = false;
    bool stopRequested_ = false;
    std::function<void()> wakeHandler_;
};

// Ticks a callback at the screen's refresh rate on a run loop, like the phone's display link.
// Frame n after `start` is due at start + n / rate, worked out from the frame count rather than
// by adding the interval to a running sum, so frames stay on their grid however long the link
// runs. When the loop falls behind (a real clock), the frames missed are skipped, not bunched.
// Frames are stamped with the time of the loop's own clock. The window host may drive it from
// vertical sync instead; the headless host ticks it from the run loop at a fixed rate.
class DisplayLink {
public:
    DisplayLink(RunLoop& loop, std::function<void(double timestamp)> onFrame, double framesPerSecond = 60.0);
    ~DisplayLink();
    void start();
    void stop();  // the "invalidate" of the platform
    bool isRunning() const { return running_; }
    // Fires one frame now (used by hosts that pace frames themselves).
    void tick();

private:
    RunLoop& loop_;
    void scheduleNext();
    std::function<void(double)> onFrame_;
    double framesPerSecond_;
    std::shared_ptr<Timer> timer_;
    bool running_ = false;
    double startTime_ = 0;  // clock time of frame 0 (the start)
    long long frame_ = 0;   // the last frame fired
};

}  // namespace platform
