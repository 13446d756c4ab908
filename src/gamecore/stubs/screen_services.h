// Least forms of what the game screen and the pause screen call in later subsystems, until
// those land: the banner strip and its factory, the rating prompt, the multiplayer login
// choice and the world screen
// (the level-end buttons' retry, next, menu and no-ads). Each does nothing or the minimum and
// is replaced by the real class of its subsystem.
#pragma once
#include <string>

#include "app/stubs/stand_in_calls.h"

namespace platform {
class View;
class ViewController;
}  // namespace platform

namespace gamecore_stubs {

// The ad banner strip: no ads are shown yet.
class BannersManager {
public:
    void hideAllBanners() {}
    void updateAdMobId(const std::string& admobId) {}
    void addBannersToView(platform::View* view) {}
};

class BannersManagerFactory {
public:
    static BannersManager* createBannersManagerWithParentView(platform::View* parentView, platform::View* iADBannerView,
                                                              int gAdBannersRelativePosition,
                                                              platform::ViewController* parentViewController,
                                                              void* iADBannerDelegate) {
        return new BannersManager();
    }
};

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
