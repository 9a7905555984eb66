/*
 * Checks calendar arithmetic at leap days, year ends and dates before 1970, and a hand-driven
 * clock that keeps a UTC offset.
 */
#include "engine/wall_clock.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(WallClock, CivilRoundTripAcrossCalendarEdges) {
    const CivilTime cases[] = {
        {1970, 1, 1, 0, 0, 0}, {2024, 2, 29, 23, 59, 59}, {2023, 12, 31, 23, 59, 59},
        {2000, 3, 1, 0, 0, 0}, {1969, 12, 31, 12, 0, 0},  {2100, 2, 28, 6, 30, 0},
    };
    for (const CivilTime& t : cases) {
        EXPECT_EQ(CivilFromUnix(UnixFromCivil(t)), t) << t.year << "-" << t.month << "-" << t.day;
    }
    EXPECT_EQ(UnixFromCivil({2024, 1, 1, 0, 0, 0}), 1704067200);
}

TEST(WallClock, MonthLengthsAndWeekdays) {
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    // A century year is a leap year only when 400 divides it: 1900 is not, 2000 is.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DayOfWeek(2024, 7, 1), 1);  // a Monday
    EXPECT_EQ(DayOfWeek(1970, 1, 1), 4);  // a Thursday
}

TEST(WallClock, ManualClockCrossesMidnightWithOffset) {
    ManualWallClock clock({2024, 2, 28, 23, 59, 59}, 3600);
    SetWallClock(&clock);
    clock.Advance(1);
    EXPECT_EQ(Now().Local(), (CivilTime{2024, 2, 29, 0, 0, 0}));
    // Local midnight on the 29th less the 3600-second offset is 23:00 on the 28th.
    EXPECT_EQ(Now().UnixSeconds(), UnixFromCivil({2024, 2, 28, 23, 0, 0}));
    // The clock is a local object, so it must be unregistered before the test returns.
    SetWallClock(nullptr);
}

}  // namespace
}  // namespace engine
