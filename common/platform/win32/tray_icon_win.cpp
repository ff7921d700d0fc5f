/*
 * Adds, changes and removes notification area icons by building the shell's record from the
 * portable fields and passing it to the shell.
 */
#include <algorithm>

#include "common/platform/win32/notify_icon_data.h"

namespace kavrel {
namespace {

template <size_t N>
void CopyCut(wchar_t (&buffer)[N], const Text& text) {
  // Leaves room for the terminator: a 200-character text in a 128-slot buffer keeps 127 characters
  // and the rest of the buffer is zeroed.
  size_t n = std::min(text.size(), N - 1);
  std::copy_n(AsWide(text), n, buffer);
  std::fill(buffer + n, buffer + N, L'\0');
}

class WinTrayIcon final : public TrayIconSeam {
 public:
  bool Notify(TrayCommand command, const TrayIconFields& fields) override {
    NOTIFYICONDATAW data = ToNotifyIconData(fields);
    // Any command other than Add or Modify becomes a delete.
    DWORD message = command == TrayCommand::Add      ? NIM_ADD
                    : command == TrayCommand::Modify ? NIM_MODIFY
                                                     : NIM_DELETE;
    return ::Shell_NotifyIconW(message, &data) != FALSE;
  }
};

}  // namespace

NOTIFYICONDATAW ToNotifyIconData(const TrayIconFields& f) {
  NOTIFYICONDATAW data{};
  // The declared size, not sizeof, tells the shell which fields to read, so later fields are
  // ignored.
  data.cbSize = kNotifyIconDataSize;
  data.hWnd = reinterpret_cast<HWND>(f.owner);
  data.uID = f.id;
  data.uFlags = f.flags;
  data.uCallbackMessage = f.callbackMessage;
  data.hIcon = reinterpret_cast<HICON>(f.icon);
  CopyCut(data.szTip, f.tip);
  CopyCut(data.szInfoTitle, f.balloonTitle);
  CopyCut(data.szInfo, f.balloonText);
  data.uTimeout = f.balloonTimeoutMs;
  data.dwInfoFlags = f.balloonIcon;
  return data;
}

TrayIconSeam& SystemTrayIcon() {
  static auto* tray = new WinTrayIcon();
  return *tray;
}

}  // namespace kavrel
