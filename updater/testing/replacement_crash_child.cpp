// Runs one replacement and kills itself at a chosen step of it, for the
// crash test of file_replacement_test.cpp.
//
//   replacement_crash_child PROGRAM_FOLDER STEP copy|rename DOWNLOAD DESTINATION ...
//
// STEP counts the replacement's steps from 1; at that step the process is
// killed (exit status kKilledExitCode). Exit status 0: the replacement ran to
// its end without reaching STEP and succeeded; 1: it failed; 2: bad arguments.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/platform/testing/child_process.h"
#include "updater/file_replacement.h"

namespace kavrel {
namespace {

int Run(const std::vector<Text>& args) {
  if (args.size() < 3 || (args.size() - 3) % 2 != 0) return 2;
  const long killAt = std::strtol(TextToUtf8(args[1]).c_str(), nullptr, 10);
  ReplacementSetup setup;
  setup.programFolder = args[0];
  setup.version = u"2.0";
  setup.stageByCopy = args[2] == u"copy";
  long step = 0;
  setup.onStep = [&step, killAt] {
    if (++step == killAt) KillThisProcess();
  };
  std::vector<Replacement> files;
  for (size_t i = 3; i + 1 < args.size(); i += 2) files.push_back({args[i], args[i + 1]});
  return ReplaceInstalledFiles(files, setup) ? 0 : 1;
}

}  // namespace
}  // namespace kavrel

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<kavrel::Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(kavrel::FromWide(argv[i]));
  return kavrel::Run(args);
}
#else
int main(int argc, char** argv) {
  std::vector<kavrel::Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(kavrel::Utf8ToText(argv[i]));
  return kavrel::Run(args);
}
#endif
