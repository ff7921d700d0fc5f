/*
 * Windows versions of the durable file operations. Paths are passed as UTF-16 through AsWide, and
 * handles are held by FileHandle. Durability comes from FlushFileBuffers, MOVEFILE_WRITE_THROUGH
 * and FILE_FLAG_WRITE_THROUGH rather than from folder flushes. A JournalFile's claim is its open
 * handle with share mode 0: while it is held, any other open fails with a sharing violation, which
 * OpenExisting reports as kBusy. handle_ keeps the HANDLE as an integer, and -1 is the same value
 * as INVALID_HANDLE_VALUE.
 */
#include <windows.h>

#include <utility>
#include <vector>

#include "common/platform/win32/unique_handle.h"
#include "updater/durable_files.h"

namespace kavrel {
namespace {

bool WriteAll(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    // WriteFile takes a DWORD length, so each call writes at most 1 MiB (1u << 20 = 1,048,576
    // bytes). For example, 3 MiB takes three calls. A write of 0 bytes fails, so the loop cannot
    // spin.
    const DWORD chunk = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
    DWORD wrote = 0;
    if (!WriteFile(h, data, chunk, &wrote, nullptr) || wrote == 0) return false;
    data += wrote;
    size -= wrote;
  }
  return true;
}

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

bool RenameOnVolume(const Text& from, const Text& to) {
  if (from.empty() || to.empty()) return false;
  // No MOVEFILE_COPY_ALLOWED: across volumes this fails instead of copying
  // straight to the target. MOVEFILE_WRITE_THROUGH returns once the rename is
  // on the disk.
  return MoveFileExW(AsWide(from), AsWide(to), MOVEFILE_WRITE_THROUGH) != 0;
}

bool CopyToDisk(const Text& from, const Text& to) {
  // Read and write sharing let a source that another process has open still be copied.
  FileHandle in(CreateFileW(AsWide(from), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.IsValid()) return false;
  // CREATE_NEW fails when `to` exists. Returning here keeps the DeleteFileW below from touching a
  // file this call did not create.
  FileHandle out(CreateFileW(AsWide(to), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.IsValid()) return false;
  std::vector<char> buffer(kCopyBlockBytes);
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!WriteAll(out.Get(), buffer.data(), got)) {
      ok = false;
      break;
    }
  }
  if (ok) ok = FlushFileBuffers(out.Get()) != 0;
  if (!out.Close()) ok = false;
  // The partial copy is removed, so a failure leaves nothing at `to`.
  if (!ok) DeleteFileW(AsWide(to));
  return ok;
}

bool FlushToDisk(const Text& path) {
  // FlushFileBuffers needs a handle with write access.
  FileHandle f(CreateFileW(AsWide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return f.IsValid() && FlushFileBuffers(f.Get());
}

bool ReadFileHead(const Text& path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  FileHandle f(CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) return false;
  bytes.resize(maxBytes);
  size_t got = 0;
  while (got < maxBytes) {
    // Each read asks for at most kCopyBlockBytes. For example, maxBytes 100000 reads 65536 bytes,
    // then 34464.
    const DWORD want =
        static_cast<DWORD>(maxBytes - got < kCopyBlockBytes ? maxBytes - got : kCopyBlockBytes);
    DWORD n = 0;
    if (!ReadFile(f.Get(), &bytes[got], want, &n, nullptr)) {
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return true;
}

JournalFile::~JournalFile() { Close(); }

bool JournalFile::IsOpen() const { return AsHandle(handle_) != INVALID_HANDLE_VALUE; }

bool JournalFile::Create(const Text& path) {
  Close();
  // Shared with nobody: the creation itself claims the file.
  HANDLE h = CreateFileW(AsWide(path), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  path_ = path;
  return true;
}

JournalFile::Open JournalFile::OpenExisting(const Text& path) {
  Close();
  HANDLE h = CreateFileW(AsWide(path), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // A missing folder, like a missing file, means there is no journal.
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Open::kMissing;
    // A sharing violation means another handle, opened with share mode 0, holds the journal.
    return e == ERROR_SHARING_VIOLATION ? Open::kBusy : Open::kFailed;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  path_ = path;
  return Open::kOpened;
}

bool JournalFile::Append(const std::string& bytes) {
  if (!IsOpen()) return false;
  // INVALID_SET_FILE_POINTER can also be a genuine low part of a large offset, so only a set last
  // error counts as failure.
  if (SetFilePointer(AsHandle(handle_), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return false;
  // The bytes are flushed to the disk before true is returned.
  return WriteAll(AsHandle(handle_), bytes.data(), bytes.size()) &&
         FlushFileBuffers(AsHandle(handle_));
}

bool JournalFile::ReadAll(std::string& bytes) {
  bytes.clear();
  if (!IsOpen()) return false;
  if (SetFilePointer(AsHandle(handle_), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return false;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) return true;
    bytes.append(buffer, got);
  }
}

bool JournalFile::Remove() {
  if (!IsOpen()) return false;
  // Marked for deletion through the claiming handle, so no other process
  // can open it between the release and the delete.
  FILE_DISPOSITION_INFO disposition{};
  // The file is deleted once its last handle closes, and this handle is closed just below.
  disposition.DeleteFile = TRUE;
  const bool marked = SetFileInformationByHandle(AsHandle(handle_), FileDispositionInfo,
                                                 &disposition, sizeof disposition) != 0;
  const Text path = path_;
  Close();
  // After the close a deleted file has no attributes, so a failed lookup means it is gone.
  if (marked) return GetFileAttributesW(AsWide(path)) == INVALID_FILE_ATTRIBUTES;
  // When marking failed, the file is deleted by name, and a file already missing counts as gone.
  return DeleteFileW(AsWide(path)) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void JournalFile::Close() {
  // The portable class keeps the handle as a number; the owner closes it.
  FileHandle(AsHandle(std::exchange(handle_, -1))).Close();
  path_.clear();
}

}  // namespace kavrel
