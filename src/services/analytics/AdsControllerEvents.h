// AdsControllerEvents: the one place every ad component reports what happened to an ad. It
// turns provider names and event numbers into the short codes of the maker's ad reports and
// reads the device's country, and hands them to the maker's analytics client as an event "Ad
// Interstitial", "Ad Banner" or "Ad Video" with the attributes "event" (the code), "provider"
// (the provider's code), "location", "campaign" and "country" where known. Callers see no
// effect: the client keeps the event and uploads it on its own. Class level; any thread.
#pragma once
#include <optional>
#include <string>

enum AdEventType { AdEventRequest = 0, AdEventImpression = 1, AdEventFail = 2, AdEventClick = 3, AdEventDismiss = 4 };

enum VideoAdEventType {
    VideoAdEventRequest = 0,
    VideoAdEventImpression = 1,
    VideoAdEventWatched = 2,
    VideoAdEventFail = 3,
    VideoAdEventRequestSuccess = 4,
    VideoAdEventRequestFail = 5,
    VideoAdEventClick = 6,
    VideoAdEventDismiss = 7,
};

class AdsControllerEvents {
public:
    using Text = std::optional<std::string>;

    // "chartboost" → "cb", ... exactly as written; nothing for other names.
    static Text providerCode(const Text& name);
    static std::string eventCode(int event);
    static std::string bannerEventCode(int event);
    static std::string videoEventCode(int event);

    static void trackInterstitialAdEvent(int event, const Text& withLocation, const Text& andProvider,
                                         const Text& andCampaign = std::nullopt);
    static void trackBannerAdEvent(int event, const Text& withLocation, const Text& andProvider,
                                   const Text& andCampaign = std::nullopt);
    static void trackVideoAdEvent(int event, const Text& andProvider);
    static void trackInterstitialAdEventWithProviderCode(int event, const Text& withLocation, const Text& andProviderCode,
                                                         const Text& andCampaign = std::nullopt);
    static void trackBannerAdEventWithProviderCode(int event, const Text& withLocation, const Text& andProviderCode,
                                                   const Text& andCampaign = std::nullopt);
    static void trackVideoAdEventWithProviderCode(int event, const Text& withProviderCode);
};
