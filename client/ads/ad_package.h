// Advertisement packages: zip archives holding a small web site whose start
// page is "index.html" at the archive's top level.
//
// ExtractPackage unpacks one archive into a folder. Every entry stays inside
// that folder whatever its name says; an entry that cannot be written or
// whose data is corrupt is skipped and the others are still extracted. An
// archive that would unpack to more than its limits allow (a "zip bomb"), or
// to more than the disk has room for, is refused before anything is written.
//
// InstallPackage puts a downloaded package in place of an installed one
// without ever leaving a half-installed one: the previous folder and archive
// stay until the new archive has unpacked whole.
//
// Safe to call from any thread; two calls must not share a target folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/platform/text.h"

namespace kavrel {

// The longest entry name taken from an archive, in UTF-16 code units; the
// rest of a longer name is cut off.
constexpr std::size_t kMaxPackageEntryName = 260;

// What a package may unpack to. A package is a small web site; these leave
// it ample room and keep a hostile one from filling the disk.
constexpr std::uint64_t kMaxPackageUnpackedBytes = 64ull * 1024 * 1024;
constexpr std::uint64_t kMaxPackageEntryBytes = 32ull * 1024 * 1024;
constexpr std::uint64_t kMaxPackageEntries = 10000;
// The longest package download: an archive is larger than what it unpacks
// to only by its headers.
constexpr std::size_t kMaxPackageArchiveBytes =
    static_cast<std::size_t>(kMaxPackageUnpackedBytes) + 4 * 1024 * 1024;

struct PackageLimits {
  std::uint64_t maxUnpackedBytes = kMaxPackageUnpackedBytes;  // all entries together
  std::uint64_t maxEntryBytes = kMaxPackageEntryBytes;        // any one entry
  std::uint64_t maxEntries = kMaxPackageEntries;
  // The free space on the volume of a folder; null: AvailableDiskSpace.
  std::function<bool(const Text& folder, std::uint64_t& bytes)> availableSpace;
};

enum class PackageRefusal {
  kNone,
  kTooLarge,  // beyond the limits, by the archive's own sizes or by its data
  kNoSpace,   // the disk has not room for what it unpacks to
};

struct ExtractResult {
  bool opened = false;  // the file was a readable archive
  PackageRefusal refused = PackageRefusal::kNone;
  int extracted = 0;  // files and folders written
  int skipped = 0;    // entries that could not be written or were corrupt
};

// Unpacks `zipFile` into `folder` (created when missing; its parent must
// exist), in archive order: folders for directory entries, files with the
// entry's attributes and times (the extended time stamp when present, else
// the archive's local date and time). Existing files are replaced.
//
// The archive's sizes are checked against `limits` and the free space first;
// a refused archive writes nothing. Entries whose data inflates beyond their
// stated size are cut there by the reader; should the data still pass the
// limits while being written, extraction stops and the result is refused
// (what was written stays: callers extract into a folder of their own).
ExtractResult ExtractPackage(const Text& zipFile, const Text& folder,
                             const PackageLimits& limits = PackageLimits());

// Installs the package `archive` (its downloaded bytes) as `folder`, with
// its archive file at `zipFile` (beside the folder, or inside it). The bytes
// are written under a temporary name and unpacked into a fresh folder beside
// `folder`; only when the archive unpacked whole (a readable archive within
// its limits, at least one entry written) does that folder replace `folder`
// and the archive take the name `zipFile`. Otherwise the previous folder
// and archive stay untouched and nothing of the attempt is left behind.
// When the installed folder cannot be moved aside (on Windows, a file in it
// is open), the package, known by then to unpack whole, is unpacked over
// it. True when the new package is in place.
bool InstallPackage(const std::string& archive, const Text& zipFile, const Text& folder,
                    const PackageLimits& limits = PackageLimits());

// The path, relative to the target folder and with the platform's
// separators, at which an entry named `name` is extracted; empty when the
// name leaves nothing to write. Drive prefixes, leading separators, "." steps
// and everything up to the last ".." step are dropped; characters that are
// not allowed in file names become '_'. Exposed for tests.
Text SafeEntryPath(TextView name);

}  // namespace kavrel
