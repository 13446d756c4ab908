/*
 * Splits banner network callbacks two ways: load results go to the controller that owns the
 * banner, taps go out as notifications. One listener can serve many banners because the owner is
 * looked up per event in the table of AdsControllerExtensions. An owner therefore has to be
 * attached before a result arrives, or no controller hears of it.
 */
#include "services/ads/AdsControllerBannerDelegates.h"

#include "platform/core/notification_center.h"
#include "services/ads/AdsControllerExtensions.h"
#include "services/ads/BannerController.h"

namespace {

// The loaded flag first (AdMob, MoPub), then the banner's owner.
void loaded(platform::AdBannerView& banner, bool markFlag) {
    if (markFlag) setIsBannerLoaded(banner, true);
    if (BannerController* owner = activeBannerController(banner)) owner->bannerDidLoad(banner);
}

// For a marked banner the flag is cleared before the call, so an owner that asks isBannerLoaded
// inside bannerLoadFail already gets false. Without an owner the flag still changes and the event
// ends here.
void failed(platform::AdBannerView& banner, bool markFlag) {
    if (markFlag) setIsBannerLoaded(banner, false);
    if (BannerController* owner = activeBannerController(banner)) owner->bannerLoadFail(banner);
}

}  // namespace

void AdsControllerGADBannerDelegate::bannerDidLoad(platform::AdBannerView& banner) { loaded(banner, true); }
void AdsControllerGADBannerDelegate::bannerDidFail(platform::AdBannerView& banner, const std::string&) {
    failed(banner, true);
}
void AdsControllerGADBannerDelegate::bannerWillLeaveApplication(platform::AdBannerView&) {
    platform::NotificationCenter::shared().post("adMobBannerClicked", this);
}

// No flag is written, since isBannerLoaded asks a banner of provider "iads" itself and would not
// read it.
void AdsControllerIAdsBannerDelegate::bannerDidLoad(platform::AdBannerView& banner) { loaded(banner, false); }
void AdsControllerIAdsBannerDelegate::bannerDidFail(platform::AdBannerView& banner, const std::string&) {
    failed(banner, false);
}
bool AdsControllerIAdsBannerDelegate::bannerActionShouldBegin(platform::AdBannerView&, bool willLeaveApplication) {
    if (!willLeaveApplication) platform::NotificationCenter::shared().post("iAdBannerClicked", this);
    // The action may go ahead in both cases; only the notification depends on
    // willLeaveApplication.
    return true;
}

void AdsControllerMPBannerDelegate::bannerDidLoad(platform::AdBannerView& banner) { loaded(banner, true); }
void AdsControllerMPBannerDelegate::bannerDidFail(platform::AdBannerView& banner, const std::string&) {
    failed(banner, true);
}
void AdsControllerMPBannerDelegate::bannerWillPresentScreen(platform::AdBannerView&) {
    platform::NotificationCenter::shared().post("moPubBannerClicked", this);
}
