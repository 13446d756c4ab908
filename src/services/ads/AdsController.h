// AdsController: the process-wide ads controller. It owns one adapter a interstitial network,
// keyed by provider name ("chartboost", "applovin", "flurry", "heyzap", "mopub", "zulpromo"),
// knows the order in which the networks are tried, the least time between two interstitials,
// whether interstitials may show in the player's first session and whether they are on at all;
// it asks the adapters to pre-load ads and to show one. It also carries the banner switches and
// banner provider list the banner controllers read, and the listener registries adapters report
// dismissals and clicks to. Every event goes to AdsControllerEvents.
//
// The application delegate makes, reconfigures and switches it off; the game asks for an
// interstitial through InterstitialsManager. Adapters are made by class name (see
// AdsAdapterClasses), so a build may leave a network out. An adapter replaced while its ad is
// on screen lives on until the ad has left (its network holds it).
//
// Stored values (user defaults): "AdsControllerHasLaunchedOnce" (date of the first activation)
// and "AdsController_UserDidPurchase" (read, never written by the game).
// Notifications posted (sender: the controller): "bannerEnabledChanged",
// "interstitialEnabledChanged". Observed: the banner taps "zulPromoBannerClicked",
// "iAdBannerClicked", "adMobBannerClicked", "inMobiBannerClicked", "moPubBannerClicked",
// tracked as banner clicks with their campaign (a text, or the promo banner's campaign by its id).
// Main thread; the shared instance is made once under a one-time guard.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/notification_center.h"
#include "services/ads/AdsControllerInterstitialProtocol.h"
#include "services/remote_config/XRBaseRemoteConfigProtocol.h"

class AdsControllerGADBannerDelegate;
class AdsControllerIAdsBannerDelegate;

class AdsController : public XRBaseRemoteConfigProtocol {
public:
    static AdsController& instance();
    // Replaces the shared controller (taking it over) and resets the one-time guard.
    static void setInstance(AdsController* controller);
    static double minInterval();
    // A fresh shared controller, the networks' shared clients emptied and the adapter classes
    // all registered again (tests).
    static void resetForTests();

    AdsController();
    ~AdsController() override;

    void startWitRootViewController(platform::ViewController* root);
    void checkFirstSession();
    void didBecomeActive();
    void showInterstitialAtLocation(const std::string& location, platform::ViewController* AtViewController = nullptr);
    void addInterstitialLocation(const std::string& location, const std::string& withProvider);
    bool hasCachedInterstitialAt(const std::string& location, const std::string& withProvider);
    void showInterstitialAtLocationWithProvider(const std::string& location, platform::ViewController* AtViewController,
                                                const std::string& withProvider);
    void setHasShowedInterstitialToNow();
    static void cacheAllInterstitials(const std::vector<std::string>& locations);
    static void cacheInterstitial(const std::string& location);
    static bool userDidPurchase();
    static void setUserDidPurchase(bool purchased);

    void addBannerDelegate(AdsControllerBannerDelegate* listener);
    void addInterstitialDelegate(AdsControllerInterstitialDelegate* listener);
    void removeBannerDelegate(AdsControllerBannerDelegate* listener);
    void removeInterstitialDelegate(AdsControllerInterstitialDelegate* listener);

    void cacheInterstitialsInAllLocations(const std::vector<std::string>& locations);
    void cacheLocation(const std::string& location);
    bool minIntervalBetweenIntersticialPassed() const;
    bool shouldShowInstersticial() const;
    bool shouldRequestInterstitialsInFirstSession() const { return isInterstitialEnabledOnFirstSession; }

    bool isBannerEnabled() const { return isBannerEnabled_; }
    bool isInterstitialEnabled() const { return isInterstitialEnabled_; }
    void setIsBannerEnabled(bool enabled);
    void setIsInterstitialEnabled(bool enabled);

    // Adapter constructors: each makes a new adapter, stores it under its provider name
    // (replacing the one before) and starts its session; an absent class only logs.
    void initChartboostWithId(const std::string& appId, const std::string& Signature);
    void initFlurry();
    void initZulPromoWithPromoConfigURL(const std::string& url, double AndPromoRelevanceFactor,
                                        const std::vector<std::string>& PromoInterstitialLocations);
    void initHeyzap();
    void initAppLovin();
    void initMoPubWithMoPubAdUnitId(const std::string& unitId);
    void initInterstitialProviders();

    void sendRemoteConfigErrorOnParam(const std::string& key) {}
    void setValues(const platform::Json& value, const std::string& fromKey) override;

    // The adapter stored under a provider name, or null.
    AdsControllerInterstitialProtocol* adapterFor(const std::string& provider) const;

    // --- Fields, as the game reads and sets them -----------------------------------------------
    double minInterstitialIntervalInSec = 120.0;
    std::optional<double> lastIntersticialDate;  // seconds since 2001 on the platform clock
    platform::ViewController* rootViewController = nullptr;  // not owned
    bool isInterstitialEnabledOnFirstSession = false;
    bool isBannerEnabledOnFirstSession = true;
    bool isFirstSession = false;
    std::vector<std::string> interstitialProviders = {"zulpromo", "chartboost", "flurry", "heyzap", "applovin", "mopub"};
    std::string chartboostId, chartboostSignature;
    std::string moPubIntsAdUnitId;
    std::optional<std::vector<std::string>> bannerProviders =
        std::vector<std::string>{"zulpromo", "iads", "admob", "mopub"};
    std::string adMobUnitID, imAppId, mpAdUnitId;
    std::shared_ptr<AdsControllerGADBannerDelegate> adMobBannerDelegate;
    std::shared_ptr<AdsControllerIAdsBannerDelegate> iAdsBannerDelegate;
    int adMobBannerBoost = 1;
    bool testMode = false;
    std::map<std::string, std::shared_ptr<AdsControllerInterstitialProtocol>> intersticialsProtocols;
    std::shared_ptr<MulticastDelegate<AdsControllerBannerDelegate>> multicastBannerDelegate;
    std::shared_ptr<MulticastDelegate<AdsControllerInterstitialDelegate>> multicastInterstitialDelegate;

private:
    // Step E: makes the adapter of `className` with `make` and stores it under `provider`.
    template <class Make>
    void startAdapter(const char* className, const std::string& provider, const char* missingLine, Make make);
    void didClickBanner(const platform::Notification& notification, const char* provider, bool withLocation);

    bool isInterstitialEnabled_ = true;
    bool isBannerEnabled_ = true;
    std::vector<platform::NotificationCenter::Token> observers_;
};
