/*
 * Windows versions of the platform file helpers: whole-file reads and writes, existence checks,
 * deletion, folder creation, moves, free space, separators and the Windows and system folders.
 * FileWriter keeps its handle in an Impl behind a pointer. A moved-from writer holds no Impl, so
 * every FileWriter method checks for one. Writes go out in pieces of at most 1 MiB, since
 * WriteFile takes a DWORD count.
 */
#include <windows.h>

#include <algorithm>

#include "common/platform/files.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel {
namespace {

DWORD Attributes(const Text& path) { return GetFileAttributesW(AsWide(path)); }

}  // namespace

bool ReadFileBytes(const Text& path, std::string& bytes) {
  // Cleared first, so that `bytes` is empty on every failure.
  bytes.clear();
  // Write sharing lets a file that another process is still writing be read.
  FileHandle f(CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) return false;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    // Reads 64 KiB at a time until ReadFile reports 0 bytes, which is end of file. A read error
    // drops what was read so far.
    if (!ReadFile(f.Get(), buffer, sizeof buffer, &got, nullptr)) {
      bytes.clear();
      return false;
    }
    if (got == 0) return true;
    bytes.append(buffer, got);
  }
}

bool WriteFileBytes(const Text& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file. No sharing while it is written. Empty `bytes` leaves
  // an empty file and returns true.
  FileHandle f(CreateFileW(AsWide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // For example, 3000000 bytes go as 1048576, 1048576 and 902848.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD wrote = 0;
    // A write of zero bytes counts as failure, or the loop would never end.
    if (!WriteFile(f.Get(), bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0)
      return false;
    done += wrote;
  }
  return true;
}

bool FileExists(const Text& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const Text& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFileAt(const Text& path) {
  if (DeleteFileW(AsWide(path))) return true;
  const DWORD e = GetLastError();
  // A file that is already missing counts as deleted.
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

bool CreateFolder(const Text& path) {
  if (path.empty()) return false;
  // A folder that already exists counts as created. An existing file at `path` does not.
  return CreateDirectoryW(AsWide(path), nullptr) || FolderExists(path);
}

bool MoveFileTo(const Text& from, const Text& to) {
  if (from.empty() || to.empty()) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  return MoveFileExW(AsWide(from), AsWide(to), MOVEFILE_COPY_ALLOWED) != 0;
}

bool AvailableDiskSpace(const Text& folder, std::uint64_t& bytes) {
  ULARGE_INTEGER available;
  // An empty folder asks about the current directory's disk. The value is the space available to
  // the calling user, not the disk's total free space.
  if (!GetDiskFreeSpaceExW(folder.empty() ? nullptr : AsWide(folder), &available, nullptr, nullptr))
    return false;
  bytes = available.QuadPart;
  return true;
}

char16_t PathSeparator() { return u'\\'; }

Text WithNativeSeparators(Text path) {
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

namespace {

Text FolderFrom(UINT(WINAPI* query)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT n = query(buffer, MAX_PATH);
  // The call returns the characters copied, or the size needed when MAX_PATH is too small. A
  // result above MAX_PATH therefore means no usable path.
  if (n == 0 || n > MAX_PATH) return Text();
  return FromWide(buffer, n);
}

}  // namespace

Text WindowsFolder() { return FolderFrom(&GetWindowsDirectoryW); }
Text SystemFolder() { return FolderFrom(&GetSystemDirectoryW); }

struct FileWriter::Impl {
  FileHandle file;
};

FileWriter::FileWriter() : impl_(std::make_unique<Impl>()) {}
FileWriter::~FileWriter() { Close(); }
FileWriter::FileWriter(FileWriter&&) noexcept = default;
// Closes its own file before taking the other's Impl. This leaves `other` with none.
FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    Close();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

bool FileWriter::Open(const Text& path) {
  // Closes any earlier file first, even when the new path turns out empty.
  Close();
  // Recreates the Impl a move took away.
  if (!impl_) impl_ = std::make_unique<Impl>();
  if (path.empty()) return false;
  impl_->file.Reset(CreateFileW(AsWide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return IsOpen();
}

bool FileWriter::IsOpen() const { return impl_ && impl_->file.IsValid(); }

bool FileWriter::Write(const char* data, std::size_t size) {
  if (!IsOpen()) return false;
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    DWORD wrote = 0;
    // Same 1 MiB pieces and zero-write rule as WriteFileBytes. The data pointer advances by what
    // was actually written.
    if (!WriteFile(impl_->file.Get(), data, chunk, &wrote, nullptr) || wrote == 0) return false;
    data += wrote;
    size -= wrote;
  }
  return true;
}

// A writer without an Impl has nothing open, so closing succeeds.
bool FileWriter::Close() { return !impl_ || impl_->file.Close(); }

}  // namespace kavrel
