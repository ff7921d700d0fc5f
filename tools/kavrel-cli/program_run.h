// Runs a program of this build for the program tests and captures what it
// prints: through the shell natively, with CreateProcess on Windows (under
// Wine). Test support only.
#pragma once

#include <string>
#include <vector>

namespace kavrel {

struct ProgramOutcome {
  int status = -1;  // the exit status; -1 when the program did not run or end
  std::string out;  // stdout, line ends as "\n"
  std::string err;  // stderr, line ends as "\n"
};

// Runs `program` (a path of the build machine, as CMake gives it) with
// `arguments` (UTF-8); stdout and stderr pass through two files in `folder`
// (a path of this build). Waits at most a minute.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder);

// A path of the build machine as this build's programs take it: unchanged
// natively, on drive Z: under Wine.
std::string HostPath(const std::string& buildMachinePath);

}  // namespace kavrel
