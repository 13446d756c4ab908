// ZulPromoBannerView: a promo-network banner: one button filling the view that shows the
// campaign's image and opens the promoted game's store page ("zulPromoBannerClicked" is posted
// first). It is loaded when its campaign has shows left, suits the device's country and has
// its image. Main thread.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform {
class Button;
}
class Campaign;

class ZulPromoBannerView : public platform::View {
public:
    using View::View;
    const char* typeName() const override { return "ZulPromoBannerView"; }

    void setupCampaign(const std::shared_ptr<Campaign>& campaign);
    void setupButtons();
    void openAppStore();
    bool isBannerLoaded() const;
    static bool isInTheRightCountry(const std::vector<std::string>& countries);

    std::shared_ptr<platform::Button> installButton;
    std::shared_ptr<Campaign> campaign;
    std::string location;
};
