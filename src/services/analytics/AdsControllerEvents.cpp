#include "services/analytics/AdsControllerEvents.h"

#include <array>
#include <utility>

#include "platform/device/device_profile.h"

namespace {

std::string countryCode() { return platform::DeviceProfile::current().countryCode; }

}  // namespace

AdsControllerEvents::Text AdsControllerEvents::providerCode(const Text& name) {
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
        default: return "u";
    }
}

std::string AdsControllerEvents::bannerEventCode(int event) { return eventCode(event); }

std::string AdsControllerEvents::videoEventCode(int event) {
    static const std::array<const char*, 8> kCodes = {"r", "i", "v", "f", "rs", "rf", "c", "d"};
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

// The last step stops here: the codes and the country are worked out and go nowhere.
void AdsControllerEvents::trackInterstitialAdEventWithProviderCode(int event, const Text& withLocation,
                                                                   const Text& andProviderCode, const Text& andCampaign) {
    const std::string code = eventCode(event);
    const std::string country = countryCode();
    (void)code;
    (void)country;
}

void AdsControllerEvents::trackBannerAdEventWithProviderCode(int event, const Text& withLocation,
                                                             const Text& andProviderCode, const Text& andCampaign) {
    const std::string code = bannerEventCode(event);
    if (andProviderCode) (void)countryCode();
    (void)code;
}

void AdsControllerEvents::trackVideoAdEventWithProviderCode(int event, const Text& withProviderCode) {
    const std::string code = videoEventCode(event);
    if (withProviderCode) (void)countryCode();
    (void)code;
}
