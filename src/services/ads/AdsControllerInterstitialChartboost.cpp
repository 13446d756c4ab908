/*
 * Passes cache and show requests to the shared "chartboost" network object and turns its callbacks
 * into tracked events and listener calls. The adapter holds no ad itself; it asks the network
 * whether a location has one ready. startSession registers it as the listener, so it has to run
 * with both credentials filled before closes, clicks and load failures can arrive here.
 */
#include "services/ads/AdsControllerInterstitialChartboost.h"

#include "services/analytics/AdsControllerEvents.h"

namespace {
// Both the key of the network object and the provider name in tracked events, so a change here
// affects both.
constexpr const char* kProvider = "chartboost";
}

AdsControllerInterstitialChartboost::AdsControllerInterstitialChartboost(
    std::string id, std::string signature, std::shared_ptr<InterstitialDelegates> delegate)
    : chartboostId(std::move(id)), chartboostSignature(std::move(signature)), multicastInterstitialDelegate(std::move(delegate)) {}

platform::InterstitialNetwork& AdsControllerInterstitialChartboost::network() {
    return platform::InterstitialNetwork::named(kProvider);
}

void AdsControllerInterstitialChartboost::startSession() {
    // didBecomeActive comes through here too, so the check is repeated at each activation. With
    // either text empty, not even the listener is set.
    if (chartboostId.empty() || chartboostSignature.empty()) return;
    // The signature stays here: the network only needs to know the session is the game's.
    network().setListener(shared_from_this());
    // Comes after setListener, so that anything the session start reports already has a receiver.
    network().startSession(chartboostId);
}

void AdsControllerInterstitialChartboost::cacheAdAtLocation(const std::string& location) {
    if (!network().hasCachedInterstitial(location)) network().cacheInterstitial(location);
}

bool AdsControllerInterstitialChartboost::isAdAvailableAtLocation(const std::string& location) {
    return network().hasCachedInterstitial(location);
}

bool AdsControllerInterstitialChartboost::showAdAtLocation(const std::string& location) {
    if (!network().hasCachedInterstitial(location)) {
        // Asks for an ad that a later show can use. If this load fails as well,
        // didFailToLoadInterstitial tracks a second fail for the location.
        network().cacheInterstitial(location);
        AdsControllerEvents::trackInterstitialAdEvent(AdEventFail, location, std::string(kProvider));
        return false;
    }
    network().showInterstitial(location);
    cacheAdAtLocation(location);  // the next one is asked for at once
    AdsControllerEvents::trackInterstitialAdEvent(AdEventImpression, location, std::string(kProvider));
    // One show gives two impressions, so a total over all provider names would count it twice.
    AdsControllerEvents::trackInterstitialAdEvent(AdEventImpression, location, std::string("global"));
    return true;
}

void AdsControllerInterstitialChartboost::didCloseInterstitial(const std::string& location) {
    // Tracked before the listeners run, so events caused by a listener's reaction come after the
    // dismissal.
    AdsControllerEvents::trackInterstitialAdEvent(AdEventDismiss, location, std::string(kProvider));
    sendUserDismiss(multicastInterstitialDelegate, location);
}

void AdsControllerInterstitialChartboost::didClickInterstitial(const std::string& location) {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventClick, location, std::string(kProvider));
    sendUserClicked(multicastInterstitialDelegate, location);
}

void AdsControllerInterstitialChartboost::didFailToLoadInterstitial(const std::string& location) {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventFail, location, std::string(kProvider));
}
