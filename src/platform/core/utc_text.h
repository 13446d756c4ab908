// A moment as UTC text, in the few shapes the game and the cloud write: the one place that turns
// seconds into a UTC date and time, and UTC text back into seconds. Fractions of a second are dropped toward the past, so
// 1.9 is second 1 and -0.5 (half a second before 1970) is 1969-12-31T23:59:59. Day and month
// names are English whatever the process's locale.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class UtcFormat {
    isoBasic,       // ISO 8601 basic, as request signatures want it: "20120501T110000Z"
    iso,            // ISO 8601 extended: "2012-05-01T11:00:00Z"
    isoWithOffset,  // the social network's: "2012-05-01T11:00:00+0000"
    http,           // RFC 1123, as HTTP dates: "Tue, 01 May 2012 11:00:00 GMT"
    day,            // "2012-05-01"
    dayAndMinute,   // "2012-05-01 11:00"
};

// `unixSeconds` is seconds since 1970-01-01 UTC (the platform clock's reference seconds plus
// kReferenceDateUnixSeconds).
std::string utcText(double unixSeconds, UtcFormat format);

// The seconds since 1970 that `text` names, when it is exactly of `format`'s shape (every digit
// there, the English names of days and months in any case, a date that exists, a leap second
// taken as the next second's start); nothing otherwise. utcText's shapes read back whole.
std::optional<double> parseUtcText(std::string_view text, UtcFormat format);

}  // namespace platform
