/*
 * Converts epoch seconds to calendar fields and back, and supplies the process-wide Clock. The
 * system clock asks the platform helpers for the time and for local time. ManualClock instead
 * shifts by its fixed UTC offset and reuses the UTC conversion. Both local-time paths accept only
 * seconds in [0, kLocalTimeEnd) and return false for anything else. The UTC conversions work on
 * day counts since 1970, using 400-year eras of 146097 days.
 */
#include "common/platform/clock.h"

#include "common/platform/clock_internal.h"

namespace kavrel {

namespace {

// Seconds of 3001-01-01 00:00 UTC: the end of what the Windows runtime's
// local-time conversion accepts, kept on every platform so both builds agree.
constexpr std::int64_t kLocalTimeEnd = 32535216000;

class SystemClockImpl final : public Clock {
 public:
  std::int64_t Now() const override { return clock_internal::PlatformNow(); }

  bool LocalTime(std::int64_t seconds, CalendarTime& local) const override {
    std::tm tm{};
    // Out-of-range seconds are refused before the platform is asked, so both builds give false for
    // the same inputs; `local` is written only on success.
    if (seconds < 0 || seconds >= kLocalTimeEnd || !clock_internal::PlatformLocalTime(seconds, tm))
      return false;
    local.year = tm.tm_year + 1900;
    local.month = tm.tm_mon + 1;
    local.day = tm.tm_mday;
    local.hour = tm.tm_hour;
    local.minute = tm.tm_min;
    local.second = tm.tm_sec;
    return true;
  }
};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[(month - 1) % 12];
}

// Days since 1970-01-01 of a civil date (March-based years in eras of 400).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Example: 1970-03-01 gives era 4, yearOfEra 370, dayOfYear 0 and dayOfEra 135139, so 584388 +
  // 135139 - 719468 = 59, the days of January and February.
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

Clock& SystemClock() {
  // Allocated once and never deleted, so the returned reference stays valid even during static
  // destruction.
  static SystemClockImpl* clock = new SystemClockImpl();
  return *clock;
}

CalendarTime UtcCalendarTime(std::int64_t seconds) {
  // Days and seconds of the day, flooring for times before 1970.
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division truncates toward zero, so -1 gives days 0 and rest -1; this adjustment turns it into
  // day -1 at 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from a day count, the inverse of DaysFromCivil.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  CalendarTime time;
  time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
  time.hour = static_cast<int>(rest / 3600);
  time.minute = static_cast<int>(rest / 60 % 60);
  time.second = static_cast<int>(rest % 60);
  return time;
}

std::int64_t UtcSecondsOf(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

void AddDays(int& year, int& month, int& day, int days) {
  // Months outside 1-12 leave the date unchanged, and zero or negative `days` do nothing because
  // the loop only steps forward one day at a time.
  if (month < 1 || month > 12) return;
  for (; days > 0; --days) {
    if (day < DaysInMonth(year, month)) {
      ++day;
    } else {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

bool ManualClock::LocalTime(std::int64_t seconds, CalendarTime& local) const {
  const std::int64_t shifted = seconds + utcOffset_;
  // An offset that moves a valid instant before 1970 is refused as well.
  if (seconds < 0 || seconds >= kLocalTimeEnd || shifted < 0) return false;
  local = UtcCalendarTime(shifted);
  return true;
}

}  // namespace kavrel
