/*
 * POSIX half of ChildProcess. Start builds argv from the program and arguments, uses posix_spawn
 * file actions to redirect the standard streams and change folder, and keeps the pid. Wait polls
 * waitpid with growing naps until the child ends or the limit passes. Kill sends SIGKILL and reaps
 * with a blocking wait. Once the child is reaped, pid is zeroed, so later Wait, Running and Kill
 * calls return at once on the stored exit code.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "common/platform/testing/child_process.h"
#include "common/platform/testing/scoped_temp_folder.h"

extern char** environ;

namespace kavrel {

struct ChildProcess::Platform {
  pid_t pid = 0;  // 0 once the child has been reaped
};

namespace {

// Maps a wait status to the shells' convention: SIGKILL (signal 9) gives 137, a normal exit gives
// its code, and any other status gives -1.
int ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const ChildStart& start) {
  if (platform_) {
    error_ = "already started";
    return false;
  }
  // strings owns the UTF-8 text that argv points into, so it must live until posix_spawn returns.
  // Its first entry is the program path, which is also the path spawned.
  std::vector<std::string> strings{TextToUtf8(start.program)};
  for (const Text& a : start.arguments) strings.push_back(TextToUtf8(a));
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (start.output != ChildOutput::kInherit) {
    // Every mode other than kInherit reads stdin from /dev/null.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (start.output == ChildOutput::kDiscard) {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    } else {
      // The folder is made in the test process before spawning, and it lives as long as the
      // object, so Out and Err can read its files after the child ends.
      outputFolder_ = std::make_unique<ScopedTempFolder>("kavrel_child");
      const int flags = O_WRONLY | O_CREAT | O_TRUNC;
      posix_spawn_file_actions_addopen(
          &actions, 1, outputFolder_->Utf8Path().append("out.txt").c_str(), flags, 0644);
      posix_spawn_file_actions_addopen(
          &actions, 2, outputFolder_->Utf8Path().append("err.txt").c_str(), flags, 0644);
    }
  }
  const std::string folder = TextToUtf8(start.workingFolder);
  // An empty folder adds no action, leaving the child in the test's current folder.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // The test's environment is passed on unchanged. posix_spawn returns an error number instead of
  // setting errno, which is why failed goes to strerror, and the file actions are destroyed
  // whatever the outcome.
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    error_ = "cannot start " + strings[0] + ": " + std::strerror(failed);
    return false;
  }
  // platform_ is set only on success, so after a failed Start the object still counts as never
  // started.
  platform_ = std::make_unique<Platform>();
  platform_->pid = pid;
  return true;
}

bool ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (!platform_) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Short naps at first, so a quick child is seen ending at once.
  auto nap = std::chrono::microseconds(200);
  while (platform_->pid != 0) {
    int status = 0;
    const pid_t ended = waitpid(platform_->pid, &status, WNOHANG);
    // EINTR just loops again; any other waitpid error ends the wait with exit code -1.
    if (ended == platform_->pid || (ended < 0 && errno != EINTR)) {
      exitCode_ = ended == platform_->pid ? ExitCodeOf(status) : -1;
      platform_->pid = 0;
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    // With a zero limit, Wait checks once and never sleeps, which is how Running polls.
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nap, deadline - now));
    // Naps double from 200 microseconds up to a cap of 20 ms, and the sleep is never longer than
    // the time left before the deadline.
    nap = std::min(nap * 2, std::chrono::microseconds(20000));
  }
  return true;
}

bool ChildProcess::Running() { return platform_ && !Wait(std::chrono::milliseconds(0)); }

void ChildProcess::Kill() {
  if (!platform_ || platform_->pid == 0) return;
  // SIGKILL cannot be caught or ignored, so the blocking waitpid below returns once the child has
  // ended.
  kill(platform_->pid, SIGKILL);
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(platform_->pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // A child that had already exited on its own keeps its real code, since the status comes from
  // waitpid; kKilledExitCode appears only when the signal ended it.
  exitCode_ = ended == platform_->pid ? ExitCodeOf(status) : -1;
  platform_->pid = 0;
}

// A child spawned natively can always be waited for and killed.
bool ChildProcess::Trackable() const { return true; }

void KillThisProcess() {
  raise(SIGKILL);
  // Reached only if raise returns; it still ends the process with the killed code.
  _exit(kKilledExitCode);
}

// No Wine translation on POSIX: paths pass through as UTF-8 in both directions.
Text HostPath(const std::string& buildMachinePath) { return Utf8ToText(buildMachinePath); }

std::string BuildMachinePath(const Text& hostPath) { return TextToUtf8(hostPath); }

}  // namespace kavrel
