/*
 * Implements the single-instance seam with POSIX named semaphores. Creating the semaphore
 * exclusively decides whether this process is first. The names it creates are remembered and
 * unlinked at normal process exit by an atexit handler, which is registered on the first
 * successful claim. Window lookups always answer kNoWindow, and BringForward does nothing.
 */
#include <fcntl.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/platform/single_instance.h"

namespace kavrel {
namespace {

// POSIX named semaphores outlive their process until unlinked: the first
// instance unlinks its marker when the process ends normally.
std::vector<std::string>& Claimed() {
  static auto* names = new std::vector<std::string>();
  return *names;
}
void UnlinkClaimed() {
  for (const std::string& name : Claimed()) sem_unlink(name.c_str());
}

class PosixInstanceSeam final : public InstanceSeam {
 public:
  InstanceClaim Claim(const Text& markerName) override {
    // sem_open names must begin with a slash.
    std::string name = "/" + TextToUtf8(markerName);
    // O_EXCL makes creation fail with EEXIST when the name already exists; the returned handle is
    // never closed, so the semaphore stays open until the process ends.
    sem_t* marker = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 1);
    if (marker != SEM_FAILED) {
      Claimed().push_back(name);
      // The static initializer runs once, so the handler is registered a single time however many
      // claims succeed.
      static bool unlinkAtExit = (std::atexit(UnlinkClaimed), true);
      (void)unlinkAtExit;
      return InstanceClaim::First;
    }
    // Any error other than EEXIST reports Failed.
    return errno == EEXIST ? InstanceClaim::AlreadyRunning : InstanceClaim::Failed;
  }
  NativeWindow FindWindowWithProperty(const Text&) override { return kNoWindow; }
  NativeWindow FindWindowWithCaption(const Text&) override { return kNoWindow; }
  void BringForward(NativeWindow) override {}
};

}  // namespace

InstanceSeam& SystemInstanceSeam() {
  static auto* seam = new PosixInstanceSeam();
  return *seam;
}

}  // namespace kavrel
