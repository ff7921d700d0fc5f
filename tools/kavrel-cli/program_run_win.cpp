/*
 * Starts a program with CreateProcessW and captures its output. The program gets inheritable
 * handles to two freshly created files as stdout and stderr, and no stdin. The call waits up to a
 * minute and then reads both files back. The command line is built from arguments quoted so that
 * the C runtime splits them back into the same strings. The file handles live in an inner scope
 * that ends before the reads, so this process has closed them by then. Both captures lose the
 * carriage return of each "\r\n" pair. HostPath maps a build-machine path onto Wine's Z: drive.
 */
#include <windows.h>

#include "common/platform/files.h"
#include "common/platform/win32/unique_handle.h"
#include "tools/kavrel-cli/program_run.h"

namespace kavrel {

namespace {

constexpr DWORD kRunLimitMs = 60000;

// One argument as the C runtime's command-line splitting reads it back.
Text Quoted(const Text& arg) {
  Text q = u"\"";
  // Counts the backslashes seen since the last other character. They only need doubling when a
  // quote or the end of the argument follows them.
  std::size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n+1, so the quote itself arrives escaped. Before any
    // other character they stay as n. For example, a backslash followed by a quote becomes three
    // backslashes and the quote.
    q.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    q += c;
    backslashes = 0;
  }
  // Trailing backslashes are doubled because the closing quote follows them; without this, a
  // single trailing backslash would escape that quote.
  q.append(backslashes * 2, u'\\');
  return q + u"\"";
}

FileHandle InheritableFile(const Text& path) {
  // bInheritHandle is TRUE so the child can receive these handles. CreateProcessW is also called
  // with inheritance on.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // CREATE_ALWAYS truncates whatever an earlier run left in the file.
  return FileHandle(CreateFileW(AsWide(path), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The console's text mode writes "\r\n"; the tests compare "\n".
std::string WithoutCarriageReturns(const std::string& bytes) {
  std::string out;
  // Only a '\r' directly followed by '\n' is dropped; a lone '\r', including one at the very end,
  // is kept.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
  return out;
}

}  // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder) {
  const Text outPath = Utf8ToText(folder + "\\out.txt"), errPath = Utf8ToText(folder + "\\err.txt");
  // The mapped path serves both as the image name and as the quoted first word of the command
  // line.
  const Text path = Utf8ToText(HostPath(program));
  Text commandLine = Quoted(path);
  for (const std::string& a : arguments) commandLine += u" " + Quoted(Utf8ToText(a));

  ProgramOutcome outcome;
  {
    // Closed before the files are read back.
    const FileHandle out = InheritableFile(outPath), err = InheritableFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // With STARTF_USESTDHANDLES set and a null input handle, the child gets no standard input.
    startup.hStdInput = nullptr;
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    PROCESS_INFORMATION info{};
    // If either file could not be created, nothing is started and status stays -1.
    if (out && err &&
        CreateProcessW(AsWide(path), AsWide(commandLine), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &info)) {
      const ProcessHandles child(info);
      DWORD code = 0;
      // On a timeout, or when the exit code cannot be read, the child is terminated with code 255
      // and status stays -1.
      if (WaitForSingleObject(child.process.Get(), kRunLimitMs) == WAIT_OBJECT_0 &&
          GetExitCodeProcess(child.process.Get(), &code))
        outcome.status = static_cast<int>(code);
      else
        TerminateProcess(child.process.Get(), 255);
    }
  }
  // Read only after the scope above has closed this process's handles to the files.
  ReadFileBytes(outPath, outcome.out);
  ReadFileBytes(errPath, outcome.err);
  outcome.out = WithoutCarriageReturns(outcome.out);
  outcome.err = WithoutCarriageReturns(outcome.err);
  return outcome;
}

// Wine shows the Linux root as drive Z:.
std::string HostPath(const std::string& buildMachinePath) {
  // Prefixes the drive and turns every '/' into '\'. For example, /build/out/tool becomes
  // Z:\build\out\tool.
  std::string path = "Z:" + buildMachinePath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace kavrel
