/*
 * Maps adapter class names to functions that build the adapters, in one table for interstitials
 * and one for rewarded videos. Both tables live in a single object that fills itself the first
 * time any method reaches it through classes(). Lookups return a pointer to the stored function,
 * and the caller runs it with an arguments struct from which each adapter takes only what it
 * needs.
 */
#include "services/ads/AdsAdapterClasses.h"

#include <map>

#include "services/ads/AdsControllerInterstitialAppLovin.h"
#include "services/ads/AdsControllerInterstitialChartboost.h"
#include "services/ads/AdsControllerInterstitialFlurry.h"
#include "services/ads/AdsControllerInterstitialHeyzap.h"
#include "services/ads/AdsControllerRewardedVideoAppLovin.h"

namespace {

struct Classes {
    std::map<std::string, InterstitialAdapterClass> interstitials;
    std::map<std::string, RewardedVideoAdapterClass> videos;
    bool registered = false;
};

Classes& classes() {
    static auto* all = new Classes();
    if (!all->registered) {
        // Set before the call because registerBuiltInClasses comes back through classes(); set
        // afterwards, the two would call each other without end. It stays set, so a class removed
        // later is not put back by the next lookup.
        all->registered = true;
        AdsAdapterClasses::registerBuiltInClasses();
    }
    return *all;
}

template <class Map> const typename Map::mapped_type* lookUp(const Map& map, const std::string& name) {
    auto found = map.find(name);
    // The pointer is to the entry inside the map. It outlives additions of other names, but not
    // the removal of this one.
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

const InterstitialAdapterClass* AdsAdapterClasses::interstitialClass(const std::string& name) {
    return lookUp(classes().interstitials, name);
}

const RewardedVideoAdapterClass* AdsAdapterClasses::rewardedVideoClass(const std::string& name) {
    return lookUp(classes().videos, name);
}

void AdsAdapterClasses::setInterstitialClass(const std::string& name, InterstitialAdapterClass make) {
    if (make)
        classes().interstitials[name] = std::move(make);
    else
        classes().interstitials.erase(name);
}

// The networks of this build. The MoPub and promo interstitial adapters and the Vungle and
// AdColony video adapters do not exist.
void AdsAdapterClasses::registerBuiltInClasses() {
    Classes& all = classes();
    // Clearing first also drops names added by setInterstitialClass, not just replacements of
    // built-in ones.
    all.interstitials.clear();
    all.videos.clear();
    all.interstitials["AdsControllerInterstitialChartboost"] = [](const InterstitialAdapterArguments& a) {
        return std::make_shared<AdsControllerInterstitialChartboost>(a.chartboostId, a.chartboostSignature,
                                                                     a.multicastInterstitialDelegate);
    };
    all.interstitials["AdsControllerInterstitialAppLovin"] = [](const InterstitialAdapterArguments& a) {
        return std::make_shared<AdsControllerInterstitialAppLovin>(a.multicastInterstitialDelegate);
    };
    all.interstitials["AdsControllerInterstitialFlurry"] = [](const InterstitialAdapterArguments& a) {
        return std::make_shared<AdsControllerInterstitialFlurry>(a.rootViewController, a.testMode,
                                                                 a.multicastInterstitialDelegate);
    };
    all.interstitials["AdsControllerInterstitialHeyzap"] = [](const InterstitialAdapterArguments& a) {
        return std::make_shared<AdsControllerInterstitialHeyzap>(a.multicastInterstitialDelegate);
    };
    all.videos["AdsControllerRewardedVideoAppLovin"] = [](const RewardedVideoAdapterArguments&) {
        return std::make_shared<AdsControllerRewardedVideoAppLovin>();
    };
}
