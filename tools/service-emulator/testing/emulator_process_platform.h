// What the harness needs of the platform to run the emulator program: each
// build has its own file (emulator_process_posix.cpp, emulator_process_win.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/platform/text.h"
#include "tools/service-emulator/testing/emulator_process.h"

namespace kavrel::emulator {

class EmulatorProcess::Process {
 public:
  // Starts the Linux program `program` with `arguments`; null on failure.
  static std::unique_ptr<Process> Launch(const std::string& program,
                                         const std::vector<std::string>& arguments);
  virtual ~Process() = default;
  // True once the program has ended, when the platform can tell.
  virtual bool Ended() = 0;
  // Waits a few seconds for the program to end, then ends it by force where
  // the platform can.
  virtual void WaitOrKill() = 0;
};

// A Linux path as this build's file functions take it.
Text HostPath(const std::string& linuxPath);
void RemoveEmptyFolder(const Text& path);
std::string EnvironmentValue(const char* name);
unsigned long CurrentProcessId();

}  // namespace kavrel::emulator
