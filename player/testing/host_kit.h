// What the player's tests and benchmarks need to host the control besides
// the registration-free activation (ScopedActivationContext in
// common/platform/win32/activation_context.h, with the manifest beside the
// DLL): a message pump that runs for a while or until a condition holds, and
// the process's figures. Windows only; used on the thread that hosts the
// control.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kavrel::player::testing {

// Runs this thread's window messages for `ms` milliseconds.
void Pump(DWORD ms);
// Pumps until `done` answers true or `ms` pass; whether it did.
bool PumpUntil(DWORD ms, const std::function<bool()>& done);

std::wstring Widen(const std::string& ascii);

// What the process holds, for the switch test and the memory benchmark.
struct ProcessFigures {
  int threads = 0;             // Windows threads (Toolhelp)
  int handles = 0;             // open handles
  double committedMb = 0;      // committed memory (PagefileUsage: Wine fills it)
  int hostThreads = -1;        // the Linux process's threads (GStreamer's too); -1 outside Wine
  double addressSpaceMb = -1;  // the Linux process's address space (VmSize); -1 outside Wine
};
ProcessFigures MeasureProcess();

// Threads of this process (Toolhelp).
int CountThreads();
// Open handles of this process, found by asking about each handle value
// (GetProcessHandleCount answers 0 under Wine).
int CountHandles();

}  // namespace kavrel::player::testing
