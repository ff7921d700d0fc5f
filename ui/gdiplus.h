// GDI+ as the toolkit includes it: its headers expect min and max in their
// namespace and the COM basics declared first.
#pragma once

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>
