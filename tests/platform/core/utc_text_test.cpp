// Moments as UTC text: leap days, the turn of 2038, the far future and before 1970.
#include "platform/core/utc_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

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

// Every shape reads back what it writes, to its own precision, whatever the locale; a text with
// any one character changed, left out or added is not a moment.
TEST(UtcText, EveryShapeReadsBackAndNothingElse) {
    const UtcFormat formats[] = {UtcFormat::isoBasic, UtcFormat::iso,  UtcFormat::isoWithOffset,
                                 UtcFormat::http,     UtcFormat::day, UtcFormat::dayAndMinute};
    const double moments[] = {0.0, 951868799.9, 1330559999.0, 2147483648.0, 4107542400.0, 253402300799.0, -14182940.0};
    std::setlocale(LC_ALL, "C.UTF-8");
    int cases = 0;
    for (const UtcFormat format : formats) {
        for (const double moment : moments) {
            const std::string text = utcText(moment, format);
            const auto read = platform::parseUtcText(text, format);
            ASSERT_TRUE(read) << text;
            EXPECT_EQ(utcText(*read, format), text);
            const double precision = format == UtcFormat::day ? 86400 : format == UtcFormat::dayAndMinute ? 60 : 1;
            EXPECT_EQ(*read, std::floor(moment / precision) * precision) << text;
            for (std::size_t at = 0; at < text.size(); ++at) {
                std::string changed = text;
                changed[at] = changed[at] == '/' ? '.' : '/';
                EXPECT_FALSE(platform::parseUtcText(changed, format)) << changed;
                EXPECT_FALSE(platform::parseUtcText(std::string(text).erase(at, 1), format)) << text << " less " << at;
                EXPECT_FALSE(platform::parseUtcText(std::string(text).insert(at, "1"), format)) << text << " with 1 at " << at;
                cases += 3;
            }
            EXPECT_FALSE(platform::parseUtcText(text + " ", format));
        }
    }
    EXPECT_GT(cases, 1000);
    // Names in any case; dates that do not exist are not moments.
    EXPECT_EQ(platform::parseUtcText("wed, 29 FEB 2012 23:59:59 GMT", UtcFormat::http), 1330559999.0);
    for (const char* missing : {"2011-02-29", "2100-02-29", "2012-04-31", "2012-00-10", "2012-13-01", "2012-01-00"})
        EXPECT_FALSE(platform::parseUtcText(missing, UtcFormat::day)) << missing;
    EXPECT_EQ(platform::parseUtcText("2000-02-29", UtcFormat::day), 951782400.0);
}
