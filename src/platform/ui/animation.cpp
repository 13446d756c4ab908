// animate(): collects the property changes of a block and schedules its completion.
#include "platform/ui/animation.h"

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"

namespace platform {

namespace {
// Changes made while a block runs find the innermost animate call on a stack of captures, so
// nested calls keep their own timing. A completion is scheduled after the block returns and reads
// the group it shares with the capture.
std::vector<AnimationCapture*>& captureStack() {
    static std::vector<AnimationCapture*> stack;  // main thread only
    return stack;
}
}  // namespace

AnimationCapture* AnimationCapture::active() {
    auto& stack = captureStack();
    return stack.empty() ? nullptr : stack.back();
}

void animate(double duration, const std::function<void()>& changes,
             std::function<void(bool finished)> completion, double delay) {
    AnimationCapture capture;
    capture.start = Clock::shared().now() + std::max(0.0, delay);
    capture.duration = std::max(0.0, duration);
    capture.group = std::make_shared<AnimationGroup>();
    captureStack().push_back(&capture);
    struct Pop {
        // A destructor pops even when the block throws, so no pointer to the dead local capture
        // stays behind.
        ~Pop() { captureStack().pop_back(); }
    } pop;
    if (changes) changes();
    if (!completion) return;
    auto group = capture.group;
    // With delay 0.5 and duration 2 this waits 2.5 seconds.
    RunLoop::main().after(std::max(0.0, delay) + capture.duration,
                          [group, completion = std::move(completion)] { completion(!group->interrupted); });
}

}  // namespace platform
