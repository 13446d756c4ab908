// The AppLovin rewarded-video adapter: one incentivised video of the network "applovin" loaded at
// a time, shown full screen with its countdown (ad_screen.h). Watched to the end, it tracks the
// watched event and posts "NOTIFICATION_ADSCONTROLLER_FULL_VIDEO_WATCHED"; closed, it tracks a
// click when the player had tapped through, else a dismissal, and loads the next video.
// hasLoadedVideo changes only with the load answers. Main thread.
#pragma once
#include <memory>

#include "platform/ads/ad_client.h"
#include "services/ads/AdsControllerRewardedVideoProtocol.h"

class AdsControllerRewardedVideoAppLovin : public AdsControllerRewardedVideoProtocol,
                                           public std::enable_shared_from_this<AdsControllerRewardedVideoAppLovin> {
public:
    static constexpr const char* kFullVideoWatched = "NOTIFICATION_ADSCONTROLLER_FULL_VIDEO_WATCHED";

    ~AdsControllerRewardedVideoAppLovin() override;

    void startSession() override {}
    void loadVideo() override;
    bool isVideoAvailable() override { return hasLoadedVideo; }
    bool showVideoOnTopOfController(platform::ViewController* screen) override;

    // The network's calls.
    void videoLoaded(std::shared_ptr<const platform::Ad> video);
    void videoFailedToLoad();
    void playbackEnded(double percent, bool fullyWatched);
    void videoHidden();
    void videoClicked() { clickedAppStore = true; }
    // A load is under way.
    bool isLoadingVideo() const { return load_ != nullptr; }

    bool hasLoadedVideo = false;
    bool clickedAppStore = false;

private:
    std::shared_ptr<const platform::Ad> video_;
    std::shared_ptr<platform::AdLoad> load_;
};
