// The Chartboost adapter: interstitials of the network "chartboost", one ready ad per location
// kept inside the network. Started with the game's Chartboost app id and app signature; with
// either empty the session is not started and no ad ever shows. Tracks an impression at show
// (for "chartboost", then "global"), a fail when no ad is ready at show or a load fails, a
// click and a dismissal from the network's callbacks, and tells the listener registry of
// dismissals and clicks. Main thread.
#pragma once
#include <memory>
#include <string>

#include "platform/ads/interstitial_network.h"
#include "services/ads/AdsControllerInterstitialProtocol.h"

class AdsControllerInterstitialChartboost : public AdsControllerInterstitialProtocol,
                                            public platform::InterstitialNetwork::Listener,
                                            public std::enable_shared_from_this<AdsControllerInterstitialChartboost> {
public:
    AdsControllerInterstitialChartboost(std::string chartboostId, std::string AndChartboostSignature,
                                        std::shared_ptr<InterstitialDelegates> delegate);

    void startSession() override;
    void didBecomeActive() override { startSession(); }
    void cacheAdAtLocation(const std::string& location) override;
    bool isAdAvailableAtLocation(const std::string& location) override;
    bool showAdAtLocation(const std::string& location) override;

    // The network's calls.
    void didCloseInterstitial(const std::string& location) override;
    void didClickInterstitial(const std::string& location) override;
    void didFailToLoadInterstitial(const std::string& location) override;

    std::string chartboostId, chartboostSignature;
    std::shared_ptr<InterstitialDelegates> multicastInterstitialDelegate;

private:
    static platform::InterstitialNetwork& network();
};
