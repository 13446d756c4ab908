// Least form of what the game screen and the pause screen call in a later subsystem, until it
// lands: the rating prompt. It does nothing or the minimum and is replaced by the real class.
#pragma once
#include <string>

#include "app/stubs/stand_in_calls.h"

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

}  // namespace gamecore_stubs
