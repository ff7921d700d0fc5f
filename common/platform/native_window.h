// A window as the portable seams see it: the platform's window handle held
// as a number (an HWND on Windows, 0 for "no window"). Portable code passes
// it through untouched; only the Windows implementations look inside.
#pragma once

#include <cstdint>

namespace kavrel {

using NativeWindow = std::uintptr_t;
constexpr NativeWindow kNoWindow = 0;

}  // namespace kavrel
