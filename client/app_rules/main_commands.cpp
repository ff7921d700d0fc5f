/*
 * Maps a skin notification to a main-window command by a linear search over a fixed table of type
 * and name pairs. It also decides whether a system command is swallowed while the player is busy.
 * Table order is matching order, so if a pair were listed twice, the first row would win.
 */
#include "client/app_rules/main_commands.h"

namespace kavrel {
namespace {

// Each table entry holds a notification type, a sender name and the command they yield. Several
// names can yield the same command; for example, hidebtn and cutbtn both give CompactMode.
struct Row {
  const char16_t* type;
  const char16_t* name;
  MainCommand command;
};

// In the order the window checks them.
constexpr Row kRows[] = {
    {u"click", u"closebtn", MainCommand::Close},
    {u"click", u"maxbtn", MainCommand::Maximise},
    {u"click", u"resbtn", MainCommand::Restore},
    {u"click", u"minbtn", MainCommand::Minimise},
    {u"click", u"hidebtn", MainCommand::CompactMode},
    {u"click", u"cutbtn", MainCommand::CompactMode},
    {u"click", u"showbtn", MainCommand::NormalMode},
    {u"click", u"normalbtn", MainCommand::NormalMode},
    {u"click", u"topbtn", MainCommand::StayOnTop},
    {u"click", u"notopbtn", MainCommand::StopStayingOnTop},
    {u"click", u"appbtn", MainCommand::OpenApps},
    {u"click", u"homebtn", MainCommand::OpenHomePage},
    {u"click", u"queryuser", MainCommand::QueryUser},
    {u"click", u"feedbtn", MainCommand::FeedbackMail},
    {u"click", u"upgradebtn", MainCommand::StartUpdater},
    {u"click", u"loginbtn", MainCommand::OpenLogin},
    {u"click", u"logoutbtn", MainCommand::Logout},
    {u"click", u"regbtn", MainCommand::OpenRegisterPage},
    {u"click", u"modifypsd", MainCommand::OpenPasswordPage},
    {u"click", u"noticeloadbtn", MainCommand::RetryGuideLoad},
    {u"click", u"listloadbtn", MainCommand::RetryListLoad},
    {u"click", u"pgupbtn", MainCommand::PageUp},
    {u"click", u"pgdnbtn", MainCommand::PageDown},
    {u"selectchanged", u"guideplaying", MainCommand::GuideNowPlaying},
    {u"selectchanged", u"guideplay", MainCommand::GuideNextProgrammes},
    {u"selectchanged", u"guidefirstday", MainCommand::GuideDay1},
    {u"selectchanged", u"guidesecondday", MainCommand::GuideDay2},
    {u"selectchanged", u"guidethirdday", MainCommand::GuideDay3},
    {u"itemclick", u"channellist", MainCommand::ShowChannelGuide},
    {u"itemdoubleclick", u"playinglist", MainCommand::PlayFromGuide},
    {u"itemdoubleclick", u"channellist", MainCommand::PlayFromList},
    {u"itemselect", u"channeltype", MainCommand::SelectGroup},
};

}  // namespace

MainCommand CommandForNotification(TextView type, TextView name) {
  for (const Row& row : kRows)
    if (type == row.type && name == row.name) return row.command;
  return MainCommand::None;
}

bool SwallowSystemCommand(unsigned command, const std::function<std::int32_t()>& playerBusy) {
  // Masking with 0xFFF0 drops the low four bits; for example, 0xF172 becomes 0xF170 and counts as
  // a monitor power-off.
  unsigned kind = command & 0xFFF0u;
  if (kind != kScreenSaveCommand && kind != kMonitorPowerCommand) return false;
  // With no busy query, or a query answering 0, the command passes through; any non-zero answer
  // swallows it.
  return playerBusy && playerBusy() != 0;
}

}  // namespace kavrel
