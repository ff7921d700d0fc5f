/*
 * Opens a file, folder or address through the Windows shell, behind a process-wide interface.
 */
#include <windows.h>
#include <shellapi.h>

#include "common/platform/shell_open.h"

namespace kavrel {
namespace {

// Normal, and any value not listed, falls through to SW_SHOWNORMAL.
int ShowCommand(ShowState show) {
  switch (show) {
    case ShowState::Hidden: return SW_HIDE;
    case ShowState::Minimized: return SW_SHOWMINIMIZED;
    case ShowState::Maximized: return SW_SHOWMAXIMIZED;
    case ShowState::Normal: break;
  }
  return SW_SHOWNORMAL;
}

// Empty texts become null so the shell applies its own default, such as the default verb.
const wchar_t* OrNull(const Text& t) { return t.empty() ? nullptr : AsWide(t); }

class WinShell final : public Shell {
 public:
  std::intptr_t Open(const ShellOpenRequest& r) override {
    HINSTANCE result =
        ::ShellExecuteW(reinterpret_cast<HWND>(r.owner), OrNull(r.verb), AsWide(r.target),
                        OrNull(r.parameters), OrNull(r.workingFolder), ShowCommand(r.show));
    // The shell's answer is returned as an integer; values above 32 mean success, smaller ones are
    // error codes.
    return reinterpret_cast<std::intptr_t>(result);
  }
};

}  // namespace

Shell& SystemShell() {
  static auto* shell = new WinShell();
  return *shell;
}

}  // namespace kavrel
