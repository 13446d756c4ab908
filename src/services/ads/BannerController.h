// The general banner system: per screen and per named location, one banner of each network (the
// maker's promo banner, iAd, AdMob with extra copies, MoPub), of which only the best loaded one
// shows, in the order of the ads controller's bannerProviders and under its banner switches.
// A screen starts it by making a BannerContainerView for a location, or by adding banners
// itself (addBannerForLocation). The game's own screens use the simpler strip (BannersManager),
// and the application delegate switches the controller's banners off.
//
// Sorting, boosting (keeping adMobBannerBoost AdMob banners) and unit changes run later on the
// main queue, one pass for each event that asks. Observes "adMobUnitIdChanged",
// "adMobBannerCountChanged" and "bannerEnabledChanged" of the ads controller, and
// "allCampaignsLoaded" from anyone. Main thread.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/notification_center.h"
#include "platform/ads/ad_banner_view.h"

namespace platform {
class View;
class ViewController;
}  // namespace platform
class AdsControllerMPBannerDelegate;
class ZulPromoBannerView;

class BannerController : public std::enable_shared_from_this<BannerController> {
public:
    BannerController(std::string location, platform::ViewController* viewController);
    ~BannerController();
    BannerController(const BannerController&) = delete;
    BannerController& operator=(const BannerController&) = delete;

    void addContainer(const std::shared_ptr<platform::View>& container);
    // Takes a banner by its kind (iAd, AdMob, promo, MoPub; anything else is ignored), then sorts.
    void addBanner(const std::shared_ptr<platform::View>& banner);
    void setupIAdsBanner(const std::shared_ptr<platform::AdBannerView>& banner);
    void setupAdMobBanner(const std::shared_ptr<platform::AdBannerView>& banner);
    void setupZulPromoBanner(const std::shared_ptr<ZulPromoBannerView>& banner);
    void setupMoPubBanner(const std::shared_ptr<platform::AdBannerView>& banner);
    void updateAdMobUnitId(platform::AdBannerView& banner);
    bool shouldShowBanners() const;
    // Schedules a sorting pass.
    void sortBanners();
    platform::View* bannerForProvider(const std::string& provider) const;
    // Hides every banner but `banner` (none: all of them).
    void hideAllBut(platform::View* banner);
    void bannerDidLoad(platform::View& banner);
    void bannerLoadFail(platform::View& banner);
    void boostAdMobBanners();
    std::shared_ptr<platform::AdBannerView> cloneAdMobBanner(platform::AdBannerView& banner);
    void adMobUnitIdChanged();
    void bannerEnabledChanged() { sortBanners(); }
    void adMobBannerCountChanged() { boostAdMobBanners(); }
    void campaignsLoaded(const platform::Notification& notification);
    platform::ViewController* viewControllerForPresentingModalView() const { return viewController; }

    std::vector<std::shared_ptr<platform::AdBannerView>> adMobBanners;
    std::vector<std::shared_ptr<platform::View>> bannerContainers;
    std::string provider;
    std::shared_ptr<AdsControllerMPBannerDelegate> moPubBannerDelegate;
    platform::ViewController* viewController = nullptr;  // not owned
    std::shared_ptr<platform::AdBannerView> iAdsBanner;
    std::shared_ptr<ZulPromoBannerView> zulPromoBanner;
    std::shared_ptr<platform::AdBannerView> moPubBanner;
    std::string name;

private:
    void sortNow();
    // Runs `step` on the main queue later, while this controller lives.
    void later(void (BannerController::*step)());
    void drop(const std::shared_ptr<platform::AdBannerView>& banner);

    std::vector<platform::NotificationCenter::Token> observers_;
};

// The screen extension: each screen's location → controller, attached to the screen.
using BannerControllers = std::map<std::string, std::shared_ptr<BannerController>>;
BannerControllers& bannerControllersDict(platform::ViewController& screen);
void setBannerControllersDict(platform::ViewController& screen, BannerControllers controllers);
void addBannerLocation(platform::ViewController& screen, const std::string& location);
void addBannerForLocation(platform::ViewController& screen, const std::shared_ptr<platform::View>& banner,
                          const std::string& location);
BannerController* bannerControllerForLocation(platform::ViewController& screen, const std::string& location);
