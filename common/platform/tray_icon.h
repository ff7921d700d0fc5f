// The notification-area (tray) seam: adds, changes and removes an icon and
// its balloons. The fields are those of the system's notification-icon
// record; the Windows implementation copies them into NOTIFYICONDATAW in the
// size every supported Windows accepts (win32/notify_icon_data.h), so tests
// can check what would reach the system. User-interface thread.
#pragma once

#include <cstdint>

#include "common/platform/native_window.h"
#include "common/platform/text.h"

namespace kavrel {

// Flags of the record, with the system's values.
constexpr unsigned kTrayMessage = 0x1;  // callbackMessage is valid
constexpr unsigned kTrayIcon = 0x2;     // icon is valid
constexpr unsigned kTrayTip = 0x4;      // tip is valid
constexpr unsigned kTrayInfo = 0x10;    // balloon fields are valid
// Balloon icon kinds.
constexpr unsigned kBalloonNone = 0;
constexpr unsigned kBalloonInformation = 1;
constexpr unsigned kBalloonWarning = 2;
constexpr unsigned kBalloonError = 3;
// The tray callback's lParam when the viewer clicks a balloon.
constexpr unsigned kBalloonUserClick = 1024 + 5;
// Buffer sizes of the record, in characters, terminator included.
constexpr std::size_t kTrayTipChars = 128;
constexpr std::size_t kBalloonTitleChars = 64;
constexpr std::size_t kBalloonTextChars = 256;

struct TrayIconFields {
  NativeWindow owner = kNoWindow;
  unsigned id = 0;
  unsigned flags = 0;
  unsigned callbackMessage = 0;
  std::uintptr_t icon = 0;  // HICON
  Text tip;                 // cut to kTrayTipChars - 1 characters
  Text balloonTitle;        // cut to kBalloonTitleChars - 1
  Text balloonText;         // cut to kBalloonTextChars - 1
  unsigned balloonTimeoutMs = 0;
  unsigned balloonIcon = kBalloonNone;
};

enum class TrayCommand { Add, Modify, Delete };

class TrayIconSeam {
 public:
  virtual ~TrayIconSeam() = default;
  // True when the system accepted the command.
  virtual bool Notify(TrayCommand command, const TrayIconFields& fields) = 0;
};

// Shell_NotifyIconW on Windows; elsewhere there is no tray and every command
// answers false. Never destroyed.
TrayIconSeam& SystemTrayIcon();

}  // namespace kavrel
