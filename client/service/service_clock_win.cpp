/*
 * Machine clock for Windows, built on the runtime's 64-bit time calls; LocalTime rebases tm's year
 * from 1900 and its month from 0.
 */
#include <ctime>

#include "client/service/service_clock.h"

namespace kavrel {

namespace {

class SystemClock final : public ServiceClock {
 public:
  std::int64_t Now() const override { return static_cast<std::int64_t>(_time64(nullptr)); }

  bool LocalTime(std::int64_t seconds, LocalDateTime& local) const override {
    const __time64_t t = static_cast<__time64_t>(seconds);
    std::tm tm{};
    // The runtime refuses times before 1970 and after the year 3000.
    if (_localtime64_s(&tm, &t) != 0) return false;
    local = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
  }
};

}  // namespace

ServiceClock& SystemServiceClock() {
  // Allocated on first use and never freed, so the reference stays valid even while statics are
  // being destroyed.
  static SystemClock* clock = new SystemClock();
  return *clock;
}

}  // namespace kavrel
