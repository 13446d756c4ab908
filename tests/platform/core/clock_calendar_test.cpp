// Clocks and calendar helpers.
#include <gtest/gtest.h>

#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace platform;

TEST(Clock, SystemClockReadsReferenceSecondsAndNeverGoesBack) {
    SystemClock clock;
    double a = clock.now();
    // 2020-01-01 is 599616000 s after the reference date; the machine is later than that.
    EXPECT_GT(a, 599616000.0);
    double b = clock.now();
    // Two readings this close may be equal, so only going back is a failure.
    EXPECT_GE(b, a);
}

TEST(Clock, SharedClockCanBeReplacedAndRestored) {
    ManualClock manual(42.0);
    // The shared clock is this very object, not a copy, which is why the advance below shows
    // through it. It is a local, so it must be unset before the test ends.
    Clock::setShared(&manual);
    EXPECT_EQ(Clock::shared().now(), 42.0);
    manual.advance(0.5);
    EXPECT_EQ(Clock::shared().now(), 42.5);
    Clock::setShared(nullptr);
    // With nullptr the real clock is back, far above the 42.5 the manual one stood at.
    EXPECT_GT(Clock::shared().now(), 1000.0);
}

TEST(Calendar, UtcTimestampTextAndParse) {
    struct Case { double reference; const char* text; const char* day; };
    const Case cases[] = {
        {0.0, "2001-01-01T00:00:00Z", "2001-01-01"},
        {357562800.0 + 0.9, "2012-05-01T11:00:00Z", "2012-05-01"},  // fractions are dropped
        {-978307200.0, "1970-01-01T00:00:00Z", "1970-01-01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utcTimestamp(c.reference), c.text);
        EXPECT_EQ(utcDay(c.reference), c.day);
        // Starts at 1, a value no case expects, so a parse that reports success without storing a
        // result fails even for reference 0.0.
        double parsed = 1;
        ASSERT_TRUE(parseUtcTimestamp(c.text, parsed));
        // The text holds whole seconds, so 357562800.9 comes back as 357562800.
        EXPECT_DOUBLE_EQ(parsed, std::floor(c.reference));
    }
    // The whole text must fit the format: an absent time or Z, month 13 and trailing characters
    // are each refused.
    double ignored;
    for (const char* bad : {"", "2012-05-01", "2012-05-01T11:00:00", "2012-13-01T11:00:00Z", "2012-05-01T11:00:00Zjunk"})
        EXPECT_FALSE(parseUtcTimestamp(bad, ignored)) << bad;
}

TEST(Calendar, LocalDatePartsFollowTheZone) {
    // Weekdays count from Sunday as 1, so Tuesday is 3; offsets are seconds east of UTC. Lisbon's
    // 3600 moves 23:30 to 00:30 the next day, so day and weekday change too.
    struct Case { double reference; const char* zone; int year, month, day, hour, minute, weekday, offset; };
    const Case cases[] = {
        // 2012-05-01T23:30:00Z, a Tuesday
        {357607800.0, "UTC", 2012, 5, 1, 23, 30, 3, 0},
        {357607800.0, "Europe/Lisbon", 2012, 5, 2, 0, 30, 4, 3600},        // summer time
        {357607800.0, "America/Sao_Paulo", 2012, 5, 1, 20, 30, 3, -10800},
        {357607800.0, "No/Such_Zone", 2012, 5, 1, 23, 30, 3, 0},          // unknown reads as UTC
        // 2012-01-15T12:00:00Z, a Sunday
        {348321600.0, "Asia/Tokyo", 2012, 1, 15, 21, 0, 1, 32400},
    };
    for (const auto& c : cases) {
        DateParts p = localDateParts(c.reference, c.zone);
        EXPECT_EQ(p.year, c.year) << c.zone;
        EXPECT_EQ(p.month, c.month) << c.zone;
        EXPECT_EQ(p.day, c.day) << c.zone;
        EXPECT_EQ(p.hour, c.hour) << c.zone;
        EXPECT_EQ(p.minute, c.minute) << c.zone;
        EXPECT_EQ(p.weekday, c.weekday) << c.zone;
        EXPECT_EQ(p.utcOffsetSeconds, c.offset) << c.zone;
        // Converting the parts back must give the starting instant; this is also the only check on
        // the seconds part.
        EXPECT_DOUBLE_EQ(referenceFromLocal(p.year, p.month, p.day, p.hour, p.minute, p.second, c.zone), c.reference) << c.zone;
    }
}

TEST(Random, SeededSourcesRepeatAndStayInRange) {
    Random a(1234), b(1234), other(1235);
    std::set<uint32_t> picks;
    double lowest = 1.0, highest = 0.0;
    int sameAsOther = 0;
    for (int i = 0; i < 200; ++i) {
        uint32_t x = a.uniform(10);
        EXPECT_EQ(x, b.uniform(10));
        EXPECT_LT(x, 10u);
        if (x == other.uniform(10)) ++sameAsOther;
        picks.insert(x);
        double u = a.unit();
        EXPECT_EQ(u, b.unit());
        // The value is dropped on purpose: this draw keeps the third source in step with the
        // first, so both stand at the same place in their sequences when compared.
        other.unit();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
    }
    // The draws spread over the whole range, and another seed gives another sequence.
    EXPECT_EQ(picks.size(), 10u);
    // The chance that 200 even draws all miss the lowest tenth is 0.9 to the power 200, under one
    // in a billion.
    EXPECT_LT(lowest, 0.1);
    EXPECT_GT(highest, 0.9);
    // Unrelated sequences agree on about one draw in ten, some 20 of 200, while identical ones
    // would agree on all 200.
    EXPECT_LT(sameAsOther, 60);
    // An empty range yields 0.
    EXPECT_EQ(a.uniform(0), 0u);
    a.reseed(1234);
    // Reseeding starts the sequence over, however many draws came before.
    EXPECT_EQ(a.next32(), Random(1234).next32());
}
