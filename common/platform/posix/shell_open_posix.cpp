/*
 * Implements the shell seam on POSIX. A target that is an existing executable file is spawned
 * directly, with its parameters split at spaces. Any other target goes to xdg-open, looked up on
 * the search path. The spawn outcome is then mapped onto the Windows-style result codes that
 * ShellOpenSucceeded tests.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/shell_open.h"

namespace kavrel {

bool SpawnDetached(const std::string& program, std::vector<std::string> words,
                   const std::string& folder, bool searchPath);
std::vector<std::string> SplitAtSpaces(const std::string& line);

namespace {

constexpr std::intptr_t kShellAccepted = 33;
constexpr std::intptr_t kShellFileNotFound = 2;

class PosixShell final : public Shell {
 public:
  std::intptr_t Open(const ShellOpenRequest& r) override {
    std::string target = TextToUtf8(r.target);
    std::string folder = TextToUtf8(r.workingFolder);
    bool started;
    // A target that exists but is not executable, such as a document, falls through to xdg-open.
    if (FileExists(r.target) && ::access(target.c_str(), X_OK) == 0) {
      std::vector<std::string> words = SplitAtSpaces(TextToUtf8(r.parameters));
      // The program path becomes the first argument, matching the Windows rule that the first word
      // names the program.
      words.insert(words.begin(), target);
      started = SpawnDetached(target, words, folder, false);
    } else {
      started = SpawnDetached("xdg-open", {"xdg-open", target}, folder, true);
    }
    // 33 is the smallest value above the 32 threshold; 2 is returned for any spawn failure, not
    // only a missing file.
    return started ? kShellAccepted : kShellFileNotFound;
  }
};

}  // namespace

Shell& SystemShell() {
  // Created once and never deleted, so the shell stays usable during static destruction.
  static auto* shell = new PosixShell();
  return *shell;
}

}  // namespace kavrel
