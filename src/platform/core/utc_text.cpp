#include "platform/core/utc_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {

std::string utcText(double unixSeconds, UtcFormat format) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(std::floor(unixSeconds));
    std::tm t{};
    gmtime_r(&seconds, &t);
    const int year = t.tm_year + 1900, month = t.tm_mon + 1;
    char text[96] = "";
    switch (format) {
    case UtcFormat::isoBasic:
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", year, month, t.tm_mday, t.tm_hour, t.tm_min,
                      t.tm_sec);
        break;
    case UtcFormat::iso:
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, t.tm_mday, t.tm_hour, t.tm_min,
                      t.tm_sec);
        break;
    case UtcFormat::isoWithOffset:
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d+0000", year, month, t.tm_mday, t.tm_hour,
                      t.tm_min, t.tm_sec);
        break;
    case UtcFormat::http:
        std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday], t.tm_mday,
                      kMonths[t.tm_mon], year, t.tm_hour, t.tm_min, t.tm_sec);
        break;
    case UtcFormat::day:
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, t.tm_mday);
        break;
    case UtcFormat::dayAndMinute:
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, t.tm_mday, t.tm_hour, t.tm_min);
        break;
    }
    return text;
}

}  // namespace platform
