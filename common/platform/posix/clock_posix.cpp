#include <ctime>

#include "common/platform/clock.h"

namespace kavrel {

namespace {

// Seconds of 3001-01-01 00:00 UTC: where the Windows runtime stops, kept
// here too so that both builds agree.
constexpr std::int64_t kLocalTimeEnd = 32535216000;

class PosixClock final : public Clock {
 public:
  std::int64_t Now() const override { return static_cast<std::int64_t>(std::time(nullptr)); }

  bool LocalTime(std::int64_t seconds, CalendarTime& local) const override {
    if (seconds < 0 || seconds >= kLocalTimeEnd) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    if (static_cast<std::int64_t>(t) != seconds) return false;
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    local.year = tm.tm_year + 1900;
    local.month = tm.tm_mon + 1;
    local.day = tm.tm_mday;
    local.hour = tm.tm_hour;
    local.minute = tm.tm_min;
    local.second = tm.tm_sec;
    return true;
  }
};

}  // namespace

Clock& SystemClock() {
  static PosixClock* clock = new PosixClock();
  return *clock;
}

}  // namespace kavrel
