// The records the analytics client uploads to the maker's analytics server: one JSON object a
// line, each ending with "\n", fields in the order the server reads them. Every record is
// written by the JSON writer, so every text is escaped (quotes, backslashes, control
// characters) whatever its source.
//
//   batch header   {"seq","pa","dt":"h","u","attrs":{...},"ids":{...}}
//   session open   {"dt":"s","u","ct","nth"[,"dd"],"sl"}
//   session close  {"dt":"c","su","u","ss","cta","ct"[,"ctl"],"fl":[...]}
//   event          {"dt":"e","u","au","su","n"[,"sv"],"v","ct"[,"attrs":{...}]}
//   flow           {"dt":"f","u","ss","nw":[...],"od":[...]}
//   opt-in change  {"dt":"o","u","out","ct"}
// Times are whole seconds since 1970. No state: plain functions of their arguments.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/json.h"

namespace zul_analytics {

// The client's version as the records and the upload request name it.
inline constexpr const char* kClientVersion = "iOS_2.1.16";

// The device and application attributes of every batch header ("attrs").
struct DeviceAttributes {
    std::string installId;                // "iu"
    std::string appKey;                   // "au"
    std::string appVersion;               // "av"
    std::optional<std::string> adid;      // "adid", when the platform offers one
    std::string model;                    // "dp"
    std::string osVersion;                // "dov"
    std::string machine;                  // "dmo"
    std::int64_t freeMemory = 2147483647;  // "dmem"
    std::string language;                 // "dll"
    std::string country;                  // "dlc"
    std::string countryCode;              // "dc"
    std::int64_t timeZoneOffset = 0;      // "tz", seconds east of GMT
    std::string wmac;                     // "wmac"
};

// One entry of a session's flow: an event ("e") or a screen ("s") and its name.
struct FlowEntry {
    char kind = 'e';
    std::string name;
    bool operator==(const FlowEntry&) const = default;
};

using Identifiers = std::vector<std::pair<std::string, std::string>>;

std::string headerRecord(std::int64_t seq, std::int64_t storeCreated, const std::string& uuid,
                         const DeviceAttributes& attributes, const Identifiers& identifiers);
std::string sessionOpenRecord(const std::string& uuid, std::int64_t start, std::int64_t number,
                              const std::string& dailyAccess, const std::string& sinceLast);
std::string sessionCloseRecord(const std::string& session, const std::string& uuid, std::int64_t start,
                               std::int64_t activeSeconds, std::int64_t now, const std::vector<std::string>& screens);
// `attributes`: an object whose values are written as texts (numbers in decimal), or null.
std::string eventRecord(const std::string& uuid, const std::string& appKey, const std::string& session,
                        const std::string& name, const std::optional<std::string>& sumBefore,
                        const std::string& value, std::int64_t now, const platform::Json& attributes);
std::string flowRecord(const std::string& uuid, std::int64_t start, const std::vector<FlowEntry>& fresh,
                       const std::vector<FlowEntry>& older);
std::string optInRecord(const std::string& uuid, bool optedOut, std::int64_t now);

// A value's text form in an "attrs" object: texts as they are, whole numbers without a
// fraction, other numbers in their shortest decimal form, truths as 1 or 0.
std::string attributeText(const platform::Json& value);
// "%.02f" of `value`.
std::string moneyText(double value);

}  // namespace zul_analytics
