/*
 * Runs a program through the shell and captures what it prints. The command is `timeout 60`
 * followed by the program and its arguments, with stdin read from /dev/null and stdout and stderr
 * redirected into out.txt and err.txt in the given folder. Both files are then read back into the
 * outcome. Every word of the command is single-quoted, so the shell passes it through unchanged.
 * HostPath leaves paths as they are on this platform.
 */
#include <sys/wait.h>

#include <cstdlib>

#include "common/platform/files.h"
#include "tools/kavrel-cli/program_run.h"

namespace kavrel {

namespace {
// Wraps the text in single quotes. An embedded quote closes the quoted run, adds an escaped quote
// and reopens the run, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
}  // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder) {
  const std::string out = folder + "/out.txt", err = folder + "/err.txt";
  // timeout bounds the run to 60 seconds. A run cut off this way comes back with timeout's own
  // exit status, not -1.
  std::string command = "timeout 60 " + Quoted(program);
  for (const std::string& a : arguments) command += " " + Quoted(a);
  command += " <" + Quoted("/dev/null") + " >" + Quoted(out) + " 2>" + Quoted(err);
  const int raw = std::system(command.c_str());
  ProgramOutcome outcome;
  // system returns -1 when no shell could be started. A program that was ended by a signal is not
  // WIFEXITED, so it also gives -1.
  outcome.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // The files are read even when the run failed, so whatever the program printed before it ended
  // is kept.
  ReadFileBytes(Utf8ToText(out), outcome.out);
  ReadFileBytes(Utf8ToText(err), outcome.err);
  return outcome;
}

std::string HostPath(const std::string& buildMachinePath) { return buildMachinePath; }

}  // namespace kavrel
