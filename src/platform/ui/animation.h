// View animations on the run loop's clock: changes of frame and alpha made inside `changes`
// take effect at once in the model and are shown moving linearly from the old to the new
// value over `duration` seconds; `completion` runs on the main run loop when they are done.
#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class View;

// Shared by the animations started by one animate call.
struct AnimationGroup {
    bool interrupted = false;  // a later change of the same property took over
};

// `completion(finished)` runs at now + delay + duration (on the next turn of the run loop when
// that is not later than now); `finished` is false when a later change replaced one of them.
void animate(double duration, const std::function<void()>& changes,
             std::function<void(bool finished)> completion = {}, double delay = 0);

// The animate call whose changes are being collected (used by View's setters).
struct AnimationCapture {
    double start = 0;
    double duration = 0;
    std::shared_ptr<AnimationGroup> group;

    static AnimationCapture* active();
};

}  // namespace platform
