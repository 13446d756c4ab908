/*
 * Keeps the rewarded-video adapters in a map by provider name and picks among them in the order of
 * the preference list. The list arrives through setValues; initVideoProviders then makes adapters
 * for the listed names, so it does nothing while the list is unset. Showing and availability walk
 * the list, while loading and termination go over the map itself. A finished video comes back as a
 * notification, which is passed on to the listener set. The list and the listener set each have
 * their own lock; the map has none.
 */
#include "services/ads/AdsControllerRewardedVideo.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/host/application.h"
#include "services/ads/AdsAdapterClasses.h"
#include "services/ads/AdsControllerRewardedVideoAppLovin.h"

namespace {

AdsControllerRewardedVideo*& sharedSlot() {
    static AdsControllerRewardedVideo* service = nullptr;
    return service;
}

// The flag is allocated and not freed, so it stays usable while other static objects are being
// destroyed at exit.
std::once_flag& onceGuard() {
    static auto* guard = new std::once_flag();
    return *guard;
}

}  // namespace

AdsControllerRewardedVideo& AdsControllerRewardedVideo::instance() {
    std::call_once(onceGuard(), [] {
        if (sharedSlot() == nullptr) sharedSlot() = new AdsControllerRewardedVideo();
    });
    return *sharedSlot();
}

void AdsControllerRewardedVideo::resetForTests() {
    instance();  // the guard has run: the slot is replaced directly from now on
    delete sharedSlot();
    sharedSlot() = new AdsControllerRewardedVideo();
}

AdsControllerRewardedVideo::AdsControllerRewardedVideo() {
    // Both observers capture a bare this, so their tokens are kept for the destructor to remove;
    // otherwise a later notification would call into a deleted service.
    platform::NotificationCenter& center = platform::NotificationCenter::shared();
    observers_.push_back(center.addObserver(platform::kApplicationWillTerminateNotification,
                                            [this](const platform::Notification&) { willTerminate(); }));
    observers_.push_back(center.addObserver(AdsControllerRewardedVideoAppLovin::kFullVideoWatched,
                                            [this](const platform::Notification&) { watchedVideo(); }));
}

AdsControllerRewardedVideo::~AdsControllerRewardedVideo() {
    for (auto token : observers_) platform::NotificationCenter::shared().removeObserver(token);
}

void AdsControllerRewardedVideo::addRewardedVideoDelegate(AdsControllerRewardedVideoDelegate* listener) {
    std::lock_guard lock(delegatesLock_);
    // Null is ignored, and the set makes a second registration of the same listener harmless: it
    // is still called once per video.
    if (listener) rewardedVideosDelegateSet_.insert(listener);
}

void AdsControllerRewardedVideo::removeRewardedVideoDelegate(AdsControllerRewardedVideoDelegate* listener) {
    std::lock_guard lock(delegatesLock_);
    rewardedVideosDelegateSet_.erase(listener);
}

void AdsControllerRewardedVideo::watchedVideo() {
    // The lock is held for the whole loop, so once a removal on another thread has returned, that
    // listener is no longer called.
    std::lock_guard lock(delegatesLock_);
    for (AdsControllerRewardedVideoDelegate* listener : rewardedVideosDelegateSet_) listener->watchedFullVideo();
}

void AdsControllerRewardedVideo::willTerminate() {
    for (const auto& [name, adapter] : rewardedVideosDictionary)
        if (adapter->respondsToWillTerminate()) adapter->willTerminate();
}

void AdsControllerRewardedVideo::loadOneVideo() {
    for (const auto& [name, adapter] : rewardedVideosDictionary) adapter->loadVideo();
}

// The pointer is borrowed from the map and is good only until that provider's entry is replaced.
AdsControllerRewardedVideoProtocol* AdsControllerRewardedVideo::adapterFor(const std::string& provider) const {
    auto found = rewardedVideosDictionary.find(provider);
    return found == rewardedVideosDictionary.end() ? nullptr : found->second.get();
}

bool AdsControllerRewardedVideo::isVideoAvailable() {
    const auto list = providersPreferenceList();
    if (!list) return false;
    // Listed names without an adapter are skipped, and an adapter missing from the list is not
    // asked even if it has a video ready.
    for (const std::string& provider : *list)
        if (AdsControllerRewardedVideoProtocol* adapter = adapterFor(provider); adapter && adapter->isVideoAvailable())
            return true;
    return false;
}

bool AdsControllerRewardedVideo::showOneVideoOnTopOfController(platform::ViewController* screen) {
    const auto list = providersPreferenceList();
    if (!list) return false;
    // Tries the listed providers until one shows. With {"vungle", "applovin"} and only an AppLovin
    // adapter in the map, "vungle" is passed over and AppLovin is asked. A refusal moves on to the
    // next name, and false means that none of them showed.
    for (const std::string& provider : *list)
        if (AdsControllerRewardedVideoProtocol* adapter = adapterFor(provider);
            adapter && adapter->showVideoOnTopOfController(screen))
            return true;
    return false;
}

AdsControllerRewardedVideoProtocol* AdsControllerRewardedVideo::makeAdapter(const char* className,
                                                                            const std::string& provider,
                                                                            const char* missingLine,
                                                                            const std::string& appId,
                                                                            const std::string& zoneId) {
    // The adapter class is looked up by name, so a class that is not registered yields a log line
    // and null rather than an error. On success the new adapter replaces any earlier one under the
    // same provider; a caller that wants to keep the old one must check first, as initAppLovin
    // does.
    const RewardedVideoAdapterClass* adapterClass = AdsAdapterClasses::rewardedVideoClass(className);
    if (adapterClass == nullptr) {
        platform::logLine(missingLine);
        return nullptr;
    }
    std::shared_ptr<AdsControllerRewardedVideoProtocol> adapter = (*adapterClass)({appId, zoneId});
    if (!adapter) return nullptr;
    rewardedVideosDictionary[provider] = adapter;
    return adapter.get();
}

void AdsControllerRewardedVideo::initAppLovin() {
    if (adapterFor("applovin")) return;  // an adapter already there stays
    if (AdsControllerRewardedVideoProtocol* adapter = makeAdapter(
            "AdsControllerRewardedVideoAppLovin", "applovin", "Could not find the app lovin manager", "", ""))
        adapter->startSession();
}

void AdsControllerRewardedVideo::initVungleWithAppId(const std::string& appId) {
    makeAdapter("AdsControllerRewardedVideoVungle", "vungle", "Could not find the vungle manager", appId, "");
}

void AdsControllerRewardedVideo::initAdColonyWithAppId(const std::string& appId, const std::string& zoneId) {
    makeAdapter("AdsControllerRewardedVideoAdColony", "adcolony", "Could not find the ad colony manager", appId, zoneId);
}

void AdsControllerRewardedVideo::initVideoProviders() {
    const auto list = providersPreferenceList();
    if (!list) return;
    const auto listed = [&](const char* name) { return std::find(list->begin(), list->end(), name) != list->end(); };
    // AdColony needs both its ids before it is made; Vungle's id is passed on as it stands, even
    // when empty.
    if (listed("adcolony") && !adColonyAppId.empty() && !adColonyZoneId.empty())
        initAdColonyWithAppId(adColonyAppId, adColonyZoneId);
    if (listed("applovin")) initAppLovin();
    if (listed("vungle")) initVungleWithAppId(vungleAppId);
}

void AdsControllerRewardedVideo::setValues(const platform::Json& value, const std::string&) {
    // A section without the key leaves the current list alone, as does a value that is not an
    // array. Entries that are not strings are dropped: ["applovin", 3, "vungle"] becomes
    // {"applovin", "vungle"}. An empty array does replace the list, with an empty one, so no
    // provider is then chosen.
    if (!value.is_object() || !value.contains("rewarded_video_provider_list")) return;
    const platform::Json& list = value["rewarded_video_provider_list"];
    if (!list.is_array()) {
        sendRemoteConfigErrorOnParam("rewarded_video_provider_list");
        return;
    }
    std::vector<std::string> names;
    for (const platform::Json& name : list)
        if (name.is_string()) names.push_back(name.get<std::string>());
    setProvidersPreferenceList(std::move(names));
}

std::optional<std::vector<std::string>> AdsControllerRewardedVideo::providersPreferenceList() const {
    // Returns a copy made under the lock, so callers can loop over it and call adapters without
    // holding the lock.
    std::lock_guard lock(listLock_);
    return providersPreferenceList_;
}

void AdsControllerRewardedVideo::setProvidersPreferenceList(std::optional<std::vector<std::string>> list) {
    std::lock_guard lock(listLock_);
    providersPreferenceList_ = std::move(list);
}
