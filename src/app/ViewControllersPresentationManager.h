// ViewControllersPresentationManager: lets one modal presentation run at a time. A request
// made while an earlier one has not completed is dropped silently (its completion never
// runs), unless the earlier one started more than 2 seconds ago. Main thread only.
// Depends on: platform core (Clock), platform ui (ViewController).
#pragma once
#include <functional>
#include <memory>

namespace platform {
class ViewController;
}

class ViewControllersPresentationManager {
public:
    static ViewControllersPresentationManager& sharedInstance();

    void presentModalViewController(std::shared_ptr<platform::ViewController> controller, bool animated,
                                    platform::ViewController* fromViewController,
                                    std::function<void()> completion = {});

    // The guard's two shared values back at their start (tests).
    static void resetForTests();
};
