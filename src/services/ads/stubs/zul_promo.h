// Least form of the maker's promo network, until cross-promotion lands: the promo banner view
// that a banner container asks the promo controller for. Its banner never has a campaign, so it
// is never loaded and the banner controllers pass over it.
#pragma once
#include <memory>
#include <string>

#include "platform/data/json.h"
#include "platform/ui/view.h"

class ZulPromoBannerView : public platform::View {
public:
    using View::View;
    const char* typeName() const override { return "ZulPromoBannerView"; }
    bool isBannerLoaded() const { return false; }
    void setupCampaign(const platform::Json& campaign) {}
    void setupButtons() {}
    std::string location;
};

class ZulPromoController {
public:
    static ZulPromoController& instance() {
        static auto* controller = new ZulPromoController();
        return *controller;
    }
    std::shared_ptr<ZulPromoBannerView> bannerViewWithSize(platform::Size size, platform::Point andOrigin,
                                                           const std::string& location) {
        auto banner = std::make_shared<ZulPromoBannerView>(platform::Rect{andOrigin, size});
        banner->location = location;
        return banner;
    }
};
