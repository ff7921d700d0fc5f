// The clock seam: the current time and its local calendar form. Guide keys,
// expiry dates, statistics headers and the advertisement schedule all read
// time through it, so that tests can stand the clock anywhere, in a fixed
// time zone.
#pragma once

#include <atomic>
#include <cstdint>

namespace kavrel {

// A broken-down calendar time; months and days count from 1.
struct CalendarTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Whole seconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t Now() const = 0;

  // The local calendar time of `seconds` (same epoch). False when the
  // platform cannot represent it: before 1970, or after the year 3000 (the
  // Windows runtime's limit, kept on every platform).
  virtual bool LocalTime(std::int64_t seconds, CalendarTime& local) const = 0;
};

// The machine's clock and time zone. Safe on any thread; never destroyed.
Clock& SystemClock();

// A clock for tests: it stands where it is set, and its local time is UTC
// plus a fixed offset. Safe on any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t now = 0, std::int64_t utcOffsetSeconds = 0)
      : now_(now), utcOffset_(utcOffsetSeconds) {}

  void Set(std::int64_t now) { now_ = now; }
  void Advance(std::int64_t seconds) { now_ += seconds; }

  std::int64_t Now() const override { return now_; }
  bool LocalTime(std::int64_t seconds, CalendarTime& local) const override;

 private:
  std::atomic<std::int64_t> now_;
  const std::int64_t utcOffset_;
};

// The UTC calendar time of `seconds` (proleptic Gregorian calendar).
CalendarTime UtcCalendarTime(std::int64_t seconds);

// Seconds since 1970 of a UTC calendar time.
std::int64_t UtcSecondsOf(int year, int month, int day, int hour, int minute, int second);

// The date `days` (0 or more) after year-month-day: February has 29 days in
// years divisible by 4 and not by 100, or by 400; the year advances after
// December. A month outside 1..12 is left as it is.
void AddDays(int& year, int& month, int& day, int days);

}  // namespace kavrel
