// The shell seam: asking the system shell to open something ("open" on a
// program with parameters, an address, a "mailto:" address, a document).
//
// The answer is the shell's own result code: greater than 32 means the shell
// accepted the request (ShellOpenSucceeded), 32 or less is an error, as the
// system shell answers on Windows. Callers that fall back on another way
// test exactly that. Any thread.
#pragma once

#include <cstdint>

#include "common/platform/native_window.h"
#include "common/platform/text.h"

namespace kavrel {

// How the opened program's first window is shown.
enum class ShowState { Hidden, Normal, Minimized, Maximized };

struct ShellOpenRequest {
  Text verb = u"open";
  Text target;         // program, document or address
  Text parameters;     // for a program target; empty for none
  Text workingFolder;  // empty: the caller's current folder
  ShowState show = ShowState::Normal;
  NativeWindow owner = kNoWindow;  // window that owns any error the shell shows
};

class Shell {
 public:
  virtual ~Shell() = default;
  virtual std::intptr_t Open(const ShellOpenRequest& request) = 0;
};

constexpr bool ShellOpenSucceeded(std::intptr_t result) { return result > 32; }

// ShellExecuteW on Windows. Elsewhere an existing program target is started
// with its parameters and anything else is handed to xdg-open; the answer
// is then 33 on success and 2 (file not found) on failure. Never destroyed.
Shell& SystemShell();

}  // namespace kavrel
