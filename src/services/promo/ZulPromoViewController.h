// ZulPromoViewController: the promo network's full-screen pop-up and its image cache. The
// pop-up covers the window (black at 0.95): the campaign's image as a big install button that
// opens the promoted game's store page, and a close button at the top right. The cache keeps
// each campaign image in "URLCache" (documents folder) under a digest of its address; a file is
// fetched again when its date (set to the time of its last download) is more than a day away.
// Every campaign waiting for its image gets it when it arrives; "allImagesReceived" is posted
// when none waits any more.
// Main thread. Depends on: URLCacheConnection, platform ui, gfx (PNG), storage (profile).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/promo/URLCacheConnection.h"

namespace platform {
class Button;
class View;
struct Image;
}  // namespace platform
class Campaign;

class ZulPromoViewController : public URLCacheConnectionDelegate {
public:
    // Prepares the cache (prepareCache).
    ZulPromoViewController();
    ~ZulPromoViewController() override;
    ZulPromoViewController(const ZulPromoViewController&) = delete;
    ZulPromoViewController& operator=(const ZulPromoViewController&) = delete;

    // --- The pop-up --------------------------------------------------------------------------------
    void setupCampaign(const std::shared_ptr<Campaign>& campaign);
    // Lays the pop-up over the window.
    void show();
    void closeButtonAction();
    // Drops the first waiting campaign, if any, and takes the pop-up off the window.
    void closePopUp();
    // Posts "zulPromoIntClicked" and opens the campaign's store page; the pop-up closes.
    void openAppStore();
    bool isShown() const;

    // --- The image cache -----------------------------------------------------------------------------
    void prepareCache();
    void initCache();
    void clearCache();
    void requestImageForCampaign(const std::shared_ptr<Campaign>& campaign);
    void setImage(const std::shared_ptr<const platform::Image>& image, const std::string& forCampaignId);
    // The cache file of an image address: a digest of the address.
    std::filesystem::path cacheFileFor(const std::string& url) const;
    // A file's date as reference seconds; the reference date when it is missing or unreadable.
    static double getFileModificationDate(const std::filesystem::path& file);
    void connectionDidFail(URLCacheConnection& connection) override;
    void connectionDidFinish(URLCacheConnection& connection, const std::string& withURL) override;

    std::filesystem::path dataPath;
    std::vector<std::shared_ptr<Campaign>> campaignArray;  // waiting for their image, in request order
    std::string location;
    std::shared_ptr<Campaign> campaign;
    std::shared_ptr<platform::View> view;
    std::shared_ptr<platform::Button> closeButton, installButton;

private:
    void loadAndSetImage(const std::filesystem::path& file, const std::string& campaignId);
    std::vector<std::shared_ptr<URLCacheConnection>> connections_;
};
