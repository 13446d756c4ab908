/*
 * Keeps the list of promo campaigns, chooses which one to show and counts down the shows each has
 * left. The list is read from a file at construction and rebuilt whenever the remote document
 * arrives, with the counts carried over by campaign id. Images are fetched through promoView, so
 * start() has to run before any can be requested or an interstitial shown. Changes to the list are
 * written back by a save posted to the main run loop. Interstitials are picked by relevance,
 * banners with equal chances.
 */
#include "services/promo/ZulPromoController.h"

#include <cmath>

#include "base/Utils.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/device/device_profile.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/profile.h"
#include "platform/ui/window.h"
#include "services/promo/PromoRemoteConfig.h"
#include "services/promo/ZulPromoBannerView.h"
#include "services/promo/ZulPromoViewController.h"
#include "services/promo/promo_links.h"
#include "services/remote_config/file_server.h"

namespace {

constexpr const char* kCampaignsKey = "allCampaingns";  // so spelled in the file
// Stands for "no limit" but is counted down like any other number, so the checks for shows left
// need no special case.
constexpr std::int64_t kUnlimitedShows = 1000000000;

// The holder is not destroyed at exit; the controller inside it goes when setInstance() replaces
// it.
std::unique_ptr<ZulPromoController>& slot() {
    static auto* controller = new std::unique_ptr<ZulPromoController>();
    return *controller;
}

bool inCountry(const Campaign& c) { return promo::isInCountryList(c.countryArray); }

}  // namespace

ZulPromoController& ZulPromoController::instance() {
    // After setInstance(nullptr) the next use makes a new controller, which reads the campaign
    // file again.
    if (!slot()) slot() = std::make_unique<ZulPromoController>();
    return *slot();
}

void ZulPromoController::setInstance(std::unique_ptr<ZulPromoController> controller) { slot() = std::move(controller); }

ZulPromoController::ZulPromoController() {
    // Registered before load(), which reads archived entries back as Campaign objects.
    Campaign::registerClass();
    load();
    imagesToken_ = platform::NotificationCenter::shared().addObserver(
        kAllImagesReceived, [this](const platform::Notification&) { allImagesReceived(); });
}

// Posted saves and download callbacks hold alive_ weakly and check it, so those that run after
// this point leave the destroyed controller alone.
ZulPromoController::~ZulPromoController() {
    *alive_ = false;
    platform::NotificationCenter::shared().removeObserver(imagesToken_);
}

// Until this runs promoView is null: interstitials report failure and image requests are dropped.
void ZulPromoController::start() { promoView = std::make_unique<ZulPromoViewController>(); }

std::string ZulPromoController::imageURL(const std::string& campaignId, const std::string& imageName) {
    const std::string base = remote_config::fileServerURL("/vantoro/mkt/");
    const char* kind = platform::DeviceProfile::current().isPad() ? "ipad" : "iphone";
    // Id "42" with image "a.png" on an iPad gives the base followed by "42/ipad/a.png"; every
    // other device gets "iphone".
    return base + campaignId + "/" + kind + "/" + imageName;
}

// --- Choosing -----------------------------------------------------------------------------------------

std::vector<std::shared_ptr<Campaign>> ZulPromoController::validCampaignsToShow() const {
    // The image is not looked at here, so a valid campaign may still be waiting for its download.
    std::vector<std::shared_ptr<Campaign>> valid;
    for (const auto& c : allCampaigns)
        if (c->isActive && !c->isBanner && c->timesToShow > 0 && inCountry(*c)) valid.push_back(c);
    return valid;
}

std::vector<std::shared_ptr<Campaign>> ZulPromoController::cachedCampaignsToShow() const {
    std::vector<std::shared_ptr<Campaign>> cached;
    for (const auto& c : validCampaignsToShow())
        if (c->campImage) cached.push_back(c);
    return cached;
}

bool ZulPromoController::isMeetingLocation(const std::string& location) const {
    // Locations restrict only once some are set; with none, or an empty set, every location
    // passes.
    return !allInterstitialLocations || allInterstitialLocations->empty() || allInterstitialLocations->count(location) > 0;
}

bool ZulPromoController::hasValidCampaignToShowAtLocation(const std::string& location) const {
    return isMeetingLocation(location) && !validCampaignsToShow().empty();
}

bool ZulPromoController::hasCachedCampaignToShowAtLocation(const std::string& location) const {
    return isMeetingLocation(location) && !cachedCampaignsToShow().empty();
}

// Weighted choice among campaigns that have their image. Relevances 3 and 1 give a total of 4:
// after the first campaign remaining is 1, so a pick of 1, 2 or 3 takes it; after the second it is
// 0, so a pick of 0 takes that one.
std::shared_ptr<Campaign> ZulPromoController::campaignToShow() const {
    const std::vector<std::shared_ptr<Campaign>> cached = cachedCampaignsToShow();
    if (cached.empty()) return nullptr;
    float sum = 0;
    for (const auto& c : cached) sum += c->relevance;
    const long long total = static_cast<long long>(sum);
    // A total of 0 skips the random call; if all relevances are 0, the first campaign is then
    // taken.
    const long long pick = total > 0 ? platform::Random::shared().uniform(static_cast<uint32_t>(total)) : 0;
    long long remaining = total;
    for (const auto& c : cached) {
        remaining = static_cast<long long>(std::trunc(static_cast<double>(remaining) - c->relevance));
        if (pick >= remaining) return c;
    }
    return nullptr;
}

bool ZulPromoController::showPromoViewAtLocation(const std::string& location,
                                                 const std::function<void(Campaign&)>& success,
                                                 const std::function<void()>& failure) {
    if (isMeetingLocation(location)) {
        if (std::shared_ptr<Campaign> campaign = campaignToShow()) {
            if (campaign->campImage && campaign->isActive && campaign->timesToShow > 0 && promoView) {
                promoView->setupCampaign(campaign);
                promoView->show();
                promoView->location = location;
                // The show is spent and its save posted before the success callback runs, so the
                // callback sees the reduced count.
                campaign->timesToShow -= 1;
                save();
                if (success) success(*campaign);
                return true;
            }
            requestCampaignImage(campaign);
        } else {
            // Nothing is ready to show, so a fresh document and images are sought for a later
            // call; this one still ends in failure.
            checkForNewCampaigns();
        }
    }
    if (failure) failure();
    return false;
}

// --- The document and the images ---------------------------------------------------------------------

void ZulPromoController::checkForNewCampaigns() {
    std::lock_guard guard(lock_);
    PromoRemoteConfig& config = PromoRemoteConfig::sharedInstance();
    // The blocks are registered before the download is started below, so they are in place when it
    // ends.
    config.executeBlockWhenDownloaded(
        [alive = std::weak_ptr<bool>(alive_), this] {
            auto vivo = alive.lock();
            if (!vivo || !*vivo) return;
            // A null list keeps the current campaigns; their images are still requested.
            if (!PromoRemoteConfig::sharedInstance().campaignArray.is_null()) insertCampaignsFromRemoteConfig();
            requestAllCampaignsImages();
        },
        [](const RemoteConfigError&) { platform::logLine("erro ao fazer download"); });
    if (config.needsToDownloadRemoteFile()) config.downloadRemoteFile();
}

// Rebuilds the list from the document: campaigns no longer in it disappear, and a value that is
// not a list leaves none. The new objects do not take over images from the old ones, so the caller
// requests them afterwards.
void ZulPromoController::insertCampaignsFromRemoteConfig() {
    const platform::Json& entries = PromoRemoteConfig::sharedInstance().campaignArray;
    std::vector<std::shared_ptr<Campaign>> fresh;
    if (entries.is_array()) {
        for (const platform::Json& entry : entries) {
            if (!entry.is_object()) continue;
            auto c = std::make_shared<Campaign>();
            c->campaignId = promo::textOf(entry, "id").value_or("");
            c->appId = promo::textOf(entry, "app_id").value_or("");
            c->campaignImageURL = imageURL(c->campaignId, promo::textOf(entry, "image").value_or(""));
            if (auto r = entry.find("relevance"); r != entry.end() && r->is_number()) c->relevance = r->get<float>();
            std::int64_t count = 0;
            if (auto n = entry.find("count"); n != entry.end() && n->is_number()) count = n->get<std::int64_t>();
            // A missing count, one that is not a number and an explicit 0 all mean unlimited.
            c->timesToShow = count == 0 ? kUnlimitedShows : count;
            c->isBanner = false;
            c->isActive = promo::truthOf(entry.contains("active") ? &entry["active"] : nullptr, false);
            const std::string type = promo::textOf(entry, "type").value_or("");
            // Only "banner" and "interstitial" are known; any other type, or none, switches the
            // campaign off whatever "active" says.
            if (type == "banner") c->isBanner = true;
            else if (type != "interstitial") c->isActive = false;
            if (auto minimum = promo::textOf(entry, "min_version");
                minimum && Utils::comparaVersoes(*minimum, platform::DeviceProfile::current().shortVersion) > 0)
                c->isActive = false;
            c->countryArray = promo::textsOf(entry, "country").value_or(std::vector<std::string>{});
            // The shows left win over the document's count: a campaign that began with 5 and was
            // shown twice keeps 3, even if the document now says 10. allCampaigns still holds the
            // old list here, so it must not be replaced before the loop ends.
            if (std::shared_ptr<Campaign> old = hasCampaignWithId(c->campaignId)) c->timesToShow = old->timesToShow;
            fresh.push_back(std::move(c));
        }
    }
    allCampaigns = std::move(fresh);
    save();
}

void ZulPromoController::requestAllCampaignsImages() {
    for (const auto& c : allCampaigns) requestCampaignImage(c);
}

void ZulPromoController::requestCampaignImage(const std::shared_ptr<Campaign>& campaign) {
    // Without promoView the request is dropped, not queued.
    if (promoView && campaign) promoView->requestImageForCampaign(campaign);
}

std::shared_ptr<Campaign> ZulPromoController::hasCampaignWithId(const std::string& campaignId) const {
    for (const auto& c : allCampaigns)
        if (c->campaignId == campaignId) return c;
    return nullptr;
}

// --- Banners ----------------------------------------------------------------------------------------------

std::shared_ptr<Campaign> ZulPromoController::bannerCampaign() const {
    // Relevance, country and shows left play no part in this choice; the banner view's
    // isBannerLoaded() looks at the last two.
    std::vector<std::shared_ptr<Campaign>> banners;
    for (const auto& c : allCampaigns)
        if (c->isActive && c->isBanner) banners.push_back(c);
    // Keeps the random index below from being drawn over an empty list.
    if (banners.empty()) return nullptr;
    return banners[platform::Random::shared().uniform(static_cast<uint32_t>(banners.size()))];
}

void ZulPromoController::addBannerViewWithSize(platform::Size, platform::Point) {
    std::shared_ptr<Campaign> campaign = bannerCampaign();
    platform::Window* window = platform::Window::current();
    // Leaving here spends no show, as the count goes down only after the banner is in the window.
    if (!campaign || campaign->timesToShow <= 0 || window == nullptr) return;
    auto banner = std::make_shared<ZulPromoBannerView>(platform::Rect{{0, 0}, {200, 50}});
    banner->setupCampaign(campaign);
    window->addSubview(banner);
    campaign->timesToShow -= 1;
    save();
}

std::shared_ptr<ZulPromoBannerView> ZulPromoController::bannerViewWithSize(platform::Size size, platform::Point origin,
                                                                           const std::string& location) {
    auto banner = std::make_shared<ZulPromoBannerView>(platform::Rect{origin, size});
    if (std::shared_ptr<Campaign> campaign = bannerCampaign()) {
        banner->location = location;
        campaign->timesToShow -= 1;
        banner->setupCampaign(campaign);
    }
    // A view comes back even when there is no banner campaign; its isBannerLoaded() is then false,
    // and the caller has to add it to a parent.
    return banner;
}

bool ZulPromoController::isMeetingBannerLocation(const std::string& location) const {
    if (allBannerLocations.empty()) return true;
    for (const std::string& l : allBannerLocations)
        if (l == location) return true;
    return false;
}

void ZulPromoController::allImagesReceived() {
    std::shared_ptr<Campaign> campaign = bannerCampaign();
    // Without an active banner campaign nothing is posted, even though the images have arrived.
    if (!campaign) return;
    platform::Notification n{kAllCampaignsLoaded, this, {}};
    n.userInfo["campaign"] = bannerCampaign();
    platform::NotificationCenter::shared().post(n);
}

void ZulPromoController::includeInterstitialLocations(const std::string& location) {
    // The first location added turns the restriction on: before it every location passes, after
    // adding "menu" only "menu" does.
    if (!allInterstitialLocations) allInterstitialLocations.emplace();
    allInterstitialLocations->insert(location);
}

void ZulPromoController::setZulPromoInterstitialPlacements(const std::vector<std::string>& placements) {
    // Replaces earlier locations, those added one by one included; an empty list opens every
    // location again.
    allInterstitialLocations = std::set<std::string>(placements.begin(), placements.end());
}

// --- The campaign file ------------------------------------------------------------------------------------

std::filesystem::path ZulPromoController::filePath() {
    return platform::Profile::shared().documents() / "campaigns.plist";
}

void ZulPromoController::load() {
    allCampaigns.clear();
    // Becomes true only when the file holds a dictionary with a list under the key. An empty list
    // counts as whole, and entries that are not campaigns are skipped without spoiling it.
    bool whole = false;
    if (std::filesystem::exists(filePath())) {
        platform::Result<platform::Value> root = platform::unarchiveFile(filePath());
        if (root && root->isDict()) {
            const auto& dict = root->asDict();
            if (auto it = dict.find(kCampaignsKey); it != dict.end() && it->second.isArray()) {
                whole = true;
                for (const platform::Value& entry : it->second.asArray())
                    if (auto c = entry.objectAs<Campaign>()) allCampaigns.push_back(c);
            }
        }
        if (!whole) platform::logLine("promotions: the campaign file cannot be read; it starts empty");
    }
    // A missing file takes this path too, without the log line, and an empty one is then written.
    if (!whole) reset();
}

void ZulPromoController::reset() {
    allCampaigns.clear();
    save();
}

void ZulPromoController::save() {
    // The write happens on a later turn of the main run loop and stores the list as it is by then,
    // so changes made after save() in the same turn are included. If the controller is gone first,
    // nothing is written.
    platform::RunLoop::main().post([alive = std::weak_ptr<bool>(alive_), this] {
        auto vivo = alive.lock();
        if (vivo && *vivo) saveNow();
    });
}

void ZulPromoController::saveNow() const {
    platform::Value::Array list;
    for (const auto& c : allCampaigns) list.emplace_back(c);
    platform::Value::Dict root;
    root[kCampaignsKey] = platform::Value(std::move(list));
    // A failed write is only logged; the list in memory stays as it is and the next save tries
    // again.
    if (!platform::archiveToFile(filePath(), platform::Value(std::move(root))))
        platform::logLine("promotions: the campaign file cannot be written");
}
