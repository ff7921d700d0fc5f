/*
 * Converts Unix-second stamps to FILETIME and applies them, with a restricted attribute set, to an
 * existing path. Both entry points report success as a plain bool.
 */
#include <windows.h>

#include "common/platform/file_stamp.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel {
namespace {

// Seconds since 1970 to the 100-nanosecond ticks since 1601 of FILETIME.
FILETIME ToFileTime(std::int64_t seconds) {
  // Seconds from 1601 to 1970. For example, 0 seconds becomes 11644473600 seconds, which is
  // 116444736000000000 ticks.
  constexpr std::int64_t kEpochDifference = 11644473600LL;
  // Moments before 1601 cannot be stored; they become its start.
  const std::int64_t since1601 = seconds < -kEpochDifference ? 0 : seconds + kEpochDifference;
  const std::uint64_t ticks = static_cast<std::uint64_t>(since1601) * 10000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

}  // namespace

bool SetFileStampAttributes(const Text& path, std::uint32_t attributes,
                            std::uint32_t /*unixMode*/) {
  // Only these four flags are applied. Any other bit in `attributes` is dropped, and the Unix mode
  // is ignored.
  DWORD bits = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  // With none of the four set, NORMAL is used, which is only valid alone. This clears all four
  // flags.
  if (bits == 0) bits = FILE_ATTRIBUTE_NORMAL;
  return SetFileAttributesW(AsWide(path), bits) != 0;
}

bool SetFileStampTimes(const Text& path, std::int64_t modified, std::int64_t accessed,
                       std::int64_t created) {
  // Write-attributes access only, and every sharing mode, so that other open handles do not block
  // the stamp.
  FileHandle file(CreateFileW(AsWide(path), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  // SetFileTime takes creation, access and write time in that order, so `modified` goes last.
  const FILETIME c = ToFileTime(created), a = ToFileTime(accessed), m = ToFileTime(modified);
  return SetFileTime(file.Get(), &c, &a, &m) != 0;
}

}  // namespace kavrel
