/*
 * Converts between calendar dates and second counts in whole numbers, and holds the one clock that
 * Now() hands out. Both conversions start the year on 1 March, so the leap day comes last, and
 * work in 400-year eras of 146097 days. The manual clock stores only UTC seconds and gets its
 * local time through these conversions, while the system clock asks the C library.
 */
#include "engine/wall_clock.h"

#include <ctime>

namespace engine {
namespace {

const SystemWallClock kSystemClock;
const WallClock* gClock = &kSystemClock;

}  // namespace

// Howard Hinnant's days-from-civil algorithm: exact for the proleptic Gregorian calendar.
int64_t DaysFromCivil(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too: -1 gives era -1 and year 399 within it.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (month + 9) % 12;
    // The fraction yields the days before each month counted from March: 31 for April, 61 for May.
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day 0 from 0000-03-01 to 1970-01-01, for which era 4 and doe 135080 add up to
    // exactly that number.
    return era * 146097 + doe - 719468;
}

CivilTime CivilFromUnix(int64_t unixSeconds) {
    // Rounds down, so -1 gives day -1 and second 86399, which is 23:59:59 on 1969-12-31.
    int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
    int64_t secs = unixSeconds - days * 86400;
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing; otherwise the era's last day, 146096, would land in
    // year 400 instead of 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

int64_t UnixFromCivil(const CivilTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index in range; a bad month has 0 days.
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

int DayOfWeek(int year, int month, int day) {
    const int64_t d = DaysFromCivil(year, month, day);
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((d % 7) + 7 + 4) % 7);
}

int64_t SystemWallClock::UnixSeconds() const { return static_cast<int64_t>(std::time(nullptr)); }

CivilTime SystemWallClock::Local() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

ManualWallClock::ManualWallClock(CivilTime local, int utcOffsetSeconds)
    : offset_(utcOffsetSeconds) {
    Set(local);
}

// Undoes the shift that Local() adds: noon at offset 3600 is stored as 11:00 UTC.
void ManualWallClock::Set(CivilTime local) { unix_ = UnixFromCivil(local) - offset_; }

CivilTime ManualWallClock::Local() const { return CivilFromUnix(unix_ + offset_); }

const WallClock& Now() { return *gClock; }

void SetWallClock(const WallClock* clock) { gClock = clock ? clock : &kSystemClock; }

}  // namespace engine
