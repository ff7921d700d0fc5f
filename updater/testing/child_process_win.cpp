/*
 * Windows counterparts: CreateProcessW with every argument quoted, a self-kill by
 * TerminateProcess, and the module path of the running executable.
 */
#include <windows.h>

#include "common/platform/win32/unique_handle.h"
#include "updater/testing/child_process.h"

namespace kavrel {

int RunToEnd(const Text& program, const std::vector<Text>& args) {
  Text commandLine = u"\"" + program + u"\"";
  for (const Text& a : args) commandLine += u" \"" + a + u"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(AsWide(program), AsWide(commandLine), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi))
    return -1;
  const ProcessHandles child(pi);
  DWORD code = static_cast<DWORD>(-1);
  // Waits at most 120000 ms; a child still running after that, or one whose exit code cannot be
  // read, is terminated and reported as -1.
  if (WaitForSingleObject(child.process.Get(), 120000) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(child.process.Get(), &code)) {
    TerminateProcess(child.process.Get(), 1);
    code = static_cast<DWORD>(-1);
  }
  return static_cast<int>(code);
}

void KillThisProcess() {
  // The parent reads kKilledExitCode as this process's exit code.
  TerminateProcess(GetCurrentProcess(), kKilledExitCode);
  ExitProcess(kKilledExitCode);
}

Text ExecutableFolder() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  Text path = FromWide(buffer, n);
  return path.substr(0, path.find_last_of(u"\\/") + 1);
}

}  // namespace kavrel
