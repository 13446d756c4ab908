#include "platform/core/frame_timeline.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Clock times near 8e8 s (seconds since 2001) carry about 1e-7 s of rounding: a tick due exactly
// on a step may read a hair before it. A thousandth of a step absorbs that.
constexpr double kRoundingSlack = 1e-3;
}  // namespace

FrameTimeline::FrameTimeline(double start, double stepsPerSecond, int maxSteps)
    : stepsPerSecond_(stepsPerSecond > 0.0 ? stepsPerSecond : kPhoneStepsPerSecond),
      maxSteps_(std::max(1, maxSteps)),
      origin_(start) {}

double FrameTimeline::now() const { return origin_ + static_cast<double>(taken_) / stepsPerSecond_; }

double FrameTimeline::between(double from, double to) const {
    return std::round((to - from) * stepsPerSecond_) / stepsPerSecond_;
}

void FrameTimeline::setStepsPerSecond(double stepsPerSecond) {
    if (!(stepsPerSecond > 0.0) || stepsPerSecond == stepsPerSecond_) return;
    origin_ = now();
    taken_ = 0;
    stepsPerSecond_ = stepsPerSecond;
    tied_ = false;
}

void FrameTimeline::resume(double clockTime) {
    origin_ = now();
    taken_ = 0;
    anchor_ = clockTime;
    tied_ = true;
}

int FrameTimeline::stepsDue(double clockTime) {
    if (!tied_) return 0;
    const double elapsed = (clockTime - anchor_) * stepsPerSecond_ + kRoundingSlack;
    if (!(elapsed >= 1.0)) return 0;
    const long long due = static_cast<long long>(std::floor(elapsed)) - taken_;
    if (due <= 0) return 0;
    if (due <= maxSteps_) return static_cast<int>(due);
    // A stall: only the last maxSteps are taken, from the time reached so far.
    origin_ = now();
    taken_ = 0;
    anchor_ = clockTime - static_cast<double>(maxSteps_) / stepsPerSecond_;
    return maxSteps_;
}

void FrameTimeline::step() {
    ++taken_;
    ++total_;
}

}  // namespace platform
