// The game's banner strip, on the game screen (its level-end view), the world screen and the
// pause screen: one iAd banner placed by the screen's layout, and AdMob banner views ("slots")
// that BannersManager makes and lays over it. Whichever network has an ad is visible: when the
// iAd banner has one it shows and the slots go transparent under it; when it has none it is
// dimmed to 0.01 and the slots show above it, the first on top. After "no ads" is bought the
// screen tells the strip to hide for good. The strip does not consult the ads controller.
//
// BannersManagerFactory builds a strip with the game's settings: three slots, the remote AdMob
// unit ("admob_id"), 320x50 slots (468x60 on a tablet when "use_larger_gadbanner_size_for_iPad"
// is on). Position codes place the slots on the iAd banner's frame: 0 top left, 1 bottom left,
// 2 top right, 3 bottom right, 4 bottom centre, 5 top centre; any other at the origin.
// The manager is the iAd banner's delegate and passes its calls on to the screen's.
// Main thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_banner_view.h"

namespace platform {
class View;
class ViewController;
}  // namespace platform

enum BannerPosition {
    BannerPositionTopLeft = 0,
    BannerPositionBottomLeft = 1,
    BannerPositionTopRight = 2,
    BannerPositionBottomRight = 3,
    BannerPositionBottomCenter = 4,
    BannerPositionTopCenter = 5,
};

class BannersManager : public platform::AdBannerView::Delegate {
public:
    BannersManager(int numberOfBanners, platform::View* BannersParentView, platform::AdBannerView* iADBannerView,
                   int gAdBannersRelativePosition, platform::ViewController* parentViewController,
                   const std::string& gADBannersUnitID, platform::AdBannerView::Delegate* iADBannerDelegate,
                   bool IsLandscape, bool IsiPad = false, int gADBannersSizeForiPad = 0);
    // A manager of that banner alone: no slots, no parent.
    explicit BannersManager(platform::AdBannerView* iADBannerView);
    ~BannersManager() override;
    BannersManager(const BannersManager&) = delete;
    BannersManager& operator=(const BannersManager&) = delete;

    // The slot's frame for a position code, from the iAd banner's frame and the slot size.
    static platform::Rect slotFrame(int position, platform::Rect iAdFrame, platform::Size slot);
    // The slot size: 468x60 on a tablet with the size code 1, else 320x50.
    static platform::Size slotSize(bool isiPad, int sizeCode);

    // Moves the strip into `view` and shows what the iAd banner's state says.
    void addBannersToView(platform::View* view);
    void addBannersToViewInternal(platform::View* view);
    void showiADBanner();
    void showGADBanners();
    void stopShowingBanners();
    void resumeShowingBanners();
    void showBannersBasedOniAdState();
    void hideAllBanners();
    void updateAdMobId(const std::string& unitId);

    // The iAd banner's calls, passed on to the screen first.
    bool bannerActionShouldBegin(platform::AdBannerView& banner, bool willLeaveApplication) override;
    void bannerDidLoad(platform::AdBannerView& banner) override;
    void bannerDidFail(platform::AdBannerView& banner, const std::string& reason) override;

    std::vector<std::shared_ptr<platform::AdBannerView>> gadBanners;
    bool isShowingIAD = false;
    std::shared_ptr<platform::AdBannerView> iadBannerView;
    std::shared_ptr<platform::View> bannersParentView;
    platform::AdBannerView::Delegate* iAdBannerDelegate = nullptr;  // the screen
    bool mustHideBanners = false;
    bool iAdIsLoaded = false;

private:
    // The slots' place among the parent's subviews, just below or above the iAd banner.
    void placeSlots(bool aboveIAd);
};

class BannersManagerFactory {
public:
    static std::unique_ptr<BannersManager> createBannersManagerWithParentView(
        platform::View* parentView, platform::AdBannerView* iADBannerView, int gAdBannersRelativePosition,
        platform::ViewController* parentViewController, platform::AdBannerView::Delegate* iADBannerDelegate);
};
