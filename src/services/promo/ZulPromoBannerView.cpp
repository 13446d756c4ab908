/*
 * Shows a campaign's picture as a single tappable button and turns a tap into a notification
 * followed by the store page. Setting a campaign rebuilds the button from the view's current
 * bounds, so the view needs its size by then.
 */
#include "services/promo/ZulPromoBannerView.h"

#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "services/promo/Campaign.h"
#include "services/promo/ZulPromoController.h"
#include "services/promo/promo_links.h"

void ZulPromoBannerView::setupCampaign(const std::shared_ptr<Campaign>& chosen) {
    campaign = chosen;
    setupButtons();
}

void ZulPromoBannerView::setupButtons() {
    // Setup can run more than once; without this the old button would stay under the new one.
    if (installButton) installButton->removeFromSuperview();
    const platform::Rect b = bounds();
    platform::logf("botao tamanho x %g y %g width %g height %g", b.origin.x, b.origin.y, b.size.width, b.size.height);
    installButton = std::make_shared<platform::Button>(b);
    auto picture = std::make_shared<platform::ImageView>(platform::Rect{{0, 0}, b.size});
    if (campaign) picture->setPicture(campaign->campImage);
    // Touches have to pass through the picture to reach the button beneath it.
    picture->userInteractionEnabled = false;
    installButton->addSubview(picture);
    installButton->addAction(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { openAppStore(); });
    addSubview(installButton);
}

void ZulPromoBannerView::openAppStore() {
    // Posted before the store opens, so observers hear of the tap first; it goes out even without
    // a campaign, when no store page follows.
    platform::Notification n{kZulPromoBannerClicked, this, {}};
    n.userInfo["location"] = location;
    n.userInfo["campaign"] = campaign;
    platform::NotificationCenter::shared().post(n);
    if (campaign) promo::openAppStoreOnApp(campaign->appId);
}

bool ZulPromoBannerView::isBannerLoaded() const {
    return campaign && campaign->timesToShow > 0 && isInTheRightCountry(campaign->countryArray) && campaign->campImage;
}

bool ZulPromoBannerView::isInTheRightCountry(const std::vector<std::string>& countries) {
    return promo::isInCountryList(countries);
}
