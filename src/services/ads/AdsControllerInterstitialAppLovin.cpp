/*
 * Works as a single slot: a load fills cachedAd, a show hands the ad to the screen, empties the
 * slot and starts the next load. The screen's callbacks then track the events and inform the
 * listeners. The adapter has to be owned by a shared_ptr, because a load refers back to it weakly
 * and a shown ad holds it strongly.
 */
#include "services/ads/AdsControllerInterstitialAppLovin.h"

#include "platform/device/settings.h"
#include "platform/ads/ad_screen.h"
#include "services/analytics/AdsControllerEvents.h"

namespace {
constexpr const char* kAppLovinProvider = "applovin";
}

AdsControllerInterstitialAppLovin::AdsControllerInterstitialAppLovin(std::shared_ptr<InterstitialDelegates> delegate)
    : multicastInterstitialDelegate(std::move(delegate)) {}

AdsControllerInterstitialAppLovin::~AdsControllerInterstitialAppLovin() {
    // A load that has reported clears load_ in its callback, so what is cancelled here is one
    // still pending.
    if (load_) load_->cancel();
}

void AdsControllerInterstitialAppLovin::startSession() {
    inter = std::make_shared<Presenter>();
    // Numbers start at 1, so a second session start makes presenter 2. An ad already held or
    // requested is left as it is.
    inter->number = ++presentersMade_;
}

void AdsControllerInterstitialAppLovin::cacheAdAtLocation(const std::string&) {
    // One request serves all locations: while a load asked for at "a" is running, a call for "b"
    // returns here, and the ad that arrives can be shown at "b".
    if (isRequestingAd || cachedAd) return;
    platform::AdRequest request;
    request.provider = kAppLovinProvider;
    request.kind = platform::AdKind::Interstitial;
    request.appId = platform::Settings::shared().string("appLovinSdkKey");
    isRequestingAd = true;
    // A weak reference lets the adapter be destroyed during a load; the callback then finds
    // nothing to lock and drops the result.
    std::weak_ptr<AdsControllerInterstitialAppLovin> weak = weak_from_this();
    load_ = platform::AdClient::shared().load(request, [weak](platform::AdLoadResult result) {
        auto self = weak.lock();
        if (!self) return;
        self->load_.reset();
        self->isRequestingAd = false;
        // An unfilled result leaves the slot null with isRequestingAd already false, so a later
        // call may ask again. Nothing retries by itself.
        self->cachedAd = result.filled() ? result.ad : nullptr;
    });
}

bool AdsControllerInterstitialAppLovin::showAdAtLocation(const std::string& location) {
    // A show with no ad leaves the location of an ad still on screen as it is, so that ad's
    // display, click and close are tracked where it was shown.
    if (!cachedAd) {
        AdsControllerEvents::trackInterstitialAdEvent(AdEventFail, location, std::string(kAppLovinProvider));
        return false;
    }
    locationShowedAd = location;
    // The adapter is held by the ad until it has left the screen.
    std::shared_ptr<AdsControllerInterstitialAppLovin> self = shared_from_this();
    platform::AdScreen::Callbacks callbacks;
    callbacks.displayed = [self] { self->adDisplayed(); };
    callbacks.clicked = [self] { self->adClicked(); };
    callbacks.hidden = [self](bool) { self->adHidden(); };
    platform::AdScreen::present(cachedAd, std::move(callbacks));
    // The slot must be emptied before the next call, which returns at once while an ad is held and
    // would request nothing.
    cachedAd.reset();
    cacheAdAtLocation(location);
    return true;
}

void AdsControllerInterstitialAppLovin::adDisplayed() {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventImpression, locationShowedAd, std::string(kAppLovinProvider));
}

void AdsControllerInterstitialAppLovin::adHidden() {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventDismiss, locationShowedAd, std::string(kAppLovinProvider));
    sendUserDismiss(multicastInterstitialDelegate, locationShowedAd.value_or(""));
}

void AdsControllerInterstitialAppLovin::adClicked() {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventClick, locationShowedAd, std::string(kAppLovinProvider));
    sendUserClicked(multicastInterstitialDelegate, locationShowedAd.value_or(""));
}
