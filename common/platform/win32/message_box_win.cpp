/*
 * Shows a modal system message box and maps the portable request and answer onto the Win32 call,
 * behind a process-wide message box interface whose object is never destroyed.
 */
#include <windows.h>

#include "common/platform/message_box.h"

namespace kavrel {
namespace {

// Combines one icon flag with one button set; MB_OK is zero, so an Ok request adds no bits and
// None adds no icon.
UINT Style(const MessageBoxRequest& r) {
  UINT style = 0;
  switch (r.icon) {
    case MessageIcon::Error: style |= MB_ICONERROR; break;
    case MessageIcon::Warning: style |= MB_ICONWARNING; break;
    case MessageIcon::Information: style |= MB_ICONINFORMATION; break;
    case MessageIcon::Question: style |= MB_ICONQUESTION; break;
    case MessageIcon::None: break;
  }
  switch (r.buttons) {
    case MessageButtons::OkCancel: style |= MB_OKCANCEL; break;
    case MessageButtons::YesNo: style |= MB_YESNO; break;
    case MessageButtons::YesNoCancel: style |= MB_YESNOCANCEL; break;
    case MessageButtons::Ok: style |= MB_OK; break;
  }
  return style;
}

class WinMessageBoxes final : public MessageBoxes {
 public:
  MessageAnswer Show(const MessageBoxRequest& r) override {
    // An empty caption is passed as null so the system supplies its default title; the owner is
    // passed through as a window handle.
    int answer = ::MessageBoxW(reinterpret_cast<HWND>(r.owner), AsWide(r.text),
                               r.caption.empty() ? nullptr : AsWide(r.caption), Style(r));
    switch (answer) {
      case IDYES: return MessageAnswer::Yes;
      case IDNO: return MessageAnswer::No;
      case IDOK: return MessageAnswer::Ok;
      default: return MessageAnswer::Cancel;  // IDCANCEL, or 0 when no box could be shown
    }
  }
};

}  // namespace

MessageBoxes& SystemMessageBoxes() {
  // Allocated once on first use and never deleted, so the reference stays valid until the process
  // ends.
  static auto* boxes = new WinMessageBoxes();
  return *boxes;
}

}  // namespace kavrel
