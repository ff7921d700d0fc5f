// Owns a Win32 file HANDLE, whose invalid value is INVALID_HANDLE_VALUE (not
// null, as for most other handles). Neither copied nor moved: one owner, closed
// when it goes unless released. Windows builds only.
#pragma once

#include <windows.h>

namespace kavrel {

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (ok()) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

}  // namespace kavrel
