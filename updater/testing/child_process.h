// Test support: runs a program to its end, and ends the calling process the
// way a kill does.
#pragma once

#include <vector>

#include "common/platform/text.h"

namespace kavrel {

// The exit status a killed process reports (128 + SIGKILL's number, the
// shells' convention; on Windows the code passed to TerminateProcess).
constexpr int kKilledExitCode = 137;

// Starts `program` with `args` and waits for it. Its exit code,
// kKilledExitCode when it was killed, or -1 when it could not be started.
int RunToEnd(const Text& program, const std::vector<Text>& args);

// Kills the calling process at once: no destructor, atexit handler or
// buffer flush runs.
[[noreturn]] void KillThisProcess();

// The folder of the running executable, with its final separator.
Text ExecutableFolder();

}  // namespace kavrel
