// The fixed-step timeline: 60 steps a second of the driving clock whatever rate the display link
// ticks at, late ticks that catch up what they missed, a bound after a stall, and time that
// stands still while the frames are stopped.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/frame_timeline.h"
#include "platform/core/run_loop.h"

namespace {

using platform::DisplayLink;
using platform::FrameTimeline;
using platform::ManualClock;
using platform::RunLoop;

constexpr double kStart = 400000000.0;  // far from zero, as the game's clock is

// Drives a timeline from a display link at `rate` for `seconds`; the times of every step taken.
std::vector<double> stepsAt(double rate, double seconds) {
    ManualClock clock(kStart);
    RunLoop loop(clock);
    FrameTimeline timeline(kStart);
    std::vector<double> times;
    DisplayLink link(loop, [&](double) {
        for (int n = timeline.stepsDue(clock.now()); n > 0; --n) {
            timeline.step();
            times.push_back(timeline.now());
        }
    }, rate);
    timeline.resume(clock.now());
    link.start();
    loop.advance(seconds + 1e-6);
    return times;
}

TEST(FrameTimeline, SixtyStepsASecondOnTheirGridWhateverTheDisplayRate) {
    for (double rate : {60.0, 75.0, 120.0, 144.0, 20.0, 59.94}) {
        SCOPED_TRACE(rate);
        const std::vector<double> times = stepsAt(rate, 10.0);
        // Every step that fell due by the last tick was taken, each on the 60 Hz grid.
        EXPECT_GE(times.size(), 597u);
        EXPECT_LE(times.size(), 600u);
        for (size_t k = 0; k < times.size(); ++k) ASSERT_EQ(times[k], kStart + static_cast<double>(k + 1) / 60.0) << k;
    }
    EXPECT_EQ(stepsAt(60.0, 10.0).size(), 600u);
    EXPECT_EQ(stepsAt(144.0, 10.0).size(), 600u);
}

TEST(FrameTimeline, ALateTickTakesTheStepsItMissedUpToTheBound) {
    FrameTimeline timeline(kStart);
    EXPECT_EQ(timeline.stepsDue(kStart + 1.0), 0);  // not tied to a clock yet
    timeline.resume(kStart);
    EXPECT_EQ(timeline.stepsDue(kStart + 0.5 / 60.0), 0);
    EXPECT_EQ(timeline.stepsDue(kStart + 1.0 / 60.0), 1);
    timeline.step();
    EXPECT_EQ(timeline.stepsDue(kStart + 1.0 / 60.0), 0);  // taken already
    // 50 ms late: three steps.
    EXPECT_EQ(timeline.stepsDue(kStart + 4.0 / 60.0 + 0.001), 3);
    for (int i = 0; i < 3; ++i) timeline.step();
    EXPECT_EQ(timeline.now(), kStart + 4.0 / 60.0);

    // A one-second stall: six steps (a tenth of a second), the rest dropped; the next step
    // falls due one step after the stall's end.
    const double stall = kStart + 4.0 / 60.0 + 1.0;
    EXPECT_EQ(timeline.stepsDue(stall), FrameTimeline::kDefaultMaxSteps);
    for (int i = 0; i < FrameTimeline::kDefaultMaxSteps; ++i) timeline.step();
    EXPECT_DOUBLE_EQ(timeline.now(), kStart + 10.0 / 60.0);
    EXPECT_EQ(timeline.stepsDue(stall + 0.5 / 60.0), 0);
    EXPECT_EQ(timeline.stepsDue(stall + 1.0 / 60.0), 1);
    EXPECT_EQ(timeline.stepsTaken(), 10);
}

TEST(FrameTimeline, TimeStandsStillWhileStopped) {
    FrameTimeline timeline(kStart);
    timeline.resume(kStart);
    for (int n = timeline.stepsDue(kStart + 0.5); n > 0; --n) timeline.step();
    const double before = timeline.now();
    // Stopped for a minute, then resumed: nothing of the minute is due.
    timeline.resume(kStart + 60.5);
    EXPECT_EQ(timeline.now(), before);
    EXPECT_EQ(timeline.stepsDue(kStart + 60.5), 0);
    EXPECT_EQ(timeline.stepsDue(kStart + 60.5 + 2.0 / 60.0), 2);
}

TEST(FrameTimeline, RandomLateTicksTakeTheSameStepsAsRegularOnes) {
    // Ticks of a busy machine: 2 to 90 ms apart. Up to each tick the same steps are taken as by
    // a steady 60 Hz link, as long as no gap passes the bound.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> gap(0.002, 0.09);
    FrameTimeline timeline(kStart);
    timeline.resume(kStart);
    double clock = kStart;
    for (int tick = 0; tick < 500; ++tick) {
        clock += gap(random);
        for (int n = timeline.stepsDue(clock); n > 0; --n) timeline.step();
        const long long expected = static_cast<long long>((clock - kStart) * 60.0 + 1e-3);
        ASSERT_EQ(timeline.stepsTaken(), expected) << tick;
        EXPECT_EQ(timeline.now(), kStart + static_cast<double>(expected) / 60.0);
    }
}

}  // namespace
