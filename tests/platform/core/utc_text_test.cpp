// Moments as UTC text: leap days, the turn of 2038, the far future and before 1970.
#include "platform/core/utc_text.h"

#include <gtest/gtest.h>

using platform::UtcFormat;
using platform::utcText;

TEST(UtcText, InstantsAcrossTheCalendar) {
    struct Case {
        double unixSeconds;
        const char* basic;
        const char* http;
    };
    const Case cases[] = {
        {0.0, "19700101T000000Z", "Thu, 01 Jan 1970 00:00:00 GMT"},
        {951868799.9, "20000229T235959Z", "Tue, 29 Feb 2000 23:59:59 GMT"},  // a leap day of a 400th year
        {951868800.0, "20000301T000000Z", "Wed, 01 Mar 2000 00:00:00 GMT"},
        {1330559999.0, "20120229T235959Z", "Wed, 29 Feb 2012 23:59:59 GMT"},
        {2147483647.0, "20380119T031407Z", "Tue, 19 Jan 2038 03:14:07 GMT"},  // the last second of 32-bit time
        {2147483648.0, "20380119T031408Z", "Tue, 19 Jan 2038 03:14:08 GMT"},
        {4107542399.0, "21000228T235959Z", "Sun, 28 Feb 2100 23:59:59 GMT"},  // 2100 has no leap day
        {4107542400.0, "21000301T000000Z", "Mon, 01 Mar 2100 00:00:00 GMT"},
        {253402300799.0, "99991231T235959Z", "Fri, 31 Dec 9999 23:59:59 GMT"},
        {-0.5, "19691231T235959Z", "Wed, 31 Dec 1969 23:59:59 GMT"},  // fractions go toward the past
        {-14182940.0, "19690720T201740Z", "Sun, 20 Jul 1969 20:17:40 GMT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utcText(c.unixSeconds, UtcFormat::isoBasic), c.basic) << c.unixSeconds;
        EXPECT_EQ(utcText(c.unixSeconds, UtcFormat::http), c.http) << c.unixSeconds;
    }
}

TEST(UtcText, EveryShapeOfOneMoment) {
    const double leapDayEvening = 1330559999.7;  // 2012-02-29T23:59:59.7Z
    EXPECT_EQ(utcText(leapDayEvening, UtcFormat::isoBasic), "20120229T235959Z");
    EXPECT_EQ(utcText(leapDayEvening, UtcFormat::iso), "2012-02-29T23:59:59Z");
    EXPECT_EQ(utcText(leapDayEvening, UtcFormat::isoWithOffset), "2012-02-29T23:59:59+0000");
    EXPECT_EQ(utcText(leapDayEvening, UtcFormat::http), "Wed, 29 Feb 2012 23:59:59 GMT");
    EXPECT_EQ(utcText(leapDayEvening, UtcFormat::day), "2012-02-29");
    EXPECT_EQ(utcText(leapDayEvening, UtcFormat::dayAndMinute), "2012-02-29 23:59");
}
