// Owners of Win32 handles (Windows builds only). UniqueHandle<Traits> holds
// one handle and closes it exactly once: when it goes, when it is reset, or
// when another handle is moved into it. It is move-only; Release() hands the
// handle back to the caller, who then closes it.
//
// A traits type names the handle type, the value that means "no handle" and
// the function that closes it. Win32 is not consistent about the invalid
// value: CreateFileW and FindFirstFileW answer INVALID_HANDLE_VALUE on
// failure, most other kernel calls answer null, sockets INVALID_SOCKET. Pick
// the alias below that matches the call that made the handle.
//
// No locking: one owner uses it at a time, like the handle itself.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <wininet.h>

#include <utility>

namespace kavrel {

template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  bool IsValid() const noexcept { return handle_ != Traits::Invalid(); }
  explicit operator bool() const noexcept { return IsValid(); }
  Handle Get() const noexcept { return handle_; }

  // Closes the held handle (if any) and holds `handle` instead.
  void Reset(Handle handle = Traits::Invalid()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }
  // Gives up ownership without closing.
  [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  // Closes now and says whether the close succeeded, for writers that must
  // know their data reached the file. Holds nothing afterwards.
  bool Close() noexcept {
    const Handle old = Release();
    return old == Traits::Invalid() || Traits::Close(old);
  }
  // For calls that hand back a handle through a pointer: closes what is held.
  Handle* Receive() noexcept {
    Reset();
    return &handle_;
  }

 private:
  Handle handle_ = Traits::Invalid();
};

// Kernel objects whose making calls answer null on failure: processes,
// threads, mutexes, semaphores, events, pipes, file mappings.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return ::CloseHandle(h) != 0; }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

// The process and thread handles CreateProcessW hands back, owned.
struct ProcessHandles {
  explicit ProcessHandles(const PROCESS_INFORMATION& info)
      : process(info.hProcess), thread(info.hThread) {}
  KernelHandle process;
  KernelHandle thread;
};

// Files from CreateFileW, which answers INVALID_HANDLE_VALUE on failure.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) { return ::CloseHandle(h) != 0; }
};
using FileHandle = UniqueHandle<FileHandleTraits>;

// Folder searches from FindFirstFileW.
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) { return ::FindClose(h) != 0; }
};
using FindHandle = UniqueHandle<FindHandleTraits>;

// WinINet sessions, connections and requests. Closing a parent does not
// wait for its children: close children first.
struct InternetHandleTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return ::InternetCloseHandle(h) != 0; }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

// GDI objects made by the program (brushes, pens, fonts, bitmaps, regions),
// never stock objects and never ones still selected into a device context.
template <typename GdiHandle>
struct GdiObjectTraits {
  using Handle = GdiHandle;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return ::DeleteObject(h) != 0; }
};
template <typename GdiHandle>
using GdiObject = UniqueHandle<GdiObjectTraits<GdiHandle>>;

// Icons made or loaded by the program (not shared icons from LoadIcon).
struct IconHandleTraits {
  using Handle = HICON;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return ::DestroyIcon(h) != 0; }
};
using IconHandle = UniqueHandle<IconHandleTraits>;

// Modules loaded with LoadLibraryW.
struct ModuleHandleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return ::FreeLibrary(h) != 0; }
};
using ModuleHandle = UniqueHandle<ModuleHandleTraits>;

// Winsock sockets. Closing does not shut the connection down gracefully;
// callers that need that call shutdown first.
struct SocketHandleTraits {
  using Handle = SOCKET;
  static Handle Invalid() { return INVALID_SOCKET; }
  static bool Close(Handle h) { return ::closesocket(h) == 0; }
};
using SocketHandle = UniqueHandle<SocketHandleTraits>;

}  // namespace kavrel
