// File operations the replacement of installed files needs beyond the files
// seam: renames that never copy, copies that reach the disk before they
// count, bounded reads, and the replacement journal's file.
//
// Paths are Texts in the platform's form. Failures are values. Any thread;
// a JournalFile is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform/text.h"

namespace kavrel {

// Block size of every copy and bounded read.
constexpr std::size_t kCopyBlockBytes = 64 * 1024;

// Renames a file within its volume. Never copies and never overwrites: false
// when `to` exists, when the two paths are on different volumes, or when the
// rename fails. On Windows a running program's executable can be renamed.
bool RenameOnVolume(const Text& from, const Text& to);

// Copies `from` to the new file `to` (false when `to` exists) and flushes the
// copy to the disk before answering true; on failure nothing is left at `to`.
bool CopyToDisk(const Text& from, const Text& to);

// Flushes a file's data, and on POSIX its folder's entry, to the disk.
bool FlushToDisk(const Text& path);

// Reads at most `maxBytes` from the start of a file. False (bytes emptied)
// when it cannot be opened or read.
bool ReadFileHead(const Text& path, std::size_t maxBytes, std::string& bytes);

// The replacement journal's file: created by one process, which keeps it open
// (and so claimed) until it closes it or ends; every append is on the disk
// before Append answers. Another process that opens it while it is claimed
// is told so (kBusy) and must leave it alone.
class JournalFile {
 public:
  enum class Open { kOpened, kMissing, kBusy, kFailed };

  JournalFile() = default;
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Creates the journal; false when it exists already or cannot be created.
  // The file is claimed before its name appears.
  bool Create(const Text& path);
  // Opens an existing journal and claims it.
  Open OpenExisting(const Text& path);
  // Appends and flushes to the disk.
  bool Append(const std::string& bytes);
  // The whole content.
  bool ReadAll(std::string& bytes);
  // Deletes the file and releases it. True when it is gone.
  bool Remove();
  // Releases the file (it stays on disk).
  void Close();
  bool IsOpen() const;

 private:
  Text path_;
  // A Windows HANDLE or a POSIX descriptor; -1 when closed (both
  // platforms' invalid value).
  std::intptr_t handle_ = -1;
};

}  // namespace kavrel
