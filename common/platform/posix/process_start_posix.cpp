/*
 * Starts programs through posix_spawn without waiting for them. The command line is split at plain
 * spaces into the argument list, and the working folder is applied with a spawn file action before
 * the program runs.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "common/platform/process_start.h"

extern char** environ;

namespace kavrel {

// Shared with the shell seam: starts `program` with `words` as its argument
// list (argv[0] included) and does not wait for it.
bool SpawnDetached(const std::string& program, std::vector<std::string> words,
                   const std::string& folder, bool searchPath) {
  // With no words, the program path itself becomes argv[0].
  if (words.empty()) words.push_back(program);
  std::vector<char*> argv;
  // argv points into words, which stays alive through the spawn; the list ends with the null
  // pointer that posix_spawn requires.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int error = searchPath
                  ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                  : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The result reflects only posix_spawn's return; the child is never waited for.
  return error == 0;
}

// Quotes are not honored. For example, "a  b" gives {"a", "b"}: runs of spaces produce no empty
// words, and tabs stay inside words.
std::vector<std::string> SplitAtSpaces(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

namespace {

class PosixProcessStarter final : public ProcessStarter {
 public:
  bool Start(const ProcessStart& start) override {
    // searchPath is false, so the program must be given as a path rather than a name looked up in
    // PATH.
    return SpawnDetached(TextToUtf8(start.program), SplitAtSpaces(TextToUtf8(start.commandLine)),
                         TextToUtf8(start.workingFolder), false);
  }
};

}  // namespace

ProcessStarter& SystemProcessStarter() {
  static auto* starter = new PosixProcessStarter();
  return *starter;
}

}  // namespace kavrel
