/*
 * Lets one presentation through at a time by means of two file-level values, the time of the last
 * accepted request and a flag that the presenter's completion clears.
 */
#include "app/ViewControllersPresentationManager.h"

#include <cmath>

#include "platform/core/clock.h"
#include "platform/ui/view_controller.h"

namespace {
// Shared by every caller.
double lastTimeViewControllerWasPresented = 0;
bool isPresentingViewController = false;
}  // namespace

ViewControllersPresentationManager& ViewControllersPresentationManager::sharedInstance() {
    static auto* instance = new ViewControllersPresentationManager();
    return *instance;
}

void ViewControllersPresentationManager::presentModalViewController(
    std::shared_ptr<platform::ViewController> controller, bool animated, platform::ViewController* fromViewController,
    std::function<void()> completion) {
    // 1-3. A presentation still under way blocks the request for at most 2 s.
    const double agora = platform::Clock::shared().now();
    // The absolute difference also covers a clock set back: a jump of -10 s gives 10 > 2.0 and
    // lifts the block at once.
    if (std::fabs(agora - lastTimeViewControllerWasPresented) > 2.0) isPresentingViewController = false;
    else if (isPresentingViewController) return;
    // 4.
    lastTimeViewControllerWasPresented = agora;
    isPresentingViewController = true;
    // 5.
    if (fromViewController == nullptr) return;
    fromViewController->present(std::move(controller), animated, [completion = std::move(completion)] {
        // Cleared before the caller's completion runs, so that completion can ask for the next
        // presentation straight away.
        isPresentingViewController = false;
        if (completion) completion();
    });
}

void ViewControllersPresentationManager::resetForTests() {
    lastTimeViewControllerWasPresented = 0;
    isPresentingViewController = false;
}
