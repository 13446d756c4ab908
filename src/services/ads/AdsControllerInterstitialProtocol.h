// What every interstitial network's adapter offers the ads controller
// (AdsControllerInterstitialProtocol), the listeners the adapters report dismissals and clicks to
// (AdsControllerInterstitialDelegate), the banner listener (AdsControllerBannerDelegate, never
// called), and the registry that hands a message to every registered listener
// (MulticastDelegate). Main thread.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/run_loop.h"

namespace platform {
class ViewController;
}

class AdsControllerInterstitialProtocol {
public:
    virtual ~AdsControllerInterstitialProtocol() = default;
    // Starts or restarts the network's session.
    virtual void startSession() = 0;
    virtual void didBecomeActive() = 0;
    // Makes sure an ad for the location is loading or ready.
    virtual void cacheAdAtLocation(const std::string& location) = 0;
    virtual bool isAdAvailableAtLocation(const std::string& location) = 0;
    // Shows a ready ad now: YES only when one was put on screen.
    virtual bool showAdAtLocation(const std::string& location) = 0;
    // The optional form that presents over a given screen, and whether the adapter has it.
    virtual bool respondsToShowAdAtLocationAtViewController() const { return false; }
    virtual bool showAdAtLocation(const std::string& location, platform::ViewController* AtViewController) { return false; }
};

// Optional listener methods; none is registered by the game.
class AdsControllerInterstitialDelegate {
public:
    virtual ~AdsControllerInterstitialDelegate() = default;
    virtual void userDismiss(const std::string& location) {}
    virtual void userClicked(const std::string& location) {}
};

class AdsControllerBannerDelegate {
public:
    virtual ~AdsControllerBannerDelegate() = default;
};

// Listeners registered with the main queue: each message reaches every one of them there, after
// the current call. A listener is not owned; it removes itself before it goes.
template <class Listener> class MulticastDelegate {
public:
    void addDelegate(Listener* listener) {
        if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
            listeners_.push_back(listener);
    }
    void removeDelegate(Listener* listener) {
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    }
    size_t count() const { return listeners_.size(); }
    // Queues `message` for every listener registered now that is still registered then.
    void send(const std::function<void(Listener&)>& message) {
        for (Listener* listener : listeners_) {
            platform::RunLoop::main().post([alive = std::weak_ptr<int>(alive_), self = this, listener, message] {
                if (alive.expired()) return;
                const auto& now = self->listeners_;
                if (std::find(now.begin(), now.end(), listener) != now.end()) message(*listener);
            });
        }
    }

private:
    std::vector<Listener*> listeners_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

using InterstitialDelegates = MulticastDelegate<AdsControllerInterstitialDelegate>;

// The adapters' two reports to the controller's registry (`registry` may be null).
inline void sendUserDismiss(const std::shared_ptr<InterstitialDelegates>& registry, const std::string& location) {
    if (registry) registry->send([location](AdsControllerInterstitialDelegate& d) { d.userDismiss(location); });
}
inline void sendUserClicked(const std::shared_ptr<InterstitialDelegates>& registry, const std::string& location) {
    if (registry) registry->send([location](AdsControllerInterstitialDelegate& d) { d.userClicked(location); });
}
