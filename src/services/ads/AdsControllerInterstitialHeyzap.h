// The HeyZap adapter: interstitials of the network "heyzap", one per tag (the location). A
// click leaves the ad up; the adapter hides it 2 s later. The game never makes it; the
// controller's initHeyzap does. Main thread.
#pragma once
#include <memory>
#include <string>

#include "platform/ads/interstitial_network.h"
#include "services/ads/AdsControllerInterstitialProtocol.h"

class AdsControllerInterstitialHeyzap : public AdsControllerInterstitialProtocol,
                                        public platform::InterstitialNetwork::Listener,
                                        public std::enable_shared_from_this<AdsControllerInterstitialHeyzap> {
public:
    explicit AdsControllerInterstitialHeyzap(std::shared_ptr<InterstitialDelegates> delegate);

    void startSession() override;
    void didBecomeActive() override { startSession(); }
    void cacheAdAtLocation(const std::string& location) override;
    bool isAdAvailableAtLocation(const std::string& location) override;
    bool showAdAtLocation(const std::string& location) override;

    void didClickInterstitial(const std::string& location) override;
    void didDismissInterstitial(const std::string& location) override;

    std::shared_ptr<InterstitialDelegates> multicastInterstitialDelegate;

    static constexpr double kHideAfterClickSeconds = 2.0;

private:
    static platform::InterstitialNetwork& network();
};
