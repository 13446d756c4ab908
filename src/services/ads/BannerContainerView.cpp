/*
 * Builds the banner views for one screen location and passes each to that location's banner
 * controller, which decides which one is visible. Subviews are added here; loading and delegates
 * are left to the controller.
 */
#include "services/ads/BannerContainerView.h"

#include "base/Utils.h"
#include "platform/ads/ad_banner_view.h"
#include "platform/ui/view_controller.h"
#include "services/ads/BannerController.h"
#include "services/promo/ZulPromoBannerView.h"
#include "services/promo/ZulPromoController.h"

BannerContainerView::BannerContainerView(platform::Rect frame) : View(frame) {}

BannerContainerView::BannerContainerView(platform::Rect frame, platform::ViewController* screen, std::string location)
    : View(frame), viewController_(screen), location_(std::move(location)) {
    setupAllBanners();
}

// Without a screen the banner is only added as a subview and no controller learns of it, so set
// the screen and location before setupAllBanners().
void BannerContainerView::hand(const std::shared_ptr<platform::View>& banner) {
    addSubview(banner);
    if (viewController_) addBannerForLocation(*viewController_, banner, location_);
}

// 1.
void BannerContainerView::setupAllBanners() {
    const platform::Rect b = bounds();
    // The null checks make a repeated call harmless. The promo controller may return no view, in
    // which case the next call asks again.
    if (!zulPromoBanner) {
        zulPromoBanner = ZulPromoController::instance().bannerViewWithSize(b.size, b.origin, location_);
        if (zulPromoBanner) hand(zulPromoBanner);
    }
    if (!gBannerView1) {
        const platform::Rect frame = Utils::isIPad() ? platform::Rect{b.origin.x + 20, b.origin.y - 24, 728, 90}
                                                     : platform::Rect{b.origin.x, b.origin.y, 320, 50};
        gBannerView1 = std::make_shared<platform::AdBannerView>("admob", frame);
        hand(gBannerView1);
    }
    if (!iAdBannerView) {
        iAdBannerView = std::make_shared<platform::AdBannerView>("iads", b);
        hand(iAdBannerView);
    }
    if (!mpBannerView) {
        mpBannerView = std::make_shared<platform::AdBannerView>("mopub", b);
        hand(mpBannerView);
    }
}
