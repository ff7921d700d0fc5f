/*
 * Machine clock for POSIX: Now reads time(), and LocalTime uses localtime_r, which shares no
 * static buffer between threads, then rebases tm's year from 1900 and its month from 0.
 */
#include <ctime>

#include "client/service/service_clock.h"

namespace kavrel {

namespace {

class SystemClock final : public ServiceClock {
 public:
  std::int64_t Now() const override { return static_cast<std::int64_t>(std::time(nullptr)); }

  bool LocalTime(std::int64_t seconds, LocalDateTime& local) const override {
    const std::time_t t = static_cast<std::time_t>(seconds);
    // When time_t is too narrow, the cast gives a different value, so the conversion is refused
    // instead of converting a wrapped time.
    if (static_cast<std::int64_t>(t) != seconds) return false;
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    local = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
  }
};

}  // namespace

ServiceClock& SystemServiceClock() {
  static SystemClock* clock = new SystemClock();
  return *clock;
}

}  // namespace kavrel
