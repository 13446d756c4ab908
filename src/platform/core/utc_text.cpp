/*
 * Converts between seconds since 1970 and UTC text. Parsing walks a pattern string chosen by
 * format, while writing uses a separate printf shape for each format, so the two must be changed
 * together or the text no longer reads back. The process's locale and time zone play no part:
 * names come from the tables here, and the calendar work is done by gmtime_r and timegm.
 */
#include "platform/core/utc_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

// Sunday comes first because tm_wday, which indexes this table, counts from 0 for Sunday.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Each shape as a pattern: y o d h i s a digit of the year, month, day, hour, minute, second;
// W a weekday's name, N a month's name (three letters); anything else stands for itself.
const char* pattern(UtcFormat format) {
    switch (format) {
    case UtcFormat::isoBasic: return "yyyyooddThhiissZ";
    case UtcFormat::iso: return "yyyy-oo-ddThh:ii:ssZ";
    case UtcFormat::isoWithOffset: return "yyyy-oo-ddThh:ii:ss+0000";
    case UtcFormat::http: return "W, dd N yyyy hh:ii:ss GMT";
    case UtcFormat::day: return "yyyy-oo-dd";
    case UtcFormat::dayAndMinute: return "yyyy-oo-dd hh:ii";
    }
    // Reached only by a value outside the enum. The parser then reads no field, and month 0 fails
    // its range check.
    return "";
}

// The index of `text`'s first three letters among `names`, in any case; -1 when none.
int nameIndex(std::string_view text, const char* const* names, int count) {
    if (text.size() < 3) return -1;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (int i = 0; i < count; ++i)
        if (lower(text[0]) == lower(names[i][0]) && lower(text[1]) == lower(names[i][1]) && lower(text[2]) == lower(names[i][2]))
            return i;
    return -1;
}

}  // namespace

std::optional<double> parseUtcText(std::string_view text, UtcFormat format) {
    // Fields that the format lacks stay 0, so a day alone reads as its midnight.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::size_t at = 0;
    for (const char* p = pattern(format); *p != '\0'; ++p) {
        if (*p == 'W' || *p == 'N') {
            // The position never passes the end of the text, so substr cannot throw; nameIndex
            // refuses fewer than three remaining letters.
            const int found = *p == 'W' ? nameIndex(text.substr(at), kDays, 7) : nameIndex(text.substr(at), kMonths, 12);
            if (found < 0) return std::nullopt;
            if (*p == 'N') month = found + 1;
            at += 3;
            continue;
        }
        if (at >= text.size()) return std::nullopt;
        const char c = text[at++];
        // Digits build a field from the left: "2012" gives 2, 20, 201, then 2012. The pattern
        // fixes how many are read, so no field can overflow.
        int* field = *p == 'y' ? &year : *p == 'o' ? &month : *p == 'd' ? &day : *p == 'h' ? &hour : *p == 'i' ? &minute
                   : *p == 's' ? &second : nullptr;
        if (field == nullptr) {
            if (c != *p) return std::nullopt;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        *field = *field * 10 + (c - '0');
    }
    if (at != text.size()) return std::nullopt;
    static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leapYear = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is checked before it indexes kMonthDays. Without these checks timegm would carry
    // an impossible date over, making 30 February a day in March. Fields are built from digits
    // alone, so none can be negative.
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leapYear) ||
        hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<double>(timegm(&t));
}

std::string utcText(double unixSeconds, UtcFormat format) {
    // The cast alone cuts toward zero and would make -0.5 second 0; floor makes it -1 first.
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
