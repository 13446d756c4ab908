// The main run loop under a manual clock: timers fire in due-time order, equal times in
// scheduling order, posts run after the current call, repeating timers keep their cadence.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/core/serial_queue.h"

#include <atomic>
#include <chrono>

using namespace platform;

namespace {

struct ManualLoop : ::testing::Test {
    ManualClock clock{1000.0};
    RunLoop loop{clock};
    std::vector<std::string> fired;
};

}  // namespace

TEST_F(ManualLoop, FiresInDueOrderThenSchedulingOrder) {
    loop.after(0.2, [&] { fired.push_back("b@0.2"); });
    loop.after(0.1, [&] { fired.push_back("a@0.1"); });
    loop.after(0.2, [&] { fired.push_back("c@0.2"); });
    loop.after(0.0, [&] { fired.push_back("now"); });
    loop.advance(0.15);
    EXPECT_EQ(fired, (std::vector<std::string>{"now", "a@0.1"}));
    loop.runUntil(1000.2);
    EXPECT_EQ(fired, (std::vector<std::string>{"now", "a@0.1", "b@0.2", "c@0.2"}));
    EXPECT_DOUBLE_EQ(clock.now(), 1000.2);
}

TEST_F(ManualLoop, ClockStandsAtEachDueTimeWhileFiring) {
    std::vector<double> seen;
    loop.after(0.01, [&] { seen.push_back(clock.now()); });
    loop.after(0.1, [&] { seen.push_back(clock.now()); });
    loop.advance(1.0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0], 1000.01);
    EXPECT_DOUBLE_EQ(seen[1], 1000.1);
    EXPECT_DOUBLE_EQ(clock.now(), 1001.0);
}

TEST_F(ManualLoop, PostRunsAfterTheCurrentCallBeforeLaterTimers) {
    loop.after(0.1, [&] {
        loop.post([&] { fired.push_back("posted"); });
        fired.push_back("timer");
    });
    loop.after(0.1, [&] { fired.push_back("second timer"); });
    loop.advance(0.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"timer", "posted", "second timer"}));
}

TEST_F(ManualLoop, RepeatingTimerKeepsCadenceAndStopsWhenInvalidated) {
    int ticks = 0;
    std::shared_ptr<Timer> timer = loop.every(0.25, [&] {
        if (++ticks == 3) timer->invalidate();
    });
    loop.advance(0.6);
    EXPECT_EQ(ticks, 2);
    EXPECT_DOUBLE_EQ(timer->fireTime(), 1000.75);
    loop.advance(10.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(ManualLoop, InvalidatedOneShotNeverFiresAndReleasesItsCapture) {
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    auto timer = loop.after(0.5, [token, this] { fired.push_back("late"); });
    token.reset();
    timer->invalidate();
    EXPECT_TRUE(watch.expired());
    loop.advance(1.0);
    EXPECT_TRUE(fired.empty());
}

TEST_F(ManualLoop, TimerScheduledDuringFiringWaitsForItsOwnTime) {
    loop.after(0.1, [&] {
        fired.push_back("outer");
        loop.after(0.0, [&] { fired.push_back("inner"); });
    });
    loop.advance(0.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(ManualLoop, DisplayLinkTicksAtItsRateUntilStopped) {
    int frames = 0;
    DisplayLink link(loop, [&](double) { ++frames; }, 60.0);
    link.start();
    loop.advance(1.0 + 1e-9);
    EXPECT_EQ(frames, 60);
    link.stop();
    loop.advance(1.0);
    EXPECT_EQ(frames, 60);
}

TEST(DisplayLinkTime, FrameNIsDueAtTheStartPlusNOverTheRate) {
    // A clock far from zero, as the game's (seconds since 2001): adding 1/30 a frame to a running
    // sum would drift off the frame grid there.
    const double start = 400000000.0;
    ManualClock clock(start);
    RunLoop loop(clock);
    std::vector<double> times;
    DisplayLink link(loop, [&](double t) { times.push_back(t); }, 30.0);
    link.start();
    loop.advance(1125.0 / 30.0 + 1e-6);
    ASSERT_EQ(times.size(), 1125u);
    for (size_t n = 1; n <= times.size(); n += 112) EXPECT_EQ(times[n - 1], start + static_cast<double>(n) / 30.0) << n;
    EXPECT_EQ(times.back(), start + 1125.0 / 30.0);
    EXPECT_EQ(times.back() - start, 37.5);
}

TEST_F(ManualLoop, DisplayLinkStampsFramesWithItsOwnLoopsClock) {
    // The shared clock is the system clock here; the frames keep the loop's virtual time.
    std::vector<double> stamps;
    DisplayLink link(loop, [&](double t) { stamps.push_back(t); }, 10.0);
    link.start();
    loop.advance(0.25);
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_DOUBLE_EQ(stamps[0], 1000.1);
    EXPECT_DOUBLE_EQ(stamps[1], 1000.2);
}

TEST(RunLoopThreads, PostFromBackgroundQueueWakesTheLoopAndRunsOnItsThread) {
    SystemClock clock;
    RunLoop loop(clock);
    loop.adoptCurrentThread();
    SerialQueue queue("test.background");
    std::thread::id ranOn;
    bool done = false;
    // The loop's first turn hands work to the queue, which answers while the loop waits with
    // nothing due for a minute: only the post's wake-up can bring the answer in before that.
    bool timedOut = false;
    loop.after(60.0, [&] {
        timedOut = true;
        loop.stop();
    });
    loop.post([&] {
        queue.async([&] {
            loop.post([&] {
                ranOn = std::this_thread::get_id();
                done = true;
                loop.stop();
            });
        });
    });
    loop.run();
    EXPECT_TRUE(done);
    EXPECT_FALSE(timedOut) << "the post waited for the next timer";
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(loop.isCurrentThread());
}

TEST(RunLoopThreads, ATimerScheduledFromAnotherThreadWakesAnIdleLoop) {
    // The other thread schedules its timer just as the loop finishes a turn and goes idle with
    // no timer of its own, where a wake-up between looking for the next timer and waiting
    // would be lost for good. It spins on the handshake and then a little longer each round,
    // so the rounds sweep over the loop's way from its turn into its wait. A watchdog stops a
    // loop that has made no round for seconds, so a lost wake-up fails instead of hanging.
    constexpr int kRounds = 3000;
    SystemClock clock;
    RunLoop loop(clock);
    std::atomic<int> turning{-1};
    std::thread other([&] {
        for (int round = 0; round < kRounds; ++round) {
            while (turning.load() < round) {
            }
            for (volatile int spin = 0; spin < (round % 600) * 3; spin = spin + 1) {
            }
            loop.after(0.0, [&] { loop.stop(); });
        }
    });
    std::mutex mutex;
    std::condition_variable progress;
    int roundsDone = 0;
    bool watchdogFired = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        for (int seen = 0; seen < kRounds;) {
            if (!progress.wait_for(lock, std::chrono::seconds(10), [&] { return roundsDone > seen; })) {
                watchdogFired = true;
                loop.stop();
                return;
            }
            seen = roundsDone;
        }
    });
    int round = 0;
    for (; round < kRounds; ++round) {
        loop.post([&turning, round] { turning = round; });
        loop.run();
        std::lock_guard lock(mutex);
        if (watchdogFired) break;
        ++roundsDone;
        progress.notify_all();
    }
    if (round < kRounds) turning = kRounds;  // lets the other thread finish its rounds
    for (; round < kRounds; ++round) loop.runOnce();
    other.join();
    watchdog.join();
    EXPECT_FALSE(watchdogFired) << "round " << roundsDone << ": the loop slept through the new timer";
}

TEST(RunLoopThreads, PostsThroughAHandleAfterTheLoopIsGoneAreDropped) {
    ManualClock clock(5.0);
    auto loop = std::make_unique<RunLoop>(clock);
    RunLoop::Handle handle = loop->handle();
    int ran = 0;
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    EXPECT_TRUE(handle.post([&] { ++ran; }));
    loop->advance(0);
    EXPECT_EQ(ran, 1);
    loop.reset();
    EXPECT_FALSE(handle.isAlive());
    // From another thread, as a network answer would come.
    std::thread([&, token = std::move(token)]() mutable {
        EXPECT_FALSE(handle.post([&ran, token] { ++ran; }));
    }).join();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(watch.expired()) << "the dropped operation was not released";
}

TEST(ManualClockThreads, ReadersOnOtherThreadsSeeTheTimeTheMainThreadSets) {
    ManualClock clock(0.0);
    std::atomic<bool> stop{false};
    bool backwards = false;
    std::thread reader([&] {
        double last = 0.0;
        while (!stop.load()) {
            const double t = clock.now();
            if (t < last) backwards = true;
            last = t;
        }
    });
    for (int i = 0; i < 20000; ++i) clock.advance(0.25);
    clock.set(clock.now() + 1.0);
    stop = true;
    reader.join();
    EXPECT_FALSE(backwards);
    EXPECT_DOUBLE_EQ(clock.now(), 5001.0);
}

TEST(RunLoopThreads, RealClockTimerFiresWhileRunning) {
    SystemClock clock;
    RunLoop loop(clock);
    int fired = 0;
    loop.after(0.01, [&] { ++fired; loop.stop(); });
    loop.after(5.0, [&] { loop.stop(); });
    loop.run();
    EXPECT_EQ(fired, 1);
}
