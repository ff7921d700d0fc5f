// The clock of the service client's dated work: the programme guide's day
// requests and time keys, and the expiry dates of the account's channels.
// Behind an interface so that tests can stand the clock anywhere, in a
// fixed time zone.
#pragma once

#include <atomic>
#include <cstdint>

namespace kavrel {

// A local calendar time; months and days count from 1.
struct LocalDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class ServiceClock {
 public:
  virtual ~ServiceClock() = default;
  // Whole seconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t Now() const = 0;
  // The local calendar time of `seconds`; false when the platform cannot
  // represent it.
  virtual bool LocalTime(std::int64_t seconds, LocalDateTime& local) const = 0;
};

// The machine's clock and time zone. Safe on any thread; never destroyed.
ServiceClock& SystemServiceClock();

// Stands where it is set; local time is UTC plus a fixed offset. Times
// before 1970 do not convert, as on the platforms. Safe on any thread.
class ManualServiceClock final : public ServiceClock {
 public:
  explicit ManualServiceClock(std::int64_t now = 0, std::int64_t utcOffsetSeconds = 0)
      : now_(now), utcOffset_(utcOffsetSeconds) {}
  void Set(std::int64_t now) { now_ = now; }
  std::int64_t Now() const override { return now_; }
  bool LocalTime(std::int64_t seconds, LocalDateTime& local) const override;

 private:
  std::atomic<std::int64_t> now_;
  const std::int64_t utcOffset_;
};

// Seconds since 1970 of a UTC calendar time (for tests and fixtures).
std::int64_t UtcSecondsOf(int year, int month, int day, int hour, int minute, int second);

// The date `days` (0 or more) after year-month-day in the Gregorian
// calendar: February has 29 days in years divisible by 4 and not by 100, or
// by 400; the year advances after December.
void AddDays(int& year, int& month, int& day, int days);

}  // namespace kavrel
