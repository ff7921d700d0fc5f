/*
 * POSIX test support for child processes: fork and execv with a blocking waitpid, a self-kill by
 * SIGKILL, and the executable's folder read from /proc/self/exe.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "updater/testing/child_process.h"

namespace kavrel {

int RunToEnd(const Text& program, const std::vector<Text>& args) {
  std::vector<std::string> argv{TextToUtf8(program)};
  for (const Text& a : args) argv.push_back(TextToUtf8(a));
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A death by signal maps to 128 plus the signal's number, so SIGKILL gives kKilledExitCode, 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void KillThisProcess() {
  raise(SIGKILL);
  _exit(kKilledExitCode);
}

Text ExecutableFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0) return Text();
  std::string path(buffer, static_cast<size_t>(n));
  // Without a slash rfind yields npos, and npos + 1 wraps to 0, giving an empty folder.
  return Utf8ToText(path.substr(0, path.rfind('/') + 1));
}

}  // namespace kavrel
