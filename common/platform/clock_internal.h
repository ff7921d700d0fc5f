// What each platform supplies to the clock seam (posix/clock_posix.cpp,
// win32/clock_win.cpp); clock.cpp builds the system clock from them.
#pragma once

#include <cstdint>
#include <ctime>

namespace kavrel::clock_internal {

// Whole seconds since 1970-01-01 00:00 UTC.
std::int64_t PlatformNow();

// The runtime's local-time conversion; false when it refuses `seconds`.
bool PlatformLocalTime(std::int64_t seconds, std::tm& local);

}  // namespace kavrel::clock_internal
