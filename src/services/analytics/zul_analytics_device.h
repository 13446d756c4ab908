// What the analytics client tells the server about the device and the application in every
// batch header: versions, model, machine, free memory, language and country names, time zone,
// and a digest of the hardware address. Read from the device profile and the host.
#pragma once
#include <string>

#include "services/analytics/zul_analytics_records.h"

namespace zul_analytics {

DeviceAttributes currentDeviceAttributes(const std::string& installId, const std::string& appKey);

// "av": the short version, or "short (build)" when the build is set and differs.
std::string applicationVersionText(const std::string& shortVersion, const std::string& buildVersion);
// "wmac": SHA-1, in lower-case hex, of the first real hardware address of the host's network
// interfaces written as lower-case hex pairs joined by ":" (the empty text when there is none).
std::string hardwareAddressDigest();
// English names of a language code ("pt" gives "Portuguese") and of a country code ("BR" gives
// "Brazil"); the code itself when the name is not known.
std::string languageDisplayName(const std::string& code);
std::string countryDisplayName(const std::string& code);
// The user's first preferred language code, from LANGUAGE, LC_ALL, LC_MESSAGES or LANG; "en".
std::string preferredLanguageCode();

}  // namespace zul_analytics
