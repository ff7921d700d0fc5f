#include <windows.h>

#include "common/platform/process_start.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel {
namespace {

class WinProcessStarter final : public ProcessStarter {
 public:
  bool Start(const ProcessStart& start) override {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line: give it a copy.
    Text commandLine = start.commandLine;
    BOOL created = ::CreateProcessW(
        AsWide(start.program), commandLine.empty() ? nullptr : AsWide(commandLine), nullptr,
        nullptr, FALSE, 0, nullptr,
        start.workingFolder.empty() ? nullptr : AsWide(start.workingFolder), &startup, &info);
    if (!created) return false;
    const ProcessHandles started(info);  // not waited for: closed on return
    return true;
  }
};

}  // namespace

ProcessStarter& SystemProcessStarter() {
  static auto* starter = new WinProcessStarter();
  return *starter;
}

}  // namespace kavrel
