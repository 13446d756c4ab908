// A view that holds one banner of each network for a screen's named location: the promo banner
// over its bounds, an AdMob banner (728x90 on a tablet, 20 points right of and 24 above its
// origin; 320x50 at its origin elsewhere), an iAd banner and a MoPub banner over its bounds,
// each handed to the screen's banner controller of that location. Main thread.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform {
class AdBannerView;
class ViewController;
}  // namespace platform
class ZulPromoBannerView;

class BannerContainerView : public platform::View {
public:
    // A plain view without banners.
    explicit BannerContainerView(platform::Rect frame = {});
    // Keeps the screen and location, then sets up every banner.
    BannerContainerView(platform::Rect frame, platform::ViewController* andViewController, std::string onLocation);
    const char* typeName() const override { return "BannerContainerView"; }

    void setLocation(std::string location) { location_ = std::move(location); }
    const std::string& location() const { return location_; }
    platform::ViewController* viewController() const { return viewController_; }
    void setViewController(platform::ViewController* screen) { viewController_ = screen; }
    // Each banner that does not exist yet is made, added and handed to the screen's controller.
    void setupAllBanners();

    std::shared_ptr<platform::AdBannerView> gBannerView1;
    std::shared_ptr<ZulPromoBannerView> zulPromoBanner;
    std::shared_ptr<platform::AdBannerView> iAdBannerView;
    std::shared_ptr<platform::AdBannerView> mpBannerView;

private:
    void hand(const std::shared_ptr<platform::View>& banner);

    platform::ViewController* viewController_ = nullptr;  // not owned
    std::string location_;
};
