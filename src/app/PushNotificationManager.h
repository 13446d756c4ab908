// PushNotificationManager: the handler of the remote configuration's "PushNotifications"
// section. It keeps the section's country lists: the countries whose players file their push
// token under their country ("specific_country_codes_to_send_push") and those asked for push
// permission at start-up ("country_codes_push_at_startup"); "all" stands for every country.
// Each section it takes also sets the country code the player table's writes file the token
// under (MultiplayerGameState), which the cloud's queues read.
// Main thread only.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "services/remote_config/XRBaseRemoteConfigProtocol.h"

class PushNotificationManager : public XRBaseRemoteConfigProtocol {
public:
    // The section (any other value is ignored, the lists in force stay). An entry of a list
    // that is not text is skipped.
    void setValues(const platform::Json& value, const std::string& fromKey) override;

    // The device's country when the specific list names it (or "all"), else nothing.
    std::optional<std::string> getSpecificCountryCodeForPush() const;
    bool isInTheRightCountry(const std::optional<std::vector<std::string>>& list) const;
    // The country of the current locale: two letters.
    std::string getCurrentCountryCode() const;

    std::optional<std::vector<std::string>> specificCountryCodesToSendPush;
    std::optional<std::vector<std::string>> countryCodesPushAtStartup;
};
