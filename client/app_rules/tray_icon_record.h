// TrayIconRecord: the main window's notification-area icon and its balloons,
// over the tray seam. It keeps the system's record (owner, id 130, callback
// WM_TRAY_NOTIFY, icon, tooltip, balloon fields), whether the icon is shown,
// and what a click on the current balloon sends to the main window.
// User-interface thread.
#pragma once

#include <cstdint>

#include "common/platform/tray_icon.h"

namespace kavrel {

constexpr unsigned kTrayIconId = 130;
constexpr unsigned kBalloonTimeoutMs = 10000;
constexpr int kNoBalloonMessage = -1;

class TrayIconRecord {
 public:
  explicit TrayIconRecord(TrayIconSeam& seam) : seam_(seam) {}

  // Adds the icon when `owner` is a window and the tooltip is shorter than
  // 128 characters (a longer one is not cut: the icon is not added). The
  // shown flag becomes the system's answer; false when skipped.
  bool Add(NativeWindow owner, const Text& tooltip, std::uintptr_t icon);
  // Deletes the icon when it is shown.
  void Delete();
  // Shows a balloon (information icon, 10 s) with the title and text cut to
  // their buffers; a click on it sends `clickMessage` with `clickWParam`.
  // Replaces the previous balloon's click.
  void ShowBalloon(const Text& title, const Text& text, int clickMessage,
                   std::uintptr_t clickWParam);

  bool Shown() const { return shown_; }
  const TrayIconFields& Fields() const { return fields_; }
  int BalloonClickMessage() const { return clickMessage_; }
  std::uintptr_t BalloonClickWParam() const { return clickWParam_; }
  std::intptr_t BalloonClickLParam() const { return 0; }

 private:
  TrayIconSeam& seam_;
  TrayIconFields fields_;
  bool shown_ = false;
  int clickMessage_ = kNoBalloonMessage;
  std::uintptr_t clickWParam_ = 0;
};

}  // namespace kavrel
