#include "platform/core/calendar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/core/clock.h"

namespace platform {

namespace {

std::mutex& zoneMutex() {
    static auto* m = new std::mutex();
    return *m;
}

bool knownZone(const std::string& zone) {
    if (zone.empty() || zone == "UTC" || zone == "GMT") return false;
    if (zone.find("..") != std::string::npos || zone.front() == '/') return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path("/usr/share/zoneinfo") / zone, ec);
}

// Runs `f` with the process time zone set to `zone`, restoring it afterwards.
template <typename F>
auto withZone(const std::string& zone, F f) {
    std::lock_guard lock(zoneMutex());
    const char* old = std::getenv("TZ");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", knownZone(zone) ? zone.c_str() : "UTC", 1);
    tzset();
    auto result = f();
    if (saved) setenv("TZ", saved->c_str(), 1); else unsetenv("TZ");
    tzset();
    return result;
}

time_t toUnix(double reference) { return static_cast<time_t>(std::floor(reference + kReferenceDateUnixSeconds)); }

}  // namespace

DateParts localDateParts(double reference, const std::string& zone) {
    time_t t = toUnix(reference);
    return withZone(zone, [t] {
        std::tm tm{};
        localtime_r(&t, &tm);
        DateParts p;
        p.year = tm.tm_year + 1900;
        p.month = tm.tm_mon + 1;
        p.day = tm.tm_mday;
        p.hour = tm.tm_hour;
        p.minute = tm.tm_min;
        p.second = tm.tm_sec;
        p.weekday = tm.tm_wday + 1;
        p.utcOffsetSeconds = static_cast<int>(tm.tm_gmtoff);
        return p;
    });
}

double referenceFromLocal(int year, int month, int day, int hour, int minute, int second, const std::string& zone) {
    return withZone(zone, [=] {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        return static_cast<double>(mktime(&tm)) - kReferenceDateUnixSeconds;
    });
}

std::string utcTimestamp(double reference) {
    time_t t = toUnix(reference);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string utcDay(double reference) {
    time_t t = toUnix(reference);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

bool parseUtcTimestamp(const std::string& text, double& reference) {
    int y, mo, d, h, mi, s;
    char z = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z, &used) != 7 || z != 'Z' ||
        static_cast<size_t>(used) != text.size())
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    reference = static_cast<double>(timegm(&tm)) - kReferenceDateUnixSeconds;
    return true;
}

}  // namespace platform
