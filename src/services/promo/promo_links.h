// What the promotion prompts share: the date texts of the remote sections, the country test,
// the truth a remote value reads as, and the promotion links with the player's identifiers
// appended, opened on the desktop.
// Main thread. Depends on: platform core (calendar), device (profile, settings), services
// (link opener), the shell's device identifier.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/data/json.h"

namespace promo {

// "yyyy/MM/dd HH:mm:ss" (e.g. "2026/12/24 10:00:00") as reference seconds, read in the device's
// time zone when `useLocalTimezone`, else in GMT. Nothing when the text is not such a date.
std::optional<double> dateFromString(const std::string& text, bool useLocalTimezone);

// A remote truth value: a truth as it is, a number other than 0, a text such as "yes" or
// "1"; `fallback` for anything else (and for none).
bool truthOf(const platform::Json* value, bool fallback);
// The text of a member, or nothing when it is missing or not a text.
std::optional<std::string> textOf(const platform::Json& object, const char* key);
// The texts of a list member; nothing when it is missing or not a list (entries that are not
// texts are skipped).
std::optional<std::vector<std::string>> textsOf(const platform::Json& object, const char* key);

// The device's country code ("PT").
std::string getCurrentCountryCode();
// An empty list: everywhere; else only where the device's country code is listed.
bool isInCountryList(const std::vector<std::string>& countries);

// The link with the player's identifiers appended: "&adid=" with the advertising identifier
// when the platform gives one (a desktop has none), then "&uid=" with the device identifier,
// the public one that guest ids are made of.
std::string linkWithIdentifiers(const std::string& link);

// The schemes a promotion or store link may have: http, https and the store's.
std::vector<std::string> openableSchemes();
// Opens a promotion or store link in the desktop's opener; links of other schemes are refused
// with a log line. True when the opener was started.
bool openLink(const std::string& link);

// The store's page of a promoted game (store item id `appId`), where the phone showed its
// product screen: the store's web host, "/app/id" + id, "?mt=8".
std::string productPageLink(const std::string& appId);
// The store link of systems without the product screen: from system 7 on the store's own
// scheme ("app/id" + id, "mt=8"), before it the review page.
std::string rateItLink(const std::string& appId);
// Opens the promoted game's page: the product page from system 6 on, else rateItLink.
bool openAppStoreOnApp(const std::string& appId);

}  // namespace promo
