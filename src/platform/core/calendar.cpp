/*
 * Converts between reference time, which is Unix time less kReferenceDateUnixSeconds, and either
 * local date parts or UTC text. Local conversions open an ICU calendar for the one call and close
 * it on return, so no state is shared between calls. The UTC text functions only shift the origin
 * and leave the format to utc_text.h.
 */
#include "platform/core/calendar.h"

#include <unicode/ucal.h>

#include <cmath>
#include <ctime>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/utc_text.h"

namespace platform {

namespace {

// An ICU Gregorian calendar in `zone`; UTC for an unknown zone. ICU's calendars carry their own
// zone, so nothing process-wide (the TZ variable) changes while one is used.
struct ZoneCalendar {
    // Owned, and closed by the destructor. Null when ICU could not open it, which users check
    // before setting a time.
    UCalendar* cal = nullptr;
    explicit ZoneCalendar(const std::string& zone) {
        UErrorCode status = U_ZERO_ERROR;
        // Widening char by char is right only for ASCII, which knownZone has checked by then.
        std::u16string id = knownZone(zone) ? std::u16string(zone.begin(), zone.end()) : u"UTC";
        cal = ucal_open(reinterpret_cast<const UChar*>(id.c_str()), static_cast<int32_t>(id.size()), "en_US_POSIX",
                        UCAL_GREGORIAN, &status);
        if (U_FAILURE(status)) cal = nullptr;
    }
    ~ZoneCalendar() {
        if (cal) ucal_close(cal);
    }
    int get(UCalendarDateFields field) const {
        UErrorCode status = U_ZERO_ERROR;
        return cal ? ucal_get(cal, field, &status) : 0;
    }

    // Zone names are plain ASCII ("Europe/Lisbon"); ICU must know the name as a zone of its own.
    static bool knownZone(const std::string& zone) {
        if (zone.empty() || zone.size() > 64) return false;
        for (char c : zone)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
        std::u16string id(zone.begin(), zone.end());
        UChar canonical[128];
        UBool isSystem = false;
        UErrorCode status = U_ZERO_ERROR;
        ucal_getCanonicalTimeZoneID(reinterpret_cast<const UChar*>(id.c_str()), static_cast<int32_t>(id.size()),
                                    canonical, 128, &isSystem, &status);
        // ICU also accepts custom offsets such as "GMT+5", but does not count them as system
        // zones, so they fall back to UTC here.
        return U_SUCCESS(status) && isSystem;
    }
};

// Rounds down and not towards zero: half a second before 1970 is -0.5 and belongs to second -1,
// where a plain cast would give 0.
time_t toUnix(double reference) { return static_cast<time_t>(std::floor(reference + kReferenceDateUnixSeconds)); }

}  // namespace

DateParts localDateParts(double reference, const std::string& zone) {
    ZoneCalendar c(zone);
    DateParts p;
    if (!c.cal) return p;
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(c.cal, static_cast<UDate>(toUnix(reference)) * 1000.0, &status);
    // The extended year runs on through zero without an era, unlike UCAL_YEAR.
    p.year = c.get(UCAL_EXTENDED_YEAR);
    // ICU counts months from 0, so January is 0 there and 1 in ours.
    p.month = c.get(UCAL_MONTH) + 1;
    p.day = c.get(UCAL_DATE);
    p.hour = c.get(UCAL_HOUR_OF_DAY);
    p.minute = c.get(UCAL_MINUTE);
    p.second = c.get(UCAL_SECOND);
    p.weekday = c.get(UCAL_DAY_OF_WEEK);  // 1 Sunday .. 7 Saturday, as ours
    // Both offsets are in milliseconds. Berlin in summer has 3600000 + 3600000, which gives 7200
    // seconds.
    p.utcOffsetSeconds = (c.get(UCAL_ZONE_OFFSET) + c.get(UCAL_DST_OFFSET)) / 1000;
    return p;
}

double referenceFromLocal(int year, int month, int day, int hour, int minute, int second, const std::string& zone) {
    ZoneCalendar c(zone);
    if (!c.cal) return 0.0;
    UErrorCode status = U_ZERO_ERROR;
    // A new calendar holds the current time, and ucal_setDateTime leaves its milliseconds alone;
    // without clearing, they would end up in the result.
    ucal_clear(c.cal);
    // The calendar is lenient by default, so 32 January is taken as 1 February.
    ucal_setDateTime(c.cal, year, month - 1, day, hour, minute, second, &status);
    const UDate millis = ucal_getMillis(c.cal, &status);
    if (U_FAILURE(status)) return 0.0;
    return millis / 1000.0 - kReferenceDateUnixSeconds;
}

std::string utcTimestamp(double reference) { return utcText(reference + kReferenceDateUnixSeconds, UtcFormat::iso); }

std::string utcDay(double reference) { return utcText(reference + kReferenceDateUnixSeconds, UtcFormat::day); }

bool parseUtcTimestamp(const std::string& text, double& reference) {
    const auto unixSeconds = parseUtcText(text, UtcFormat::iso);
    // On failure `reference` keeps the value the caller gave it.
    if (!unixSeconds) return false;
    reference = *unixSeconds - kReferenceDateUnixSeconds;
    return true;
}

}  // namespace platform
