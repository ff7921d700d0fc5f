// The tray record: what reaches the system when the icon is added, deleted
// and a balloon is shown, and the tooltip limit.
#include "client/app_rules/tray_icon_record.h"

#include <gtest/gtest.h>

#include "client/messages/client_messages.h"
#include "common/platform/testing/fake_effects.h"

namespace kavrel {
namespace {

// Any value but kNoWindow passes Add's owner check.
constexpr NativeWindow kOwner = 0x4242;

TEST(TrayIconRecordTest, AddingFillsTheRecordAndDeletingHappensOnce) {
  FakeTrayIcon tray;
  TrayIconRecord record(tray);
  // No balloon shown yet, so no click message is set.
  EXPECT_EQ(record.BalloonClickMessage(), kNoBalloonMessage);
  ASSERT_TRUE(record.Add(kOwner, u"Kavrel", 0x99));
  ASSERT_EQ(tray.calls.size(), 1u);
  EXPECT_EQ(tray.calls[0].command, TrayCommand::Add);
  const TrayIconFields& f = tray.calls[0].fields;
  EXPECT_EQ(f.owner, kOwner);
  EXPECT_EQ(f.id, 130u);
  EXPECT_EQ(f.callbackMessage, WM_TRAY_NOTIFY);
  EXPECT_EQ(f.flags, kTrayMessage | kTrayIcon | kTrayTip);
  EXPECT_EQ(f.icon, 0x99u);
  EXPECT_EQ(f.tip, u"Kavrel");
  EXPECT_TRUE(record.Shown());

  record.Delete();
  // The first Delete cleared the shown flag, so this one sends nothing.
  record.Delete();
  EXPECT_EQ(tray.CallsOf(TrayCommand::Delete).size(), 1u);
  EXPECT_FALSE(record.Shown());
}

TEST(TrayIconRecordTest, TheTooltipMustBeShorterThan128Characters) {
  FakeTrayIcon tray;
  TrayIconRecord record(tray);
  EXPECT_TRUE(record.Add(kOwner, Text(127, u'x'), 1));
  EXPECT_EQ(tray.calls.back().fields.tip.size(), 127u);
  // Rejected before the seam is called, and it also clears the shown flag that the first Add had
  // set.
  EXPECT_FALSE(record.Add(kOwner, Text(128, u'x'), 1));
  EXPECT_FALSE(record.Shown());
  EXPECT_EQ(tray.calls.size(), 1u) << "a tooltip of 128 characters adds nothing";
  // No owner window: skipped the same way.
  EXPECT_FALSE(record.Add(kNoWindow, u"Kavrel", 1));
  record.Delete();
  EXPECT_TRUE(tray.CallsOf(TrayCommand::Delete).empty()) << "nothing shown, nothing deleted";
}

TEST(TrayIconRecordTest, TheShownFlagIsTheSystemsAnswer) {
  FakeTrayIcon tray;
  // The fake refuses the add, and Add returns that refusal.
  tray.accept = false;
  TrayIconRecord record(tray);
  EXPECT_FALSE(record.Add(kOwner, u"Kavrel", 1));
  EXPECT_FALSE(record.Shown());
}

TEST(TrayIconRecordTest, ABalloonCarriesItsFieldsAndReplacesTheClickOfThePrevious) {
  FakeTrayIcon tray;
  TrayIconRecord record(tray);
  record.Add(kOwner, u"Kavrel", 1);
  record.ShowBalloon(Text(70, u'T'), Text(300, u'B'), WM_UPGRADE_BALLOON_CLICK, 0);
  ASSERT_EQ(tray.calls.back().command, TrayCommand::Modify);
  const TrayIconFields& f = tray.calls.back().fields;
  // The expected 0x17 is the value of the four flags Message, Icon, Tip and Info together.
  EXPECT_EQ(f.flags, 0x17u);
  EXPECT_EQ(f.balloonIcon, kBalloonInformation);
  EXPECT_EQ(f.balloonTimeoutMs, 10000u);
  EXPECT_EQ(f.balloonTitle, Text(63, u'T'));
  EXPECT_EQ(f.balloonText, Text(255, u'B'));
  // The balloon is added to the record kept by Add, so the tooltip is still there.
  EXPECT_EQ(f.tip, u"Kavrel");
  EXPECT_EQ(record.BalloonClickMessage(), static_cast<int>(WM_UPGRADE_BALLOON_CLICK));

  // A second balloon overwrites the click message and its wParam; the lParam is always 0.
  record.ShowBalloon(u"Expiry", u"renew", WM_OPEN_RENEW_PAGE, 77);
  EXPECT_EQ(record.BalloonClickMessage(), static_cast<int>(WM_OPEN_RENEW_PAGE));
  EXPECT_EQ(record.BalloonClickWParam(), 77u);
  EXPECT_EQ(record.BalloonClickLParam(), 0);
}

}  // namespace
}  // namespace kavrel
