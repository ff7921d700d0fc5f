// Registration-free COM (Windows builds only): a ScopedActivationContext
// makes an activation context from a manifest file and activates it on the
// calling thread for as long as it lives. While it is active, CoCreateInstance
// on that thread finds the classes the manifest's <file>/<comClass> elements
// list, the DLL being looked up in the manifest's own folder, without any
// registry entry; classes the manifest does not list are looked up as
// usual (registered class objects, the registry).
//
// Failure is a state: when the manifest is missing or cannot be read as
// one, nothing is activated, Active() answers false and Error() holds the
// system's reason; creation then goes to the registry as without it.
//
// Threads: an activation belongs to the thread that made the object.
// Threads running already do not see it; a thread started by that thread
// while it is active starts with the context active (the system passes the
// current context on to new threads). It must be active on the thread that
// calls CoCreateInstance, and the object must be destroyed on that same
// thread, in the reverse order of any other activation made meanwhile (a
// stack). Hence it can be neither copied nor moved.
//
//   {
//     ScopedActivationContext context(L"C:\\app\\control.manifest");
//     host.Create(...);  // CoCreateInstance inside
//   }
#pragma once

#include <windows.h>

#include "common/platform/win32/unique_handle.h"

namespace kavrel {

// Activation contexts from CreateActCtxW, which answers INVALID_HANDLE_VALUE
// on failure.
struct ActivationContextTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) {
    ::ReleaseActCtx(h);
    return true;
  }
};
using ActivationContextHandle = UniqueHandle<ActivationContextTraits>;

class ScopedActivationContext {
 public:
  // Makes the context from the manifest at `manifestPath` (a full path; the
  // files it names are looked up in its folder) and activates it on this
  // thread.
  explicit ScopedActivationContext(const wchar_t* manifestPath);
  // Deactivates (on the thread that activated) and releases the context.
  ~ScopedActivationContext();
  ScopedActivationContext(const ScopedActivationContext&) = delete;
  ScopedActivationContext& operator=(const ScopedActivationContext&) = delete;

  // Whether the context is active on this thread.
  bool Active() const { return active_; }
  // Why it is not (ERROR_FILE_NOT_FOUND for a missing manifest, a parse
  // error for a broken one); 0 when it is.
  DWORD Error() const { return error_; }
  // The context itself; INVALID_HANDLE_VALUE when none could be made.
  HANDLE Get() const { return context_.Get(); }

 private:
  ActivationContextHandle context_;
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
  DWORD error_ = 0;
};

}  // namespace kavrel
