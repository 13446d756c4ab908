/*
 * Takes a section of the remote configuration, keeps its two country lists and tells whether the
 * device's country is on a list. setValues() must store the lists before it works out the push
 * country, because that answer is computed from them.
 */
#include "app/PushNotificationManager.h"

#include <algorithm>

#include "Multiplayer/MultiplayerGameState.h"
#include "platform/core/log.h"
#include "platform/device/device_profile.h"

namespace {
// A missing key or a value that is not an array gives nothing rather than an empty list. ["BR", 7,
// "US"] gives BR and US.
std::optional<std::vector<std::string>> listAt(const platform::Json& section, const char* key) {
    auto it = section.find(key);
    if (it == section.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> codes;
    for (const platform::Json& entry : *it)
        if (entry.is_string()) codes.push_back(entry.get<std::string>());
    return codes;
}
}  // namespace

void PushNotificationManager::setValues(const platform::Json& value, const std::string& fromKey) {
    if (!value.is_object()) {
        platform::logf("PushNotificationManager: the section %s is not a dictionary; ignored", fromKey.c_str());
        return;
    }
    // Both lists are replaced each time, so a key absent from the new section clears its old list.
    specificCountryCodesToSendPush = listAt(value, "specific_country_codes_to_send_push");
    countryCodesPushAtStartup = listAt(value, "country_codes_push_at_startup");
    // The player table's writes read it on the cloud's queues: handed over as a value.
    MultiplayerGameState::setCountryCodeForPush(getSpecificCountryCodeForPush());
}

std::optional<std::string> PushNotificationManager::getSpecificCountryCodeForPush() const {
    if (!isInTheRightCountry(specificCountryCodesToSendPush)) return std::nullopt;
    return getCurrentCountryCode();
}

// No list and an empty list both mean no country. Codes are compared exactly, including upper and
// lower case.
bool PushNotificationManager::isInTheRightCountry(const std::optional<std::vector<std::string>>& list) const {
    if (!list || list->empty()) return false;
    if (std::find(list->begin(), list->end(), "all") != list->end()) return true;
    return std::find(list->begin(), list->end(), getCurrentCountryCode()) != list->end();
}

std::string PushNotificationManager::getCurrentCountryCode() const { return platform::DeviceProfile::current().countryCode; }
