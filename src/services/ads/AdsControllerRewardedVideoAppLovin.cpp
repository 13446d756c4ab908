/*
 * Runs a cycle of load, show and reload for one AppLovin video. loadVideo asks the ad client, the
 * answer sets hasLoadedVideo, and showing hands the video to the ad screen, whose callbacks report
 * clicks, the end of playback and closing. Closing starts the next load. Each stage is tracked as
 * a video event.
 */
#include "services/ads/AdsControllerRewardedVideoAppLovin.h"

#include <utility>

#include "platform/core/notification_center.h"
#include "platform/device/settings.h"
#include "platform/ads/ad_screen.h"
#include "services/analytics/AdsControllerEvents.h"

namespace {

constexpr const char* kProvider = "applovin";

void track(int event) { AdsControllerEvents::trackVideoAdEvent(event, std::string(kProvider)); }

}  // namespace

AdsControllerRewardedVideoAppLovin::~AdsControllerRewardedVideoAppLovin() {
    if (load_) load_->cancel();
}

void AdsControllerRewardedVideoAppLovin::loadVideo() {
    track(VideoAdEventRequest);
    // Only the newest request counts, so an earlier one still pending is cancelled first.
    if (load_) load_->cancel();
    platform::AdRequest request;
    request.provider = kProvider;
    request.kind = platform::AdKind::Video;
    request.appId = platform::Settings::shared().string("appLovinSdkKey");
    // A weak pointer keeps a pending load from holding the adapter alive; an answer that comes
    // after it has gone is dropped.
    std::weak_ptr<AdsControllerRewardedVideoAppLovin> weak = weak_from_this();
    load_ = platform::AdClient::shared().load(request, [weak](platform::AdLoadResult result) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the answer is handled, so isLoadingVideo() is already false there.
        self->load_.reset();
        if (result.filled())
            self->videoLoaded(result.ad);
        else
            self->videoFailedToLoad();
    });
}

void AdsControllerRewardedVideoAppLovin::videoLoaded(std::shared_ptr<const platform::Ad> video) {
    video_ = std::move(video);
    hasLoadedVideo = true;
    track(VideoAdEventRequestSuccess);
}

void AdsControllerRewardedVideoAppLovin::videoFailedToLoad() {
    hasLoadedVideo = false;
    track(VideoAdEventRequestFail);
}

bool AdsControllerRewardedVideoAppLovin::showVideoOnTopOfController(platform::ViewController*) {
    // Reset at each show so that a tap in an earlier video does not turn this one's dismissal into
    // a click.
    clickedAppStore = false;
    if (!hasLoadedVideo) {
        track(VideoAdEventFail);
        loadVideo();
        return false;
    }
    track(VideoAdEventImpression);
    // The adapter is held by the video until it has left the screen.
    std::shared_ptr<AdsControllerRewardedVideoAppLovin> self = shared_from_this();
    platform::AdScreen::Callbacks callbacks;
    callbacks.clicked = [self] { self->videoClicked(); };
    callbacks.playbackEnded = [self](double percent, bool fully) { self->playbackEnded(percent, fully); };
    callbacks.hidden = [self](bool) { self->videoHidden(); };
    // A loaded video plays once; until the next load answers the network still says it has one.
    platform::AdScreen::present(std::exchange(video_, nullptr), std::move(callbacks));
    return true;
}

void AdsControllerRewardedVideoAppLovin::playbackEnded(double, bool fullyWatched) {
    // The percentage is not used; only the fully watched flag leads to the notification.
    if (!fullyWatched) return;
    track(VideoAdEventWatched);
    platform::NotificationCenter::shared().post(kFullVideoWatched);
}

void AdsControllerRewardedVideoAppLovin::videoHidden() {
    track(clickedAppStore ? VideoAdEventClick : VideoAdEventDismiss);
    loadVideo();
}
