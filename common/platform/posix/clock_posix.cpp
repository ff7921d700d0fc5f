/*
 * Gives epoch seconds from time() and breaks them into local time; a value time_t cannot hold
 * fails rather than wrapping.
 */
#include "common/platform/clock_internal.h"

namespace kavrel::clock_internal {

std::int64_t PlatformNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool PlatformLocalTime(std::int64_t seconds, std::tm& local) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  if (static_cast<std::int64_t>(t) != seconds) return false;
  return localtime_r(&t, &local) != nullptr;
}

}  // namespace kavrel::clock_internal
