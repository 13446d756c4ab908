// ViewControllersPresentationManager: lets one modal presentation run at a time. A request
// made while an earlier one has not completed is dropped, unless the earlier one started more
// than 2 seconds ago. A dropped request shows nothing and never runs its completion; the caller
// is told (the answer is false) and the drop is logged, so nothing waits on a completion that
// will not come without anyone knowing.
// Main thread only.
// Depends on: platform core (Clock, Log), platform ui (ViewController).
#pragma once
#include <functional>
#include <memory>

namespace platform {
class ViewController;
}

class ViewControllersPresentationManager {
public:
    static ViewControllersPresentationManager& sharedInstance();

    // Presents `controller` over `fromViewController` unless an earlier presentation is still
    // under way. True when the request was let through; false when it was dropped.
    bool presentModalViewController(std::shared_ptr<platform::ViewController> controller, bool animated,
                                    platform::ViewController* fromViewController,
                                    std::function<void()> completion = {});

    // The guard's two shared values back at their start (tests).
    static void resetForTests();
};
