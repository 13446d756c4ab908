/*
 * Turns ad events into short codes and sends them to the analytics client, one tagged event per
 * call. The plain track methods translate the provider's name and pass the result to their
 * WithProviderCode counterparts, which a caller holding a code can use directly. Those add the
 * event code and the country, and forward builds the attributes. Interstitials and banners share
 * one set of event codes, while videos have their own numbering.
 */
#include "services/analytics/AdsControllerEvents.h"

#include <array>
#include <utility>

#include "platform/data/json.h"
#include "platform/device/device_profile.h"
#include "services/analytics/ZulAnalytics.h"

namespace {

// Read again for each event, so nothing here holds on to an old country.
std::string countryCode() { return platform::DeviceProfile::current().countryCode; }

// The codes go to the maker's analytics client as one event of the kind ("Ad Interstitial",
// "Ad Banner", "Ad Video") with what is known of it; absent values are left out.
void forward(const char* kind, const std::string& code, const AdsControllerEvents::Text& location,
             const AdsControllerEvents::Text& providerCode, const AdsControllerEvents::Text& campaign,
             const AdsControllerEvents::Text& country) {
    // The event code is the one attribute that is always present. The others get a key only when
    // they hold a value, so an absent one is missing from the event, not sent as empty text.
    platform::Json attributes = {{"event", code}};
    if (providerCode) attributes["provider"] = *providerCode;
    if (location) attributes["location"] = *location;
    if (campaign) attributes["campaign"] = *campaign;
    if (country) attributes["country"] = *country;
    ZulAnalytics::shared().tagEvent(kind, attributes);
}

}  // namespace

AdsControllerEvents::Text AdsControllerEvents::providerCode(const Text& name) {
    // The array size must match the number of rows. A larger size would fill the end with null
    // pointers, which the string comparison below must not meet.
    static const std::array<std::pair<const char*, const char*>, 12> kCodes = {{{"chartboost", "cb"},
                                                                                {"flurry", "fl"},
                                                                                {"heyzap", "hz"},
                                                                                {"zulpromo", "zp"},
                                                                                {"inmobi", "im"},
                                                                                {"mopub", "mp"},
                                                                                {"admob", "am"},
                                                                                {"iads", "ia"},
                                                                                {"global", "any"},
                                                                                {"adcolony", "ac"},
                                                                                {"applovin", "al"},
                                                                                {"vungle", "vu"}}};
    if (!name) return std::nullopt;
    for (const auto& [provider, code] : kCodes) {
        // The match is exact and case-sensitive: "admob" gives "am", but "AdMob" gives no code. An
        // unknown name thus ends up the same as no name at all.
        if (*name == provider) return std::string(code);
    }
    return std::nullopt;
}

std::string AdsControllerEvents::eventCode(int event) {
    switch (event) {
        case AdEventRequest: return "r";
        case AdEventImpression: return "i";
        case AdEventFail: return "f";
        case AdEventClick: return "c";
        case AdEventDismiss: return "d";
        // A number outside the known events is still reported, under "u", instead of being
        // dropped.
        default: return "u";
    }
}

std::string AdsControllerEvents::bannerEventCode(int event) { return eventCode(event); }

std::string AdsControllerEvents::videoEventCode(int event) {
    // Indexed by the event number, so the order is part of the meaning: 0 gives "r", 2 gives "v"
    // and 7 gives "d". A new code must go at the position of its event's number.
    static const std::array<const char*, 8> kCodes = {"r", "i", "v", "f", "rs", "rf", "c", "d"};
    // Checked before the cast below, which would turn -1 into a huge index; -1 and 8 both give
    // "u".
    if (event < 0 || event >= static_cast<int>(kCodes.size())) return "u";
    return kCodes[static_cast<size_t>(event)];
}

void AdsControllerEvents::trackInterstitialAdEvent(int event, const Text& withLocation, const Text& andProvider,
                                                   const Text& andCampaign) {
    trackInterstitialAdEventWithProviderCode(event, withLocation, providerCode(andProvider), andCampaign);
}

void AdsControllerEvents::trackBannerAdEvent(int event, const Text& withLocation, const Text& andProvider,
                                             const Text& andCampaign) {
    trackBannerAdEventWithProviderCode(event, withLocation, providerCode(andProvider), andCampaign);
}

void AdsControllerEvents::trackVideoAdEvent(int event, const Text& andProvider) {
    trackVideoAdEventWithProviderCode(event, providerCode(andProvider));
}

// The last step: the codes and the country are worked out and reach the analytics sink.
void AdsControllerEvents::trackInterstitialAdEventWithProviderCode(int event, const Text& withLocation,
                                                                   const Text& andProviderCode, const Text& andCampaign) {
    // The country goes along even without a provider code, unlike for banners and videos.
    forward("Ad Interstitial", eventCode(event), withLocation, andProviderCode, andCampaign, countryCode());
}

void AdsControllerEvents::trackBannerAdEventWithProviderCode(int event, const Text& withLocation,
                                                             const Text& andProviderCode, const Text& andCampaign) {
    // Without a provider code the country is left out too: a failed banner at "Home" from an
    // unlisted network sends only event "f" and location "Home". The Text wrapper is needed
    // because a string and nullopt have no common type for the conditional.
    forward("Ad Banner", bannerEventCode(event), withLocation, andProviderCode, andCampaign,
            andProviderCode ? Text(countryCode()) : std::nullopt);
}

void AdsControllerEvents::trackVideoAdEventWithProviderCode(int event, const Text& withProviderCode) {
    // Videos carry no location or campaign, so an event without a provider code consists of its
    // event code alone.
    forward("Ad Video", videoEventCode(event), std::nullopt, withProviderCode, std::nullopt,
            withProviderCode ? Text(countryCode()) : std::nullopt);
}
