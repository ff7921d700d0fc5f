// The single-instance seam: a named marker that tells a program whether it
// is the first of its kind, and the search for the running program's window.
//
// A marker is a named semaphore (initial and maximum count 1), or with
// ClaimMutex a named mutex, that is never waited on: only whether it existed before matters. The
// first claimant keeps it open until the process ends. The window operations look at the top-level
// windows of the desktop, in Z order. User-interface thread.
#pragma once

#include "common/platform/native_window.h"
#include "common/platform/text.h"

namespace kavrel {

enum class InstanceClaim {
  Failed,         // the marker could not be made
  First,          // the marker is new: this is the first instance
  AlreadyRunning  // the marker existed: another instance runs (or is starting)
};

class InstanceSeam {
 public:
  virtual ~InstanceSeam() = default;
  virtual InstanceClaim Claim(const Text& markerName) = 0;
  // The same with a named mutex as the marker, owned by the first claimant
  // (the updater's marker is a mutex). Where the seam has no mutexes (POSIX,
  // the fakes) it is the marker of Claim.
  virtual InstanceClaim ClaimMutex(const Text& markerName) { return Claim(markerName); }
  // The first top-level window carrying a non-null window property `name`
  // (kNoWindow when there is none).
  virtual NativeWindow FindWindowWithProperty(const Text& name) = 0;
  // The first top-level window whose caption is exactly `caption`.
  virtual NativeWindow FindWindowWithCaption(const Text& caption) = 0;
  // Restores the window when it is minimised; otherwise brings it to the top
  // of the Z order and flashes its caption once.
  virtual void BringForward(NativeWindow window) = 0;
};

// Named semaphores and the desktop's windows on Windows; POSIX named
// semaphores elsewhere, where there are no windows to find. Never destroyed.
InstanceSeam& SystemInstanceSeam();

}  // namespace kavrel
