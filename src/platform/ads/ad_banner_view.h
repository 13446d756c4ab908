// A banner of an ad network inside a screen, the shape of the banner views the game names
// "iads", "admob" and "mopub": it loads an ad of the standard size that fits its frame (320x50,
// 468x60 or 728x90 points) in its provider's name, shows its picture over its bounds, loads a
// new one every "adBannerRefreshSeconds" (60 by default) while it is visible, and tells its
// delegate when an ad came or none could. A tap asks the delegate whether the banner's action
// may begin; then an AdMob banner opens the ad's link in another program (it leaves the
// application), while iAd and MoPub banners open the ad full screen over the game first (a
// tap there opens the link).
//
// An iAd banner starts loading by itself once it is laid out in a window; the others load when
// asked (loadRequest). In layouts: "type": "ADBannerView", attribute "provider" ("iads" by
// default).
// Main thread only.
// Depends on: platform ui (view, button, image view, layouts), services (ad client, ad screen),
// core (run loop), device (settings).
#pragma once
#include <memory>
#include <string>

#include "platform/ads/ad_client.h"
#include "platform/ui/view.h"

namespace platform {

class AdScreen;
class Button;
class ImageView;
class Timer;
class ViewController;

class AdBannerView : public View {
public:
    // What the banner tells: optional methods with defaults. Not owned: an owner that goes
    // first clears it.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void bannerDidLoad(AdBannerView& banner) {}
        virtual void bannerDidFail(AdBannerView& banner, const std::string& reason) {}
        // The player tapped: whether its action may begin (false: nothing happens).
        virtual bool bannerActionShouldBegin(AdBannerView& banner, bool willLeaveApplication) { return true; }
        virtual void bannerWillLeaveApplication(AdBannerView& banner) {}
        virtual void bannerWillPresentScreen(AdBannerView& banner) {}
        virtual void bannerDidDismissScreen(AdBannerView& banner) {}
    };

    explicit AdBannerView(std::string provider = "iads", Rect frame = {});
    ~AdBannerView() override;
    const char* typeName() const override { return "ADBannerView"; }
    // Registers the layout type "ADBannerView".
    static void registerLayoutType();
    // The standard size that fits `frame` (the largest of 728x90, 468x60 and 320x50; 320x50
    // when none fits).
    static Size standardSizeFitting(Size frame);

    const std::string& provider() const { return provider_; }
    const std::string& adUnitID() const { return adUnitID_; }
    void setAdUnitID(std::string unit) { adUnitID_ = std::move(unit); }
    ViewController* rootViewController = nullptr;  // not owned
    Delegate* delegate() const { return delegate_; }
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }

    // Loads a new ad (dropping one still loading).
    void loadRequest();
    bool isBannerLoaded() const { return ad_ != nullptr; }
    bool isLoading() const { return load_ != nullptr; }
    const std::shared_ptr<const Ad>& ad() const { return ad_; }
    // How many ads it asked for so far (tests).
    int requestsMade() const { return requests_; }
    // What a tap does.
    void tapped();

    bool setLayoutAttribute(const std::string& name, const std::string& value) override;
    void layoutSubviews() override;

private:
    void refresh();

    std::string provider_;
    std::string adUnitID_;
    Delegate* delegate_ = nullptr;
    std::shared_ptr<ImageView> picture_;
    std::shared_ptr<Button> tapArea_;
    std::shared_ptr<const Ad> ad_;
    std::shared_ptr<AdLoad> load_;
    std::shared_ptr<Timer> refreshTimer_;
    std::shared_ptr<AdScreen> expanded_;
    int requests_ = 0;
};

}  // namespace platform
