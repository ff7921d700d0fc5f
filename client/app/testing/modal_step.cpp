/*
 * Keeps one pending step in a file-level pointer and runs it from a thread timer callback, so it
 * fires inside whichever message loop the thread is blocked in.
 */
#include "client/app/testing/modal_step.h"

#include <windows.h>

namespace kavrel {

namespace {
std::function<void()>* g_step = nullptr;

void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  std::function<void()>* step = g_step;
  g_step = nullptr;
  if (step && *step) (*step)();
}
}  // namespace

void RunFromNextLoop(std::function<void()>* step) {
  g_step = step;
  ::SetTimer(nullptr, 0, 10, RunStep);
}

}  // namespace kavrel
