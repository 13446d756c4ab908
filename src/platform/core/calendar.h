// Calendar helpers: local date parts in a named time zone and the UTC timestamp text.
#pragma once
#include <string>

namespace platform {

struct DateParts {
    int year = 2001, month = 1, day = 1;   // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;  // second truncated
    int weekday = 1;                       // 1 Sunday .. 7 Saturday
    int utcOffsetSeconds = 0;              // offset of the zone at that moment
};

// Date parts of `reference` (seconds since 2001-01-01 UTC) in the IANA time zone `zone`
// ("UTC", "Europe/Lisbon", ...); an unknown zone is treated as UTC.
DateParts localDateParts(double reference, const std::string& zone);

// Reference seconds of a local wall time in `zone` (the inverse of localDateParts).
double referenceFromLocal(int year, int month, int day, int hour, int minute, int second,
                          const std::string& zone);

// "yyyy-MM-dd'T'HH:mm:ss'Z'" in UTC, e.g. "2012-05-01T10:00:00Z".
std::string utcTimestamp(double reference);
// "yyyy-MM-dd" in UTC.
std::string utcDay(double reference);
// Parses "yyyy-MM-dd'T'HH:mm:ss'Z'"; false when the text does not match.
bool parseUtcTimestamp(const std::string& text, double& reference);

}  // namespace platform
