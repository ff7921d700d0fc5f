#include <windows.h>

#include <chrono>
#include <thread>

#include "common/platform/win32/unique_handle.h"
#include "tools/service-emulator/testing/emulator_process_platform.h"

namespace kavrel::emulator {
namespace {

// Wine runs a Linux program in a process of its own that Windows functions
// cannot wait for or end: the harness ends it through its shutdown path, and
// the program ends by itself when this process does (--exit-with-parent).
class WineLinuxProcess : public EmulatorProcess::Process {
 public:
  bool Ended() override { return false; }
  void WaitOrKill() override {
    // Give the shutdown request time to close the servers before the next
    // test starts others.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
};

std::wstring Quoted(const std::string& argument) {
  const Text text = Utf8ToText(argument);
  return L"\"" + std::wstring(text.begin(), text.end()) + L"\"";
}

}  // namespace

std::unique_ptr<EmulatorProcess::Process> EmulatorProcess::Process::Launch(
    const std::string& program, const std::vector<std::string>& arguments) {
  const Text path = HostPath(program);
  std::wstring commandLine = Quoted(program);
  for (const std::string& argument : arguments) commandLine += L" " + Quoted(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(path.c_str()), commandLine.data(), nullptr,
                      nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return nullptr;
  // Whatever Wine hands back for a Linux program is of no further use: closed
  // on return.
  const ProcessHandles handedBack(info);
  return std::make_unique<WineLinuxProcess>();
}

// Wine shows the Linux root as drive Z:.
Text HostPath(const std::string& linuxPath) {
  Text path = u"Z:" + Utf8ToText(linuxPath);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

void RemoveEmptyFolder(const Text& path) {
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(path.c_str()));
}

std::string EnvironmentValue(const char* name) {
  char buffer[4096];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace kavrel::emulator
