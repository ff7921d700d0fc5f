/*
 * Drives the window only through SendMessageW, so each input is handled by the window procedure
 * before the call returns. Positions come from the paint manager's tree after a fresh layout. Each
 * click checks IsShown first and sends nothing when it fails.
 */
#include "ui/testing/window_driver.h"

namespace kavrel {

CControlUI* WindowDriver::Find(TextView name) const { return pm_.FindControl(name); }

bool WindowDriver::IsShown(const CControlUI* control) {
  // Walks up to the root, and any hidden ancestor hides the control; a null control answers false.
  for (const CControlUI* c = control; c; c = c->GetParent())
    if (!c->IsVisible()) return false;
  return control != nullptr;
}

bool WindowDriver::IsShown(TextView name) const { return IsShown(Find(name)); }

Text WindowDriver::TextOf(TextView name) const {
  CControlUI* c = Find(name);
  return c ? c->GetText() : Text();
}

LPARAM WindowDriver::CentreOf(CControlUI* control) {
  // Laying out first gives a control shown or added since the last layout a real position.
  pm_.UpdateLayout();
  const UiRect& r = control->GetPos();
  return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

bool WindowDriver::Click(CControlUI* control) {
  if (!IsShown(control)) return false;
  // The move comes before the press, as a real pointer's would, so the control under the point
  // sees the pointer arrive.
  LPARAM at = CentreOf(control);
  ::SendMessageW(window_, WM_MOUSEMOVE, 0, at);
  ::SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(window_, WM_LBUTTONUP, 0, at);
  return true;
}

bool WindowDriver::Click(TextView name) { return Click(Find(name)); }

bool WindowDriver::DoubleClick(CControlUI* control) {
  if (!IsShown(control)) return false;
  // Down, up, double-click, up is the order Windows sends for a double click on a class with
  // CS_DBLCLKS.
  LPARAM at = CentreOf(control);
  ::SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(window_, WM_LBUTTONUP, 0, at);
  ::SendMessageW(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  ::SendMessageW(window_, WM_LBUTTONUP, 0, at);
  return true;
}

bool WindowDriver::DoubleClick(TextView name) { return DoubleClick(Find(name)); }

bool WindowDriver::Type(TextView name, TextView text) {
  if (!Click(name)) return false;
  // An lParam of 1 is a repeat count of one; each character goes to whatever the click focused.
  for (char16_t ch : text) ::SendMessageW(window_, WM_CHAR, ch, 1);
  return true;
}

bool WindowDriver::RunUntilIdle(DWORD limitMs) {
  const DWORD start = ::GetTickCount();
  MSG msg;
  for (;;) {
    // The peek does not remove, so a WM_QUIT found here stays queued when the loop answers false.
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) return true;
    // Checked after the peek: one slow message (Wine may take seconds to
    // destroy a window) does not count as a queue that never empties.
    if (msg.message == WM_QUIT || ::GetTickCount() - start >= limitMs) return false;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace kavrel
