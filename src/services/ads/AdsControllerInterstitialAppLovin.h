// The AppLovin adapter: interstitials of the network "applovin", one ad at a time whatever the
// location. Idle → requesting (isRequestingAd) → holding an ad (cachedAd) → showing (the next
// one asked for at once). A show with no ad held tracks a fail and asks for nothing; the
// impression, dismissal and click are tracked from the display callbacks for the location the
// ad was shown at. Each session start makes a new presenter. Main thread.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_client.h"
#include "services/ads/AdsControllerInterstitialProtocol.h"

class AdsControllerInterstitialAppLovin : public AdsControllerInterstitialProtocol,
                                          public std::enable_shared_from_this<AdsControllerInterstitialAppLovin> {
public:
    explicit AdsControllerInterstitialAppLovin(std::shared_ptr<InterstitialDelegates> delegate);
    ~AdsControllerInterstitialAppLovin() override;

    void startSession() override;
    void didBecomeActive() override {}
    void cacheAdAtLocation(const std::string& location) override;
    bool isAdAvailableAtLocation(const std::string& location) override { return cachedAd != nullptr; }
    bool showAdAtLocation(const std::string& location) override;

    // The presenter's display callbacks.
    void adDisplayed();
    void adHidden();
    void adClicked();

    // The network's interstitial presenter: made anew at each session start.
    struct Presenter {
        int number = 0;
    };
    std::shared_ptr<Presenter> inter;
    bool isRequestingAd = false;
    std::shared_ptr<const platform::Ad> cachedAd;
    std::optional<std::string> locationShowedAd;
    std::shared_ptr<InterstitialDelegates> multicastInterstitialDelegate;

private:
    std::shared_ptr<platform::AdLoad> load_;
    int presentersMade_ = 0;
};
