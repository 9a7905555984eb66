#pragma once
// The wall clock: what time and date it is "now". Everything that asks for today's date goes
// through Now(), so tests can set any day (month ends, leap days, one second before midnight).

#include <cstdint>
#include <string>

namespace engine {

// A local calendar time. month 1..12, day 1..31.
struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const CivilTime&) const = default;
};

class WallClock {
public:
    virtual ~WallClock() = default;
    // Whole seconds since 1970-01-01 00:00 UTC.
    virtual int64_t UnixSeconds() const = 0;
    // The same instant in the player's local time.
    virtual CivilTime Local() const = 0;
};

// The machine's clock and time zone.
class SystemWallClock final : public WallClock {
public:
    int64_t UnixSeconds() const override;
    CivilTime Local() const override;
};

// A clock that stands still until told otherwise. Local time is UTC shifted by a fixed offset.
class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(CivilTime local = {2024, 1, 1, 12, 0, 0}, int utcOffsetSeconds = 0);
    void Set(CivilTime local);
    void Advance(int64_t seconds) { unix_ += seconds; }
    int64_t UnixSeconds() const override { return unix_; }
    CivilTime Local() const override;

private:
    int64_t unix_ = 0;
    int offset_ = 0;
};

// The clock in use; the system clock unless one was installed.
const WallClock& Now();
// Installs a clock (not owned; it must outlive its use). nullptr goes back to the system clock.
void SetWallClock(const WallClock* clock);

// Calendar arithmetic shared by the clocks and by date-keeping code.
int64_t DaysFromCivil(int year, int month, int day);  // days since 1970-01-01
CivilTime CivilFromUnix(int64_t unixSeconds);         // UTC
int64_t UnixFromCivil(const CivilTime& t);            // t taken as UTC
int DaysInMonth(int year, int month);
// 0 = Sunday .. 6 = Saturday
int DayOfWeek(int year, int month, int day);

}  // namespace engine
