// The main run loop under a manual clock: timers fire in due-time order, equal times in
// scheduling order, posts run after the current call, repeating timers keep their cadence.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/core/serial_queue.h"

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

TEST(RunLoopThreads, PostFromBackgroundQueueRunsOnTheLoopThread) {
    SystemClock clock;
    RunLoop loop(clock);
    loop.adoptCurrentThread();
    SerialQueue queue("test.background");
    std::thread::id ranOn;
    bool done = false;
    queue.async([&] {
        loop.post([&] {
            ranOn = std::this_thread::get_id();
            done = true;
            loop.stop();
        });
    });
    loop.after(5.0, [&] { loop.stop(); });  // safety net: never hang the suite
    loop.run();
    EXPECT_TRUE(done);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(loop.isCurrentThread());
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
