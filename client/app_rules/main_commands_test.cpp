// The main window's notification table row by row, and the screen-saver
// rule with a player answering 0 and 1.
#include "client/app_rules/main_commands.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Restates the whole table separately from kRows, so a row changed in only one place fails here.
// The cases that meet no row check exact, case-sensitive matching on both type and name.
TEST(MainCommandsTest, EveryRowOfTheTable) {
  struct Case {
    const char16_t* type;
    const char16_t* name;
    MainCommand command;
  };
  const Case cases[] = {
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
      // Types and names that meet no row.
      {u"selectchanged", u"closebtn", MainCommand::None},
      {u"click", u"guideplaying", MainCommand::None},
      {u"itemclick", u"playinglist", MainCommand::None},
      {u"itemdoubleclick", u"firstdaylist", MainCommand::None},
      {u"itemselect", u"channellist", MainCommand::None},
      {u"click", u"CLOSEBTN", MainCommand::None},
      {u"click", u"", MainCommand::None},
      {u"textchanged", u"channeltype", MainCommand::None},
  };
  // Each failing case prints its type and name, converted to UTF-8, so the rows can be told apart.
  for (const Case& c : cases)
    EXPECT_EQ(CommandForNotification(c.type, c.name), c.command)
        << TextToUtf8(c.type) << " " << TextToUtf8(c.name);
}

// Covers both watched commands with a busy and an idle player, a command with low bits set, and
// two other commands that pass even when the player is busy.
TEST(MainCommandsTest, TheScreenSaverWaitsOnlyWhileThePlayerIsBusy) {
  auto busy = [] { return std::int32_t{1}; };
  auto idle = [] { return std::int32_t{0}; };
  struct Case {
    unsigned command;
    bool playerBusy;
    bool swallowed;
  };
  for (Case c : {Case{kScreenSaveCommand, true, true}, Case{kScreenSaveCommand, false, false},
                 Case{kMonitorPowerCommand, true, true}, Case{kMonitorPowerCommand, false, false},
                 Case{kMonitorPowerCommand | 0x2, true, true},  // low bits are the system's own
                 Case{0xF030 /* maximise */, true, false}, Case{0xF060 /* close */, true, false}}) {
    EXPECT_EQ(
        SwallowSystemCommand(c.command, c.playerBusy ? std::function<std::int32_t()>(busy) : idle),
        c.swallowed)
        << std::hex << c.command;
  }
  // An empty std::function is checked before it is called, so with no player the command is never
  // swallowed and nothing is invoked.
  EXPECT_FALSE(SwallowSystemCommand(kScreenSaveCommand, nullptr))
      << "no player: nothing to protect";
}

}  // namespace
}  // namespace kavrel
