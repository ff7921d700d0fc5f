// What the main window does for each notification of its skin: the
// dispatch table on notification type, then sender name (for row
// notifications, the name of the list owning the row). The first matching
// row wins; anything else is ignored. Also the rule that keeps the screen
// saver and monitor power-off away while the player is busy.
#pragma once

#include <cstdint>
#include <functional>

#include "common/platform/text.h"

namespace kavrel {

enum class MainCommand {
  None,
  Close,
  Maximise,
  Restore,
  Minimise,
  CompactMode,
  NormalMode,
  StayOnTop,
  StopStayingOnTop,
  OpenApps,
  OpenHomePage,
  QueryUser,
  FeedbackMail,
  StartUpdater,
  OpenLogin,
  Logout,
  OpenRegisterPage,
  OpenPasswordPage,
  RetryGuideLoad,
  RetryListLoad,
  PageUp,
  PageDown,
  GuideNowPlaying,
  GuideNextProgrammes,
  GuideDay1,
  GuideDay2,
  GuideDay3,
  ShowChannelGuide,
  PlayFromGuide,
  PlayFromList,
  SelectGroup,
};

// `name`: the sender's name, or for "itemclick" and "itemdoubleclick" the
// name of the list the row belongs to.
MainCommand CommandForNotification(TextView type, TextView name);

// System commands (the low four bits of WM_SYSCOMMAND's wParam are the
// system's own and are ignored).
constexpr unsigned kScreenSaveCommand = 0xF140;
constexpr unsigned kMonitorPowerCommand = 0xF170;
// True when the command must be swallowed: a screen-saver start or monitor
// power-off while the player answers non-zero to its busy query.
bool SwallowSystemCommand(unsigned command, const std::function<std::int32_t()>& playerBusy);

}  // namespace kavrel
