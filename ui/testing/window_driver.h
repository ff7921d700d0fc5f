// WindowDriver: drives a skinned window from a test the way a viewer would,
// through the window's own messages (Windows only; tests link it).
//
// Controls are found by name; clicks and double clicks go to the centre of
// the control as mouse messages, typing as WM_CHAR; texts and visibility
// are read from the control tree. RunUntilIdle dispatches the thread's
// queued messages (posted closes, timers already due) until none is left.
// The test's thread must be the window's.
#pragma once

#include <windows.h>

#include "ui/paint_manager.h"

namespace kavrel {

class WindowDriver {
 public:
  WindowDriver(HWND window, CPaintManagerUI& pm) : window_(window), pm_(pm) {}

  // Null when the tree has no control of that name.
  CControlUI* Find(TextView name) const;
  template <typename T>
  T* FindAs(TextView name) const {
    return dynamic_cast<T*>(Find(name));
  }

  // False when the control is missing or not shown (a viewer could not
  // click it); the mouse messages are sent otherwise.
  bool Click(TextView name);
  bool Click(CControlUI* control);
  bool DoubleClick(TextView name);
  bool DoubleClick(CControlUI* control);
  // Clicks the control to focus it, then types `text` into it.
  bool Type(TextView name, TextView text);

  // The control's text; empty when it is missing.
  Text TextOf(TextView name) const;
  // True when the control and every container above it are visible.
  bool IsShown(TextView name) const;
  static bool IsShown(const CControlUI* control);

  // Dispatches queued messages of this thread until the queue is empty.
  // Answers false when messages were still coming after `limitMs`, or at
  // WM_QUIT (which it leaves in the queue for the caller's loop).
  static bool RunUntilIdle(DWORD limitMs = 5000);

 private:
  LPARAM CentreOf(CControlUI* control);

  HWND window_;
  CPaintManagerUI& pm_;
};

}  // namespace kavrel
