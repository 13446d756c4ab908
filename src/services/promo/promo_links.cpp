/*
 * Reads values out of remote documents, and builds and opens store links. The readers answer input
 * of the wrong kind with nothing or with the caller's fallback. The link builders only return
 * text; openLink is where a link is handed to the desktop, limited to the schemes of
 * openableSchemes. openAppStoreOnApp joins both steps for a store item id.
 */
#include "services/promo/promo_links.h"

#include <cctype>

#include "base/Utils.h"
#include "base/ZulSecureUDID.h"
#include "platform/core/calendar.h"
#include "platform/core/log.h"
#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "platform/services/url_opener.h"
#include "services/remote_config/file_server.h"
#include "services/remote_config/json_values.h"

namespace promo {

namespace {

// Reads 1 to `most` digits at `at`; false when there is none.
bool digits(const std::string& text, size_t& at, size_t fewest, size_t most, int& out) {
    size_t n = 0;
    out = 0;
    // Stops after `most` digits, which also keeps `out` far from overflow; a surplus digit is left
    // for the next check to reject. The cast is needed because isdigit is undefined for negative
    // char values. `at` moves on even when the answer is false, so a caller has to give up then.
    while (at < text.size() && n < most && std::isdigit(static_cast<unsigned char>(text[at]))) {
        out = out * 10 + (text[at] - '0');
        ++at;
        ++n;
    }
    return n >= fewest;
}

bool literal(const std::string& text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// A store item id as it may stand in a link: letters and digits as they are, anything else
// percent-encoded.
std::string itemId(const std::string& appId) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep c >> 4 within 0 to 15, a valid index into kHex. "a/b" becomes "a%2Fb",
    // so an id cannot add a path or query part of its own to the link.
    for (unsigned char c : appId) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string storeWebHost() { return remote_config::secureServerURL(platform::Settings::shared().string("storeWebHost")); }

}  // namespace

std::optional<double> dateFromString(const std::string& text, bool useLocalTimezone) {
    size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The order of the tests is the format itself, as each moves `at` past what it read. "2026/1/5
    // 9:05:00" passes, since all but the year may have one digit; "26/1/5 9:05:00" fails on the
    // year, and trailing text fails the final length test.
    if (!digits(text, at, 4, 4, year) || !literal(text, at, '/') || !digits(text, at, 1, 2, month) ||
        !literal(text, at, '/') || !digits(text, at, 1, 2, day) || !literal(text, at, ' ') ||
        !digits(text, at, 1, 2, hour) || !literal(text, at, ':') || !digits(text, at, 1, 2, minute) ||
        !literal(text, at, ':') || !digits(text, at, 1, 2, second) || at != text.size())
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::string zone = useLocalTimezone ? platform::DeviceProfile::current().timeZone : "UTC";
    const double reference = platform::referenceFromLocal(year, month, day, hour, minute, second, zone);
    // A day the month does not have (the 31st of April) comes back as another day.
    const platform::DateParts parts = platform::localDateParts(reference, zone);
    // Comparing the parts in the same zone exposes such a shift: 2026/04/31 comes back as 1 May,
    // so the text is refused.
    if (parts.day != day || parts.month != month) return std::nullopt;
    return reference;
}

bool truthOf(const platform::Json* value, bool fallback) {
    if (value == nullptr) return fallback;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    // A text never yields the fallback; whatever it says is decided by boolValueOfText. A JSON
    // null, unlike a text, does reach the fallback below.
    if (value->is_string()) return remote_config::boolValueOfText(value->get<std::string>());
    return fallback;
}

std::optional<std::string> textOf(const platform::Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    // An empty text is a value and is returned as such; only a missing or non-text member gives
    // nothing.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::vector<std::string>> textsOf(const platform::Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    // The list [1, "PT"] gives just "PT". A list without any text gives an empty vector, not
    // nothing, and isInCountryList reads an empty list as everywhere.
    for (const auto& entry : *it)
        if (entry.is_string()) texts.push_back(entry.get<std::string>());
    return texts;
}

std::string getCurrentCountryCode() { return platform::DeviceProfile::current().countryCode; }

bool isInCountryList(const std::vector<std::string>& countries) {
    if (countries.empty()) return true;
    const std::string here = getCurrentCountryCode();
    for (const std::string& code : countries)
        if (code == here) return true;
    return false;
}

std::string linkWithIdentifiers(const std::string& link) {
    std::string url = link;
    // No advertising identifier on a desktop: the link goes without "&adid=".
    const std::string uid = ZulSecureUDID::identifier();
    if (!uid.empty()) url += "&uid=" + uid;
    return url;
}

std::vector<std::string> openableSchemes() {
    // Reads the same setting, with the same default, as rateItLink; the two must agree or openLink
    // would refuse the links built there.
    return {"http", "https", platform::Settings::shared().string("storeLinkScheme", "itms-apps")};
}

bool openLink(const std::string& link) {
    // An empty link is turned away before the opener and without a log line.
    if (link.empty()) return false;
    const bool opened = platform::UrlOpener::open(link, openableSchemes());
    if (!opened) platform::logLine("promotions: a link was not opened (only http, https and store links are)");
    return opened;
}

std::string productPageLink(const std::string& appId) { return storeWebHost() + "/app/id" + itemId(appId) + "?mt=8"; }

std::string rateItLink(const std::string& appId) {
    if (!Utils::isUsingSystemPreiOS7()) {
        std::string host = storeWebHost();
        if (const size_t scheme = host.find("://"); scheme != std::string::npos) host = host.substr(scheme + 3);
        return platform::Settings::shared().string("storeLinkScheme", "itms-apps") + "://" + host + "/app/id" +
               itemId(appId) + "?mt=8";
    }
    return storeWebHost() + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" +
           itemId(appId) + "&mt=8";
}

bool openAppStoreOnApp(const std::string& appId) {
    return openLink(Utils::isUsingSystemPreiOS6() ? rateItLink(appId) : productPageLink(appId));
}

}  // namespace promo
