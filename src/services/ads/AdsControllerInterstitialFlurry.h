// The Flurry ads adapter: interstitials of the network "flurry", one per ad space (the
// location). It shows only over a given screen: the plain show always answers NO. The game
// never makes it; the controller's initFlurry does. Main thread.
#pragma once
#include <memory>
#include <string>

#include "platform/ads/interstitial_network.h"
#include "services/ads/AdsControllerInterstitialProtocol.h"

class AdsControllerInterstitialFlurry : public AdsControllerInterstitialProtocol,
                                        public platform::InterstitialNetwork::Listener,
                                        public std::enable_shared_from_this<AdsControllerInterstitialFlurry> {
public:
    AdsControllerInterstitialFlurry(platform::ViewController* rootController, bool TestMode,
                                    std::shared_ptr<InterstitialDelegates> delegate);

    void startSession() override;
    void didBecomeActive() override { startSession(); }
    void cacheAdAtLocation(const std::string& location) override;
    bool isAdAvailableAtLocation(const std::string& location) override;
    bool showAdAtLocation(const std::string& location) override { return false; }
    bool respondsToShowAdAtLocationAtViewController() const override { return true; }
    bool showAdAtLocation(const std::string& location, platform::ViewController* AtViewController) override;

    void didFailToLoadInterstitial(const std::string& location) override;
    void didDismissInterstitial(const std::string& location) override;
    void didClickInterstitial(const std::string& location) override;

    platform::ViewController* rootViewController;
    bool testMode;
    std::shared_ptr<InterstitialDelegates> multicastInterstitialDelegate;

private:
    static platform::InterstitialNetwork& network();
};
