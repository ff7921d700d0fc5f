/*
 * Starts the emulator program with posix_spawn and wraps its pid in an object that waits for it to
 * end and kills it if it does not. Ended reaps the child without blocking and clears the pid once
 * it is reaped, so later calls answer true at once. WaitOrKill and the destructor are built on
 * Ended, so a launched child is always reaped.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tools/service-emulator/testing/emulator_process_platform.h"

// The child is given this process's environment unchanged.
extern char** environ;

namespace kavrel::emulator {
namespace {

class PosixProcess : public EmulatorProcess::Process {
 public:
  explicit PosixProcess(pid_t pid) : pid_(pid) {}
  ~PosixProcess() override { WaitOrKill(); }

  bool Ended() override {
    // A pid of 0 or less means the child has already been reaped.
    if (pid_ <= 0) return true;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = 0;
    return pid_ <= 0;
  }

  void WaitOrKill() override {
    // Polls up to 100 times at 50 ms, about 5 seconds, then sends SIGKILL; the blocking waitpid
    // that follows reaps the killed child.
    for (int i = 0; i < 100 && !Ended(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }

 private:
  pid_t pid_;
};

}  // namespace

std::unique_ptr<EmulatorProcess::Process> EmulatorProcess::Process::Launch(
    const std::string& program, const std::vector<std::string>& arguments) {
  // argv points into `strings`, which lives until posix_spawn returns. argv[0] is the program
  // path, and the list ends with a null pointer.
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The server lines it prints are of no use in a test's output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes to /dev/null; standard error still reaches the test's output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return nullptr;
  return std::make_unique<PosixProcess>(pid);
}

Text HostPath(const std::string& linuxPath) { return Utf8ToText(linuxPath); }

void RemoveEmptyFolder(const Text& path) { rmdir(TextToUtf8(path).c_str()); }

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace kavrel::emulator
