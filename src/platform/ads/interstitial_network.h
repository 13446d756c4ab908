// An interstitial network that keeps one ready ad per location, the shape of the packages of
// the networks the game names "chartboost", "flurry" and "heyzap": a session started (with the
// network's app id when it has one), an ad cached for a location on request, the question
// whether one is ready, showing it full screen (ad_screen.h), and a listener told what became
// of each ad. Ads come from the ad service in the network's name (ad_client.h).
//
// The listener is held weakly, so an object that goes is never called; while one of its ads is
// on screen the network holds it, so it cannot go before the ad has left and told it.
// Main thread only.
// Depends on: platform services (ad client, ad screen), ui (window).
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/ads/ad_client.h"

namespace platform {

class AdScreen;
class Window;

class InterstitialNetwork {
public:
    // The network's calls; each has a default, as optional listener methods do.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual bool shouldRequestInterstitial(const std::string& location) { return true; }
        virtual bool shouldDisplayInterstitial(const std::string& location) { return true; }
        virtual void didCacheInterstitial(const std::string& location) {}
        virtual void didFailToLoadInterstitial(const std::string& location) {}
        virtual void didDisplayInterstitial(const std::string& location) {}
        virtual void didClickInterstitial(const std::string& location) {}
        // The player closed it.
        virtual void didCloseInterstitial(const std::string& location) {}
        // It left the screen, whatever the reason (after the close or the click).
        virtual void didDismissInterstitial(const std::string& location) {}
    };

    // `closesOnClick`: a click takes the ad off the screen (else the listener's owner hides it).
    explicit InterstitialNetwork(std::string provider, bool closesOnClick = true);
    ~InterstitialNetwork();

    // The network of a provider name, made on first use and kept for the run.
    static InterstitialNetwork& named(const std::string& provider);

    const std::string& provider() const { return provider_; }
    // Starts (or starts again) the session; until then nothing loads. The app id goes with
    // every request.
    void startSession(const std::string& appId = {});
    bool hasSession() const { return session_; }
    void setListener(const std::shared_ptr<Listener>& listener) { listener_ = listener; }

    bool hasCachedInterstitial(const std::string& location) const;
    // Loads an ad for the location unless one is ready or loading.
    void cacheInterstitial(const std::string& location);
    bool isLoading(const std::string& location) const { return loading_.count(location) != 0; }
    // Shows the ready ad of the location on `window` (the current window when null). False when
    // none is ready or the listener declines.
    bool showInterstitial(const std::string& location, Window* window = nullptr);
    // Takes the ad on screen away, as the network does itself.
    void hideInterstitial();
    AdScreen* adOnScreen() const { return shown_.get(); }

    // Forgets every ad, load and session (tests).
    void reset();

private:
    std::string provider_;
    bool closesOnClick_;
    bool session_ = false;
    std::string appId_;
    std::weak_ptr<Listener> listener_;
    std::map<std::string, std::shared_ptr<const Ad>> cached_;
    std::map<std::string, std::shared_ptr<AdLoad>> loading_;
    std::shared_ptr<AdScreen> shown_;
};

}  // namespace platform
