/*
 * Decides whether an interstitial may be shown or pre-loaded, and hands permitted requests to the
 * ads controller. Immediate and delayed requests pass through the same gate, which reads the
 * remote configuration and the hook afresh each time.
 */
#include "services/ads/InterstitialsManager.h"

#include "base/SharedHook.h"
#include "base/Utils.h"
#include "platform/core/run_loop.h"
#include "services/ads/AdsController.h"
#include "services/remote_config/RemoteConfig.h"

namespace {

// Allocated once and never destroyed, so it stays usable during program exit. It starts empty,
// hence the test before each call.
std::function<void(const std::string&)>& observer() {
    static auto* seen = new std::function<void(const std::string&)>();
    return *seen;
}

}  // namespace

void InterstitialsManager::setObserverForTests(std::function<void(const std::string&)> seen) {
    observer() = std::move(seen);
}

bool InterstitialsManager::isFromVersionThatisNOTAllowedInterstitials() { return Utils::isUsingSystemPreiOS6(); }

// G. Checked in this order.
bool InterstitialsManager::areinterstitialsEnabled() {
    const RemoteConfig& config = RemoteConfig::sharedInstance();
    if (!config.adsControllerIsEnabled || !config.interstitialsAreEnabled) return false;
    if (readHook<AdsHook>()->comprouNoAds()) return false;
    const int firstSeen = readHook<AdsHook>()->interstitialsConfigurationWhenFirstOpened();
    // An equal version passes: with a minimum of 3, a first start at 3 is allowed and one at 2 is
    // refused.
    if (firstSeen < config.interstitialsEnabledMinimumVersion) return false;
    return !isFromVersionThatisNOTAllowedInterstitials();
}

void InterstitialsManager::showInterstitial(const std::string& location) {
    if (observer()) observer()(location);
    // A pending rating prompt blocks showing only; cacheAllInterstitials does not ask about it.
    const bool ratingPending = readHook<AdsHook>()->shouldAskRating();
    if (areinterstitialsEnabled() && !ratingPending) AdsController::instance().showInterstitialAtLocation(location);
}

void InterstitialsManager::showInterstitial(const std::string& location, double) {
    // The location is copied because the caller's string may be gone when the timer fires. The
    // conditions are judged then, not now.
    platform::RunLoop::main().after(kDelaySeconds, [location] { showInterstitial(location); });
}

void InterstitialsManager::cacheAllInterstitials() {
    if (areinterstitialsEnabled()) AdsController::cacheAllInterstitials({kGameOver, kLevelCleared});
}
