#include "common/platform/clock_internal.h"

namespace kavrel::clock_internal {

std::int64_t PlatformNow() { return static_cast<std::int64_t>(_time64(nullptr)); }

// The runtime refuses times before 1970 and after the year 3000.
bool PlatformLocalTime(std::int64_t seconds, std::tm& local) {
  const __time64_t t = static_cast<__time64_t>(seconds);
  return _localtime64_s(&local, &t) == 0;
}

}  // namespace kavrel::clock_internal
