// The shared banner listeners of the general banner system (BannerController): one for every
// AdMob banner and one for every iAd banner, made by the ads controller, and one for MoPub
// banners per controller. Each marks the banner loaded or not (AdMob, MoPub), passes the event
// to the banner's owning controller, and turns a tap into a notification the ads controller
// tracks as a banner click: "adMobBannerClicked" when an AdMob banner leaves the application,
// "iAdBannerClicked" when an iAd banner's action begins without leaving it, "moPubBannerClicked"
// when a MoPub banner opens its full-screen view. The InMobi listener has no operations.
// Main thread.
#pragma once
#include "platform/ads/ad_banner_view.h"

namespace platform {
class ViewController;
}

class AdsControllerGADBannerDelegate : public platform::AdBannerView::Delegate {
public:
    void bannerDidLoad(platform::AdBannerView& banner) override;
    void bannerDidFail(platform::AdBannerView& banner, const std::string& reason) override;
    void bannerWillLeaveApplication(platform::AdBannerView& banner) override;
};

class AdsControllerIAdsBannerDelegate : public platform::AdBannerView::Delegate {
public:
    void bannerDidLoad(platform::AdBannerView& banner) override;
    void bannerDidFail(platform::AdBannerView& banner, const std::string& reason) override;
    bool bannerActionShouldBegin(platform::AdBannerView& banner, bool willLeaveApplication) override;
};

class AdsControllerMPBannerDelegate : public platform::AdBannerView::Delegate {
public:
    explicit AdsControllerMPBannerDelegate(platform::ViewController* root) : rootViewController(root) {}
    void bannerDidLoad(platform::AdBannerView& banner) override;
    void bannerDidFail(platform::AdBannerView& banner, const std::string& reason) override;
    void bannerWillPresentScreen(platform::AdBannerView& banner) override;
    platform::ViewController* rootViewController;
};

class AdsControllerIMBannerDelegate {};
