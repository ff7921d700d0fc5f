// Windows only: the tray seam's fields as the system's record.
//
// The record is filled in its Windows XP-and-later form (NOTIFYICONDATAW up
// to guidItem: 952 bytes in the 32-bit build, 968 in the 64-bit twin), which
// every supported Windows accepts with balloons. Texts longer than a buffer
// are cut and always terminated.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "common/platform/tray_icon.h"

namespace kavrel {

constexpr DWORD kNotifyIconDataSize = NOTIFYICONDATAW_V3_SIZE;
#ifndef _WIN64
static_assert(kNotifyIconDataSize == 952, "the 32-bit tray record is 952 bytes");
#endif

NOTIFYICONDATAW ToNotifyIconData(const TrayIconFields& fields);

}  // namespace kavrel
