// A fixed-step timeline: the time a game's frames run on, in steps of 1/stepsPerSecond (60 a
// second, the phone's display), whatever rate the screen is drawn at and however late the
// frames come.
//
// A display link tick asks how many steps fell due on the clock that drives it since the last
// tick (`stepsDue`) and takes them one by one (`step`). The timeline's own time (`now`, so it can
// stand in for a Clock) is the time of the last step taken, worked out from the step count rather
// than by adding the step to a running sum, so it stays on its grid.
//
// The time between two of its times (`between`) is the whole number of steps between them over
// the rate, computed from that number: the same for the same steps wherever on the driving clock
// they fall, so what runs on the timeline (a race) comes out the same to the last bit whenever
// it starts.
//
// Time stands still while the frames are stopped: `resume` ties the timeline to the driving clock
// again, and its next step falls due one step later. A tick that comes late takes every step it
// missed, but at most `maxSteps`; after a longer stall the steps beyond are dropped and the
// timeline ties itself to the clock anew, so what runs on it waits rather than jumps.
// Main thread only. Depends on platform/core/clock.
#pragma once
#include "platform/core/clock.h"

namespace platform {

class FrameTimeline final : public Clock {
public:
    static constexpr double kPhoneStepsPerSecond = 60.0;
    static constexpr int kDefaultMaxSteps = 6;  // a tenth of a second at 60 steps a second

    explicit FrameTimeline(double start = 0.0, double stepsPerSecond = kPhoneStepsPerSecond,
                           int maxSteps = kDefaultMaxSteps);

    // The time of the last step taken (the start before the first).
    double now() const override;
    // (to - from) as a whole number of steps at the present rate, over that rate.
    double between(double from, double to) const override;
    double stepsPerSecond() const { return stepsPerSecond_; }
    int maxSteps() const { return maxSteps_; }
    // A new step length from the next `resume` on (values that are not positive are ignored).
    void setStepsPerSecond(double stepsPerSecond);

    // Ties the timeline to the driving clock's time `clockTime`: the next step falls due at
    // clockTime + 1/stepsPerSecond. Until the first resume no step falls due.
    void resume(double clockTime);
    // The steps due by the driving clock's time `clockTime` and not yet taken, at most maxSteps.
    int stepsDue(double clockTime);
    // Takes one step: now() moves on by one step.
    void step();
    // Every step taken since the timeline was made.
    long long stepsTaken() const { return total_; }

private:
    double stepsPerSecond_;
    int maxSteps_;
    double origin_;          // the timeline's time at the last tie
    double anchor_ = 0.0;    // the driving clock's time at the last tie
    long long taken_ = 0;    // steps taken since the last tie
    long long total_ = 0;
    bool tied_ = false;
};

}  // namespace platform
