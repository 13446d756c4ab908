// AdsControllerRewardedVideo: the rewarded-video service beside the interstitial controller. It
// holds one video adapter a network (only AppLovin's exists in this build; "vungle" and
// "adcolony" only log), loads videos, tells whether one is ready in the preference order (the
// remote section's "rewarded_video_provider_list"), shows the first that can be shown, and
// tells its listeners when a video was watched to the end, so that a screen can grant a
// reward. The listener set has its own lock: listeners may come and go from any thread.
// Main thread otherwise; the shared instance is made once under a one-time guard.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/notification_center.h"
#include "services/ads/AdsControllerRewardedVideoProtocol.h"
#include "services/remote_config/XRBaseRemoteConfigProtocol.h"

class AdsControllerRewardedVideo : public XRBaseRemoteConfigProtocol {
public:
    static AdsControllerRewardedVideo& instance();
    // A fresh shared service (tests).
    static void resetForTests();

    AdsControllerRewardedVideo();
    ~AdsControllerRewardedVideo() override;

    void addRewardedVideoDelegate(AdsControllerRewardedVideoDelegate* listener);
    void removeRewardedVideoDelegate(AdsControllerRewardedVideoDelegate* listener);
    void watchedVideo();
    void willTerminate();
    void loadOneVideo();
    bool isVideoAvailable();
    bool showOneVideoOnTopOfController(platform::ViewController* screen);
    void initAppLovin();
    void initVungleWithAppId(const std::string& appId);
    void initAdColonyWithAppId(const std::string& appId, const std::string& ZoneId);
    void initVideoProviders();

    void sendRemoteConfigErrorOnParam(const std::string& key) {}
    void setValues(const platform::Json& value, const std::string& fromKey) override;

    std::optional<std::vector<std::string>> providersPreferenceList() const;
    void setProvidersPreferenceList(std::optional<std::vector<std::string>> list);

    std::map<std::string, std::shared_ptr<AdsControllerRewardedVideoProtocol>> rewardedVideosDictionary;
    std::string vungleAppId, adColonyAppId, adColonyZoneId;

private:
    // The adapter under a provider name, or null.
    AdsControllerRewardedVideoProtocol* adapterFor(const std::string& provider) const;
    // Makes and stores the adapter of `className` under `provider` when the class exists.
    AdsControllerRewardedVideoProtocol* makeAdapter(const char* className, const std::string& provider,
                                                    const char* missingLine, const std::string& appId,
                                                    const std::string& zoneId);

    std::mutex delegatesLock_;
    std::set<AdsControllerRewardedVideoDelegate*> rewardedVideosDelegateSet_;
    mutable std::mutex listLock_;
    std::optional<std::vector<std::string>> providersPreferenceList_;
    std::vector<platform::NotificationCenter::Token> observers_;
};
