/*
 * Builds the system's tray record and hands each change to the seam: Add fills a fresh record and
 * keeps the seam's answer as the shown flag, Delete sends the record only while shown, and
 * ShowBalloon adds the balloon fields to the kept record, keeping its owner, id and tooltip, and
 * sends a modify.
 */
#include "client/app_rules/tray_icon_record.h"

#include "client/messages/client_messages.h"

namespace kavrel {

bool TrayIconRecord::Add(NativeWindow owner, const Text& tooltip, std::uintptr_t icon) {
  // Cleared first so a skipped or refused Add leaves the icon counted as not shown.
  shown_ = false;
  if (owner == kNoWindow || tooltip.size() >= kTrayTipChars) return false;
  fields_ = TrayIconFields{};
  fields_.owner = owner;
  fields_.id = kTrayIconId;
  fields_.icon = icon;
  fields_.flags = kTrayMessage | kTrayIcon | kTrayTip;
  fields_.callbackMessage = WM_TRAY_NOTIFY;
  fields_.tip = tooltip;
  shown_ = seam_.Notify(TrayCommand::Add, fields_);
  return shown_;
}

void TrayIconRecord::Delete() {
  if (!shown_) return;
  fields_.flags = 0;
  seam_.Notify(TrayCommand::Delete, fields_);
  shown_ = false;
}

void TrayIconRecord::ShowBalloon(const Text& title, const Text& text, int clickMessage,
                                 std::uintptr_t clickWParam) {
  fields_.flags = kTrayMessage | kTrayIcon | kTrayTip | kTrayInfo;
  fields_.balloonIcon = kBalloonInformation;
  fields_.balloonTimeoutMs = kBalloonTimeoutMs;
  // Cut one short of each buffer: in the tests 70 title characters become 63 and 300 text
  // characters become 255.
  fields_.balloonTitle = title.substr(0, kBalloonTitleChars - 1);
  fields_.balloonText = text.substr(0, kBalloonTextChars - 1);
  clickMessage_ = clickMessage;
  clickWParam_ = clickWParam;
  seam_.Notify(TrayCommand::Modify, fields_);
}

}  // namespace kavrel
