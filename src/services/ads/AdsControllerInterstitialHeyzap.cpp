/*
 * Puts the "heyzap" network behind the common interstitial interface, passing each request on to
 * the shared network object. Network events come back through the listener calls, which record an
 * analytics event and then tell the registered delegates. The adapter keeps no ad state: whether
 * an ad is ready is asked of the network each time.
 */
#include "services/ads/AdsControllerInterstitialHeyzap.h"

#include "platform/core/run_loop.h"
#include "services/analytics/AdsControllerEvents.h"

namespace {
constexpr const char* kHeyzapProvider = "heyzap";
}

AdsControllerInterstitialHeyzap::AdsControllerInterstitialHeyzap(std::shared_ptr<InterstitialDelegates> delegate)
    : multicastInterstitialDelegate(std::move(delegate)) {}

platform::InterstitialNetwork& AdsControllerInterstitialHeyzap::network() {
    return platform::InterstitialNetwork::named(kHeyzapProvider);
}

void AdsControllerInterstitialHeyzap::startSession() {
    // shared_from_this() needs a shared_ptr owner, so a session cannot be started from the
    // constructor.
    network().setListener(shared_from_this());
    network().startSession();
}

void AdsControllerInterstitialHeyzap::cacheAdAtLocation(const std::string& location) {
    if (!network().hasCachedInterstitial(location)) network().cacheInterstitial(location);
}

bool AdsControllerInterstitialHeyzap::isAdAvailableAtLocation(const std::string& location) {
    return network().hasCachedInterstitial(location);
}

bool AdsControllerInterstitialHeyzap::showAdAtLocation(const std::string& location) {
    if (!network().hasCachedInterstitial(location)) {
        AdsControllerEvents::trackInterstitialAdEvent(AdEventFail, location, std::string(kHeyzapProvider));
        // A miss still returns false, but it asks for an ad so that a later show can succeed.
        cacheAdAtLocation(location);
        return false;
    }
    network().showInterstitial(location);
    AdsControllerEvents::trackInterstitialAdEvent(AdEventImpression, location, std::string(kHeyzapProvider));
    AdsControllerEvents::trackInterstitialAdEvent(AdEventImpression, location, std::string("global"));
    return true;
}

void AdsControllerInterstitialHeyzap::didClickInterstitial(const std::string& location) {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventClick, location, std::string(kHeyzapProvider));
    sendUserClicked(multicastInterstitialDelegate, location);
    // The timer captures nothing and calls the static network(), so it does not depend on this
    // adapter still existing.
    platform::RunLoop::main().after(kHideAfterClickSeconds, [] { network().hideInterstitial(); });
}

void AdsControllerInterstitialHeyzap::didDismissInterstitial(const std::string& location) {
    AdsControllerEvents::trackInterstitialAdEvent(AdEventDismiss, location, std::string(kHeyzapProvider));
    sendUserDismiss(multicastInterstitialDelegate, location);
}
