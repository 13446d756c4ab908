/*
 * Drives the shared "flurry" network object, with ads kept per location, and reports shows,
 * failures, dismissals and clicks. Unlike the Chartboost adapter it starts its session without
 * credentials, and its show takes a view controller that supplies the window. Callbacks reach the
 * adapter once startSession has registered it as the listener.
 */
#include "services/ads/AdsControllerInterstitialFlurry.h"

#include "platform/ui/view_controller.h"
#include "services/analytics/AdsControllerEvents.h"

namespace {
constexpr const char* kFlurryProvider = "flurry";
}

AdsControllerInterstitialFlurry::AdsControllerInterstitialFlurry(platform::ViewController* rootController, bool test,
                                                                 std::shared_ptr<InterstitialDelegates> delegate)
    : rootViewController(rootController), testMode(test), multicastInterstitialDelegate(std::move(delegate)) {}

platform::InterstitialNetwork& AdsControllerInterstitialFlurry::network() {
    return platform::InterstitialNetwork::named(kFlurryProvider);
}

void AdsControllerInterstitialFlurry::startSession() {
    // shared_from_this needs an existing shared_ptr owner, so the session cannot be started from
    // the constructor.
    network().setListener(shared_from_this());
    network().startSession();
}

void AdsControllerInterstitialFlurry::cacheAdAtLocation(const std::string& location) {
    // Only an ad reported as ready stops the request; the adapter keeps no record of loads still
    // running.
    if (!network().hasCachedInterstitial(location)) network().cacheInterstitial(location);
}

bool AdsControllerInterstitialFlurry::isAdAvailableAtLocation(const std::string& location) {
    return network().hasCachedInterstitial(location);
}

bool AdsControllerInterstitialFlurry::showAdAtLocation(const std::string& location,
                                                       platform::ViewController* AtViewController) {
    if (!network().hasCachedInterstitial(location)) {
        network().cacheInterstitial(location);
        AdsControllerEvents::trackInterstitialAdEvent(AdEventFail, location, std::string(kFlurryProvider));
        return false;
    }
    // A null controller is accepted and gives the network a null window; the stored
    // rootViewController is not used as a fallback.
    network().showInterstitial(location, AtViewController ? AtViewController->window() : nullptr);
    // Has to follow the show: before it, the ad about to be used would still count as ready and no
    // new one would be requested.
    cacheAdAtLocation(location);
    // Both impressions are sent as soon as the network has been told to show, without waiting for
    // a callback.
    AdsControllerEvents::trackInterstitialAdEvent(AdEventImpression, location, std::string(kFlurryProvider));
    AdsControllerEvents::trackInterstitialAdEvent(AdEventImpression, location, std::string("global"));
    return true;
}

void AdsControllerInterstitialFlurry::didFailToLoadInterstitial(const std::string& location) {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventFail, location, std::string(kFlurryProvider));
}

// The network's "will dismiss" and "did dismiss", in that order.
void AdsControllerInterstitialFlurry::didDismissInterstitial(const std::string& location) {
    // Listeners run before the dismissal is tracked, the reverse of the click handler, so an event
    // tracked by a listener in its reaction comes ahead of the dismissal.
    sendUserDismiss(multicastInterstitialDelegate, location);
    AdsControllerEvents::trackInterstitialAdEvent(AdEventDismiss, location, std::string(kFlurryProvider));
}

void AdsControllerInterstitialFlurry::didClickInterstitial(const std::string& location) {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventClick, location, std::string(kFlurryProvider));
    sendUserClicked(multicastInterstitialDelegate, location);
}
