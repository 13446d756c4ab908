// The ad networks built into this game, found by the class name of their adapter
// ("AdsControllerInterstitialChartboost", "AdsControllerRewardedVideoAppLovin", ...), so that a
// build can leave a network out: a name that is not registered makes nothing, and the ads code
// only writes its log line. Every adapter of this build is registered on first use. Main thread.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "services/ads/AdsControllerInterstitialProtocol.h"

class AdsControllerRewardedVideoProtocol;

// What an interstitial adapter's constructor may take.
struct InterstitialAdapterArguments {
    std::string chartboostId, chartboostSignature;
    platform::ViewController* rootViewController = nullptr;
    bool testMode = false;
    std::string unitId;
    std::shared_ptr<InterstitialDelegates> multicastInterstitialDelegate;
};
// What a rewarded-video adapter's constructor may take.
struct RewardedVideoAdapterArguments {
    std::string appId, zoneId;
};

using InterstitialAdapterClass =
    std::function<std::shared_ptr<AdsControllerInterstitialProtocol>(const InterstitialAdapterArguments&)>;
using RewardedVideoAdapterClass =
    std::function<std::shared_ptr<AdsControllerRewardedVideoProtocol>(const RewardedVideoAdapterArguments&)>;

class AdsAdapterClasses {
public:
    // The class of that name, or null when this build has none.
    static const InterstitialAdapterClass* interstitialClass(const std::string& name);
    static const RewardedVideoAdapterClass* rewardedVideoClass(const std::string& name);
    // Adds or replaces a class; an empty function removes it (tests leave networks out so).
    static void setInterstitialClass(const std::string& name, InterstitialAdapterClass make);
    // Every adapter of this build registered again, and nothing else (tests).
    static void registerBuiltInClasses();
};
