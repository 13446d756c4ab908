// ZulPromoController: the maker's own promo network. Campaigns for the maker's other games come
// from a remote JSON document (PromoRemoteConfig); the controller keeps the list in
// "campaigns.plist" (documents folder), refreshes it from the document, pre-loads the campaign
// images into the file cache of its pop-up screen, chooses a campaign at random by relevance
// among those that are on, not banners, have shows left, suit the device's country and have
// their image, and shows it full screen (ZulPromoViewController) or as a banner button
// (ZulPromoBannerView). Every show spends one of the campaign's shows.
//
//   ZulPromoController& promo = ZulPromoController::instance();
//   promo.setConfigURL(url);
//   promo.start();
//   promo.checkForNewCampaigns();          // document, then images
//   ...
//   promo.showPromoViewAtLocation("LevelCleared", [](auto& c) { ... }, [] { ... });
//
// Nothing in the game starts it: the ad controller's promo adapter and the promo banners of the
// banner containers are the ways in. One shared instance. Main thread.
// Depends on: the remote configuration, platform storage (keyed archives, profile), core
// (notifications, run loop, random), ui.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "services/promo/Campaign.h"

class ZulPromoBannerView;
class ZulPromoViewController;

inline constexpr const char* kZulPromoBannerClicked = "zulPromoBannerClicked";
inline constexpr const char* kZulPromoIntClicked = "zulPromoIntClicked";
inline constexpr const char* kZulPromoClosed = "zulPromoClosed";
inline constexpr const char* kAllImagesReceived = "allImagesReceived";
inline constexpr const char* kAllCampaignsLoaded = "allCampaignsLoaded";

class ZulPromoController {
public:
    static ZulPromoController& instance();
    // Replaces the shared instance (tests: a fresh one over the current profile).
    static void setInstance(std::unique_ptr<ZulPromoController> controller);

    // Loads the campaign file and listens for "allImagesReceived".
    ZulPromoController();
    ~ZulPromoController();
    ZulPromoController(const ZulPromoController&) = delete;
    ZulPromoController& operator=(const ZulPromoController&) = delete;

    // Makes the pop-up screen (which prepares the image cache).
    void start();
    void didBecomeActive() { checkForNewCampaigns(); }
    void setConfigURL(const std::string& url) { configURL = url; }
    void setZulPromoRelevance(int value) { relevance = value; }

    // Shows a chosen campaign full screen when the location meets; `success` gets the campaign.
    // Otherwise `failure` is called and the answer is false.
    bool showPromoViewAtLocation(const std::string& location, const std::function<void(Campaign&)>& success,
                                 const std::function<void()>& failure);
    std::vector<std::shared_ptr<Campaign>> validCampaignsToShow() const;
    std::vector<std::shared_ptr<Campaign>> cachedCampaignsToShow() const;
    bool hasValidCampaignToShowAtLocation(const std::string& location) const;
    bool hasCachedCampaignToShowAtLocation(const std::string& location) const;
    bool isMeetingLocation(const std::string& location) const;
    // Fetches the document when due; then takes in its campaigns and asks for their images.
    void checkForNewCampaigns();
    // A cached valid campaign drawn by relevance; none when there is none.
    std::shared_ptr<Campaign> campaignToShow() const;
    void insertCampaignsFromRemoteConfig();
    void requestAllCampaignsImages();
    void requestCampaignImage(const std::shared_ptr<Campaign>& campaign);
    std::shared_ptr<Campaign> hasCampaignWithId(const std::string& campaignId) const;
    // A 200 x 50 promo banner at the top left of the window, when a banner campaign with shows
    // left is on (one show is spent and the list saved). The size and origin are not used.
    void addBannerViewWithSize(platform::Size size, platform::Point andOrigin);
    std::shared_ptr<ZulPromoBannerView> bannerViewWithSize(platform::Size size, platform::Point andOrigin,
                                                           const std::string& location);
    std::shared_ptr<Campaign> bannerCampaign() const;
    bool isMeetingBannerLocation(const std::string& location) const;
    void allImagesReceived();
    void includeInterstitialLocations(const std::string& location);
    void includeBannerLocation(const std::string& location) { allBannerLocations.push_back(location); }
    void setZulPromoInterstitialPlacements(const std::vector<std::string>& placements);

    void load();
    void reset();
    // Queued on the main run loop: the list reaches the file after the caller returns.
    void save();
    static std::filesystem::path filePath();
    // The image address of a campaign: the marketing server's base, id, device kind, image.
    static std::string imageURL(const std::string& campaignId, const std::string& imageName);

    std::vector<std::shared_ptr<Campaign>> allCampaigns;
    std::string configURL;
    std::optional<std::set<std::string>> allInterstitialLocations;
    std::vector<std::string> allBannerLocations;
    int relevance = 100;
    std::unique_ptr<ZulPromoViewController> promoView;

private:
    void saveNow() const;

    mutable std::mutex lock_;
    unsigned long long imagesToken_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
