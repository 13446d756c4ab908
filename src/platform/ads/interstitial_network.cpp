/*
 * Keeps ads ready by location and shows them one at a time. A location moves from `loading_` to
 * `cached_` when its load is filled, and leaves the cache when its ad is shown; `shown_` then
 * blocks further ads until the screen's hidden callback clears it. The listener can refuse a load
 * or a showing and is told the results. Loading needs a session first.
 */
#include "platform/ads/interstitial_network.h"

#include "platform/core/log.h"
#include "platform/ads/ad_screen.h"

namespace platform {

InterstitialNetwork::InterstitialNetwork(std::string provider, bool closesOnClick)
    : provider_(std::move(provider)), closesOnClick_(closesOnClick) {}

InterstitialNetwork::~InterstitialNetwork() { reset(); }

InterstitialNetwork& InterstitialNetwork::named(const std::string& provider) {
    // Allocated once and never deleted, so references handed out stay valid to the end of the run,
    // with no destruction at exit.
    static auto* networks = new std::map<std::string, std::unique_ptr<InterstitialNetwork>>();
    std::unique_ptr<InterstitialNetwork>& network = (*networks)[provider];
    // HeyZap's interstitial stays up after a click until its owner hides it.
    if (!network) network = std::make_unique<InterstitialNetwork>(provider, provider != "heyzap");
    return *network;
}

// Starting again replaces only the app id: ready ads stay, and loads under way keep the request
// they were made with.
void InterstitialNetwork::startSession(const std::string& appId) {
    session_ = true;
    appId_ = appId;
}

bool InterstitialNetwork::hasCachedInterstitial(const std::string& location) const {
    return cached_.count(location) != 0;
}

void InterstitialNetwork::cacheInterstitial(const std::string& location) {
    // Tested before the listener is asked, so it is consulted only when a request would really
    // follow. Having no listener counts as consent.
    if (!session_ || hasCachedInterstitial(location) || isLoading(location)) return;
    if (auto listener = listener_.lock(); listener && !listener->shouldRequestInterstitial(location)) return;
    AdRequest request;
    request.provider = provider_;
    request.kind = AdKind::Interstitial;
    request.location = location;
    request.appId = appId_;
    loading_[location] = AdClient::shared().load(request, [this, location](AdLoadResult result) {
        // Removed before the listener is told, so that it can ask for the same location again from
        // within its failure call.
        loading_.erase(location);
        std::shared_ptr<Listener> listener = listener_.lock();
        if (!result.filled()) {
            logf("%s: no interstitial for %s (%s)", provider_.c_str(), location.c_str(), result.reason.c_str());
            if (listener) listener->didFailToLoadInterstitial(location);
            return;
        }
        // Stored before the listener is told, so it can show the ad straight from
        // `didCacheInterstitial`.
        cached_[location] = result.ad;
        if (listener) listener->didCacheInterstitial(location);
    });
}

bool InterstitialNetwork::showInterstitial(const std::string& location, Window* window) {
    auto ready = cached_.find(location);
    // One ad at a time for the whole network: while any location's ad is up, the others are
    // refused too.
    if (ready == cached_.end() || shown_) return false;
    // Held until the ad has left the screen and said so.
    std::shared_ptr<Listener> listener = listener_.lock();
    // A refusal comes before the ad is taken from the cache, so it stays ready for a later try.
    if (listener && !listener->shouldDisplayInterstitial(location)) return false;
    // Copied out first, as erasing the entry invalidates `ready`.
    std::shared_ptr<const Ad> ad = ready->second;
    cached_.erase(ready);
    AdScreen::Callbacks callbacks;
    callbacks.displayed = [listener, location] {
        if (listener) listener->didDisplayInterstitial(location);
    };
    callbacks.clicked = [listener, location] {
        if (listener) listener->didClickInterstitial(location);
    };
    callbacks.hidden = [this, listener, location](bool closedByPlayer) {
        // Cleared before the listener hears of it, so it can show the next ad from
        // `didCloseInterstitial` or `didDismissInterstitial`. A close by the player brings both
        // calls, in that order; a click or `hideInterstitial` only the second.
        shown_.reset();
        if (!listener) return;
        if (closedByPlayer) listener->didCloseInterstitial(location);
        listener->didDismissInterstitial(location);
    };
    AdScreen::Options options;
    options.closesOnClick = closesOnClick_;
    shown_ = AdScreen::present(ad, std::move(callbacks), options, window);
    return shown_ != nullptr;
}

void InterstitialNetwork::hideInterstitial() {
    // The local copy keeps the screen alive during `hide`, whose hidden callback resets `shown_`.
    if (std::shared_ptr<AdScreen> shown = shown_) shown->hide();
}

void InterstitialNetwork::reset() {
    // Cancelled before being dropped, because the load callbacks work on this network's maps.
    for (auto& [location, load] : loading_) load->cancel();
    loading_.clear();
    cached_.clear();
    shown_.reset();
    session_ = false;
    appId_.clear();
    listener_.reset();
}

}  // namespace platform
