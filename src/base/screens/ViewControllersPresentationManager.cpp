/*
 * Guards modal presentations with a start time and an in-progress flag common to the whole
 * process. An accepted request sets both and its completion clears the flag; if that completion
 * does not come, the flag stops counting after 2 seconds.
 */
#include "base/screens/ViewControllersPresentationManager.h"

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/log.h"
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

bool ViewControllersPresentationManager::presentModalViewController(
    std::shared_ptr<platform::ViewController> controller, bool animated, platform::ViewController* fromViewController,
    std::function<void()> completion) {
    // 1-3. A presentation still under way blocks the request for at most 2 s.
    const double agora = platform::Clock::shared().now();
    // The absolute value lets a clock set back by more than 2 seconds release the guard as well.
    const double desde = std::fabs(agora - lastTimeViewControllerWasPresented);
    if (desde > 2.0) {
        isPresentingViewController = false;
    } else if (isPresentingViewController) {
        platform::logf("presentation of %s dropped: the one started %.2f s ago has not completed",
                       controller ? controller->layoutOwnerName().c_str() : "nothing", desde);
        // The start time is left alone, so dropped requests do not prolong the block: after a
        // start at 10.0, one at 11.5 is dropped and one at 12.1 passes.
        return false;
    }
    // 4.
    lastTimeViewControllerWasPresented = agora;
    // Set before present, so a completion that runs at once clears the flag last.
    isPresentingViewController = true;
    // 5.
    if (fromViewController == nullptr) return true;
    fromViewController->present(std::move(controller), animated, [completion = std::move(completion)] {
        // Cleared before the caller's completion runs, so that completion can itself present the
        // next screen.
        isPresentingViewController = false;
        if (completion) completion();
    });
    return true;
}

void ViewControllersPresentationManager::resetForTests() {
    lastTimeViewControllerWasPresented = 0;
    isPresentingViewController = false;
}
