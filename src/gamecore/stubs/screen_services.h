// Least forms of what the game screen and the pause screen call in later subsystems, until
// those land: the rating prompt and the multiplayer login choice. Each does nothing or the
// minimum and is replaced by the real class of its subsystem.
#pragma once
#include <string>

#include "app/stubs/stand_in_calls.h"

namespace platform {
class View;
class ViewController;
}  // namespace platform

namespace gamecore_stubs {

// The rating prompt.
class RatingPopupManager {
public:
    static RatingPopupManager& sharedInstance() {
        static auto* instance = new RatingPopupManager();
        return *instance;
    }
    void showRatingPopup() {}
    // Whether the player came back from the rating page: nothing to do yet.
    void checkUserReturnFromRatingPage() { app_stubs::recordCall("RatingPopupManager.checkUserReturnFromRatingPage"); }
};

class ChooseLoginTypeViewController {
public:
    static ChooseLoginTypeViewController& sharedInstance() {
        static auto* instance = new ChooseLoginTypeViewController();
        return *instance;
    }
    void addChooseLoginToCurrentView(platform::ViewController* view, platform::ViewController* baseController) {}
};

}  // namespace gamecore_stubs
