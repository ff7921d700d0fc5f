// Starts a program as a child process of a test, waits for it with a time
// limit and reads its exit code and, when asked, what it printed.
//
// The child's whole life belongs to the object: destroying it (a failed
// assertion returning early included) kills a child that still runs and
// waits for it, so no test leaves a process behind. POSIX (posix_spawn) and
// Windows (CreateProcessW) builds have one file each. Test support: only
// tests link it. One object belongs to one thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/text.h"

namespace kavrel {

// The exit code of a killed child: 128 + SIGKILL's number (the shells'
// convention) on POSIX, and the code TerminateProcess is given on Windows.
constexpr int kKilledExitCode = 137;

enum class ChildOutput {
  kInherit,  // stdout and stderr are the test's own; so is stdin
  kCapture,  // both kept for Out() and Err(); stdin is the null device
  kDiscard,  // stdout goes to the null device, stderr stays the test's; stdin is the null device
};

struct ChildStart {
  Text program;                 // the executable's path
  std::vector<Text> arguments;  // after the program's own name; each arrives as given
  Text workingFolder;           // empty: the test's current folder
  ChildOutput output = ChildOutput::kInherit;
};

class ChildProcess {
 public:
  ChildProcess();
  // Kills the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the child; one start per object. False when it could not be
  // started, with Error() saying why.
  bool Start(const ChildStart& start);
  const std::string& Error() const { return error_; }

  // Waits until the child ends or `limit` passes. True when it has ended;
  // ExitCode() then holds its code.
  bool Wait(std::chrono::milliseconds limit);
  // Whether the child has been started and has not ended yet.
  bool Running();
  // Ends the child at once and waits for it (exit code kKilledExitCode).
  // Harmless when it has ended or never started.
  void Kill();

  // Waits up to `limit` and kills a child that is still running then. The
  // exit code: kKilledExitCode when it was killed (by this or anyone), -1
  // when it never started.
  int RunToEnd(std::chrono::milliseconds limit);

  // The exit code once the child has ended; -1 before.
  int ExitCode() const { return exitCode_; }

  // What the child printed (ChildOutput::kCapture), read once it has ended;
  // "\r\n" line ends come back as "\n".
  std::string Out() const;
  std::string Err() const;

  // False for a child whose end Wine does not report: a Linux program that a
  // Windows test starts under Wine runs as a process of its own, which
  // Windows calls can neither wait for nor end. Running() stays true and
  // Wait() answers false at once; the program must end by itself.
  bool Trackable() const;

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<class ScopedTempFolder> outputFolder_;  // the captured output's files
  std::string error_;
  int exitCode_ = -1;
};

// Starts `start`, waits up to `limit` (killing it then) and answers its
// exit code as ChildProcess::RunToEnd does.
int RunChildToEnd(const ChildStart& start, std::chrono::milliseconds limit);

// Kills the calling process at once, as another process's kill would: no
// destructor, atexit handler or buffer flush runs. For child programs that
// play a crash.
[[noreturn]] void KillThisProcess();

// A path of the build machine (as CMake names it, with '/') as this build's
// programs take it: unchanged natively, on drive Z: with '\' under Wine,
// which shows the Linux root as Z:.
Text HostPath(const std::string& buildMachinePath);

// The other way: a path of this build as a program of the build machine
// takes it (UTF-8). Unchanged natively; under Wine the Linux path Wine
// keeps the file at, empty when it cannot tell.
std::string BuildMachinePath(const Text& hostPath);

}  // namespace kavrel
