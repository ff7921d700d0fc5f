// The channel column over the main window's skin (its control tree without
// a window), the fake service and the recording stand-in player.
#include "client/app/channel_column.h"

#include <windows.h>
#include <ole2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "client/app/player_host.h"
#include "client/app/testing/fake_service.h"
#include "client/app/testing/main_skin.h"
#include "client/app/testing/recording_player.h"
#include "client/app_rules/tray_icon_record.h"
#include "client/foundation/stream_cipher.h"
#include "client/messages/client_messages.h"
#include "client/stats/usage_queue_file.h"
#include "client/stats/usage_reporter.h"
#include "common/platform/files.h"
#include "common/platform/program_folder.h"
#include "common/platform/testing/fake_effects.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/text/format.h"
#include "ui/gdiplus.h"
#include "ui/paint_manager.h"

namespace kavrel {
namespace {

using Calls = std::vector<std::string>;

constexpr char16_t kStream[] = u"rtmp://127.0.0.1/live/news1";

// Two groups; a free channel, a paid one, and one of each group.
const char kCatalogue[] =
    "<groups>"
    "<group name=\"News\" id=\"g1\" isGroup=\"1\" classifyCode=\"c1\">"
    "<channel><id>10</id><resId>1</resId><code>K10</code><name>Free News</name>"
    "<status>1</status><isCharge>0</isCharge></channel>"
    "<channel><id>12</id><resId>1</resId><code>K12</code><name>Paid News</name>"
    "<status>1</status><isCharge>1</isCharge></channel>"
    "</group>"
    "<group name=\"Sport\" id=\"g2\" isGroup=\"1\" classifyCode=\"c2\">"
    "<channel><id>20</id><resId>1</resId><code>K20</code><name>Sport One</name>"
    "<status>1</status><isCharge>0</isCharge></channel>"
    "<channel><id>21</id><resId>1</resId><code>K21</code><name>Science</name>"
    "<status>1</status><isCharge>0</isCharge></channel>"
    "</group></groups>";

std::string FeeAnswer(const std::string& status, const std::string& time = "0") {
  return "<result>" + (status.empty() ? std::string() : "<status>" + status + "</status>") +
         "<url>" + TextToUtf8(EncodeStreamAddress(kStream)) + "</url><time>" + time +
         "</time></result>";
}

// What was drawn inside one rectangle, in order.
class RowCanvas : public UiCanvas {
 public:
  explicit RowCanvas(const UiRect& row) : row_(row) {}
  void FillRect(const UiRect& rect, UiColor) override {
    if (IsRow(rect)) drawn.push_back(u"fill");
  }
  void FrameRect(const UiRect&, UiColor, int) override {}
  bool DrawImage(const UiImage& image, const UiRect& dest) override {
    if (IsRow(dest)) drawn.push_back(image.file);
    return true;
  }
// <windows.h> renames DrawText, after the toolkit's header declared it.
#pragma push_macro("DrawText")
#undef DrawText
  void DrawText(TextView, const UiRect&, UiColor, int, unsigned) override {}
#pragma pop_macro("DrawText")
  void PushClip(const UiRect&) override {}
  void PopClip() override {}
  std::vector<Text> drawn;

 private:
  bool IsRow(const UiRect& r) const {
    return r.left == row_.left && r.top == row_.top && r.right == row_.right &&
           r.bottom == row_.bottom;
  }
  UiRect row_;
};

// The main window's side of the column, recorded.
class FakeColumnWindow : public ChannelColumnWindow {
 public:
  void StartTimer(unsigned id, unsigned periodMs) override { timers[id] = periodMs; }
  void StopTimer(unsigned id) override { timers.erase(id); }
  void OpenLoginWindow() override {
    ++loginWindows;
    if (onLogin) onLogin();
  }
  void MoveListLoadingPicture(const UiRect& rect) override { picture = rect; }
  void ShowListLoadingPicture(bool show) override { pictureShown = show; }
  void CloseUserChannelPanel() override { ++panelsClosed; }
  NativeWindow Window() const override { return kNoWindow; }

  std::map<unsigned, unsigned> timers;
  int loginWindows = 0;
  std::function<void()> onLogin;
  UiRect picture;
  bool pictureShown = false;
  int panelsClosed = 0;
};

class ColumnSink : public INotifyUI {
 public:
  explicit ColumnSink(ChannelColumn*& column) : column_(column) {}
  void Notify(TNotifyUI& msg) override {
    if (column_) column_->Notify(msg);
  }

 private:
  ChannelColumn*& column_;
};

class ChannelColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    playerClass = std::make_unique<RecordingPlayerClass>(playerLog);
    mainWindow = ::CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, 0, 0, 936, 600,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(LoadMainSkin(pm));
    pm.AddNotifier(&sink);
  }
  void TearDown() override {
    column.reset();
    player.reset();
    if (::IsWindow(mainWindow)) ::DestroyWindow(mainWindow);
    playerClass.reset();
    ::OleUninitialize();
  }

  // The service started with `catalogue`, the player made as the main
  // window makes it, and the column over both.
  void Start(const std::string& catalogue = kCatalogue) {
    service.Start(catalogue);
    player =
        std::make_unique<PlayerHost>(service.session(), service.catalog(), kRecordingPlayerClsid);
    player->SetSleeper([](unsigned) {});
    player->StartIn(mainWindow);
    ChannelColumnServices services{
        &service.catalog(), &service.session(),      player.get(), &tray, usage, &warnings,
        fakes.AsEffects(),  [this] { return nowMs; }};
    column = std::make_unique<ChannelColumn>(pm, window, services);
    columnPtr = column.get();
    column->ShowChannelList();
    pm.UpdateLayout(true);
    playerLog.calls.clear();
  }
  void SignIn(int outRule = 3) {
    ASSERT_TRUE(service.SignIn(60000, outRule));
    column->OnLoginDone();
    service.http.ClearRecords();
  }

  CListUI* List(const char16_t* name) { return dynamic_cast<CListUI*>(pm.FindControl(name)); }
  CComboUI* Groups() { return dynamic_cast<CComboUI*>(pm.FindControl(u"channeltype")); }
  std::vector<Text> Texts(CContainerUI* list) {
    std::vector<Text> texts;
    auto* l = dynamic_cast<CListUI*>(list);
    const int n = l ? l->GetItemCount() : list->GetCount();
    for (int i = 0; i < n; ++i)
      texts.push_back(l ? l->GetItem(i)->GetText() : list->GetItemAt(i)->GetText());
    return texts;
  }
  int IndexOf(CListUI* list, const Text& text) {
    for (int i = 0; i < list->GetItemCount(); ++i)
      if (list->GetItem(i)->GetText() == text) return i;
    return -1;
  }
  // A viewer's double click on the row of "channellist" showing `name`.
  void DoubleClick(const Text& name) {
    CListUI* list = List(u"channellist");
    const int index = IndexOf(list, name);
    ASSERT_GE(index, 0) << TextToUtf8(name);
    list->SelectItem(index);
    pm.SendNotify(list->GetItem(index), u"itemdoubleclick");
  }
  Text MarkOf(const char16_t* listName, const Text& text) {
    CListUI* list = List(listName);
    const int index = IndexOf(list, text);
    return index < 0 ? u"(none)" : list->GetItem(index)->GetBkImage().file;
  }
  size_t FeeChecks() { return service.http.RequestedUrls(service.Url(u"pcFeeAuth.action")).size(); }
  std::vector<TrayIconFields> Balloons() { return fakes.tray.CallsOf(TrayCommand::Modify); }

  RecordingPlayerLog playerLog;
  std::unique_ptr<RecordingPlayerClass> playerClass;
  FakeService service;
  FakeEffects fakes;
  TrayIconRecord tray{fakes.tray};
  ManualClock clock{UtcSecondsOf(2026, 12, 12, 10, 0, 0), 0};
  ExpiryWarnings warnings{clock};
  HWND mainWindow = nullptr;
  CControlManagerUI pm;
  FakeColumnWindow window;
  ChannelColumn* columnPtr = nullptr;
  ColumnSink sink{columnPtr};
  std::unique_ptr<PlayerHost> player;
  std::unique_ptr<ChannelColumn> column;
  UsageReporter* usage = nullptr;
  std::int64_t nowMs = 100000;
};

// The groups follow the skin's all-channels row with a drop-down one row
// taller than the groups; choosing a group lists its channels only.
TEST_F(ChannelColumnTest, ListsGroupsAndChannels) {
  Start();
  EXPECT_EQ(Texts(Groups()).size(), 3u);
  EXPECT_EQ(Groups()->GetItemAt(0)->GetName(), kAllChannelsItem);
  EXPECT_EQ(Groups()->GetItemAt(1)->GetName(), u"g1");
  EXPECT_EQ(Groups()->GetItemAt(2)->GetText(), u"Sport");
  EXPECT_EQ(Groups()->GetDropBoxSize().cx, 99);
  EXPECT_EQ(Groups()->GetDropBoxSize().cy, 3 * 29);
  EXPECT_EQ(Texts(List(u"channellist")),
            (std::vector<Text>{u"Free News", u"Paid News", u"Sport One", u"Science"}));
  CControlUI* first = List(u"channellist")->GetItem(0);
  EXPECT_EQ(first->GetName(), u"101");
  EXPECT_EQ(first->GetToolTip(), u"Free News");
  EXPECT_TRUE(pm.FindControl(u"listlayout")->IsVisible());
  EXPECT_FALSE(pm.FindControl(u"listload")->IsVisible());

  Groups()->SelectItem(2);
  EXPECT_EQ(Texts(List(u"channellist")), (std::vector<Text>{u"Sport One", u"Science"}));
  Groups()->SelectItem(0);
  EXPECT_EQ(Texts(List(u"channellist")).size(), 4u);

  // A catalogue shown again (WM_CATALOGUE_READY) does not list its groups twice.
  column->ShowChannelList();
  EXPECT_EQ(Texts(Groups()),
            (std::vector<Text>{Groups()->GetItemAt(0)->GetText(), u"News", u"Sport"}));
}

// With six groups or more the drop-down is seven rows high.
TEST_F(ChannelColumnTest, GroupDropDownIsAtMostSevenRows) {
  std::string catalogue = "<groups>";
  for (int g = 1; g <= 6; ++g) {
    const std::string n = std::to_string(g);
    catalogue += "<group name=\"G" + n + "\" id=\"g" + n + "\" isGroup=\"1\" classifyCode=\"c" + n +
                 "\"><channel><id>" + n + "</id><resId>0</resId><code>K" + n + "</code><name>C" +
                 n + "</name><status>1</status><isCharge>0</isCharge></channel></group>";
  }
  Start(catalogue + "</groups>");
  EXPECT_EQ(Groups()->GetDropBoxSize().cy, 7 * 29);
}

// The paging buttons move "channellist" by its visible height, and no
// further than its end or its start.
TEST_F(ChannelColumnTest, PagingButtonsPageTheChannelList) {
  std::string catalogue =
      "<groups><group name=\"All\" id=\"g1\" isGroup=\"1\" classifyCode=\"c1\">";
  for (int c = 1; c <= 30; ++c) {
    const std::string n = std::to_string(c);
    catalogue += "<channel><id>" + n + "</id><resId>0</resId><code>K" + n + "</code><name>C" + n +
                 "</name><status>1</status><isCharge>0</isCharge></channel>";
  }
  Start(catalogue + "</group></groups>");
  CListUI* list = List(u"channellist");
  ASSERT_EQ(list->GetItemCount(), 30);
  const int page = list->GetBody()->GetPos().Height();
  ASSERT_GT(page, 0);
  const int end = list->GetBody()->ContentHeight() - page;
  ASSERT_GT(end, page) << "the rows fill more than two pages";
  EXPECT_EQ(list->GetBody()->GetScrollPos(), 0);
  pm.SendNotify(pm.FindControl(u"pgdnbtn"), u"click");
  EXPECT_EQ(list->GetBody()->GetScrollPos(), page);
  EXPECT_EQ(list->GetVerticalScrollBar()->GetScrollPos(), page);
  for (int i = 0; i < 30; ++i) pm.SendNotify(pm.FindControl(u"pgdnbtn"), u"click");
  EXPECT_EQ(list->GetBody()->GetScrollPos(), end);
  pm.SendNotify(pm.FindControl(u"pgupbtn"), u"click");
  EXPECT_EQ(list->GetBody()->GetScrollPos(), end - page);
  for (int i = 0; i < 30; ++i) pm.SendNotify(pm.FindControl(u"pgupbtn"), u"click");
  EXPECT_EQ(list->GetBody()->GetScrollPos(), 0);
}

// A free channel plays: the fee check names the device and the channel, the
// player gets the deciphered address and the name, both lists mark it, and
// the pulse names it from then on.
TEST_F(ChannelColumnTest, FreeChannelPlays) {
  Start();
  SignIn();
  List(u"playinglist")->Add([] {
    auto* row = new CListLabelElementUI();
    row->SetName(u"101");
    row->SetText(u"Free News 10:00 Morning");
    return row;
  }());
  service.Answer(u"pcFeeAuth.action", FeeAnswer("1"));
  DoubleClick(u"Free News");
  ASSERT_EQ(FeeChecks(), 1u);
  EXPECT_EQ(service.http.RequestedUrls(service.Url(u"pcFeeAuth.action"))[0],
            u"http://tv.test/"
            u"pcFeeAuth.action?terminal=2&uuid=U1&classifycode=c1&tvcode=K10&tvid=10&resid=1"
            u"&mac=00-11-22-33-44-55&type=1");
  // Started signed out, the player is re-created with the account first.
  EXPECT_EQ(playerLog.WithoutQueries(),
            (Calls{"101", "11 ''", "21 ''", "destroyed",
                   "115 '" + TextToUtf8(ProgramFolder()) + "logo.html'", "61 'en_US'",
                   "81 'http://pa/pcForceAuth.action'", "41 'viewer'", "51 'secret'", "112",
                   "11 'rtmp://127.0.0.1/live/news1'", "21 'Free News'", "100"}));
  EXPECT_EQ(column->PlayingChannelKey(), u"101");
  EXPECT_EQ(column->RequestedChannelKey(), u"101");
  EXPECT_EQ(MarkOf(u"channellist", u"Free News"), kChannelPlayingImage);
  EXPECT_EQ(MarkOf(u"playinglist", u"Free News 10:00 Morning"), kGuidePlayingImage);
  EXPECT_TRUE(Balloons().empty());

  service.Answer(u"pcPluse.action", "<r><status>0</status><time>0</time></r>");
  column->OnSessionPulse();
  EXPECT_EQ(service.http.RequestedUrls(service.Url(u"pcPluse.action")).back(),
            u"http://tv.test/pcPluse.action?terminal=2&uuid=U1&tvcode=K10&classifycode=c1");

  // Another channel takes the marks over; the group list refilled keeps them.
  DoubleClick(u"Sport One");
  EXPECT_EQ(MarkOf(u"channellist", u"Free News"), u"");
  EXPECT_EQ(MarkOf(u"playinglist", u"Free News 10:00 Morning"), u"");
  EXPECT_EQ(MarkOf(u"channellist", u"Sport One"), kChannelPlayingImage);
  Groups()->SelectItem(2);
  EXPECT_EQ(MarkOf(u"channellist", u"Sport One"), kChannelPlayingImage);
}

// The playing marks are pictures of the installed skin, as large as the
// rows they mark, so the mark is drawn and not reported missing.
TEST_F(ChannelColumnTest, PlayingMarksArePicturesOfTheSkin) {
  CPaintManagerUI painter;  // resolves against the skin folder LoadMainSkin chose
  struct Case {
    const char16_t* file;
    unsigned width;
  };
  for (const Case& c : {Case{kChannelPlayingImage, 100}, Case{kGuidePlayingImage, 220}}) {
    SCOPED_TRACE(TextToUtf8(c.file));
    Gdiplus::Bitmap* picture = painter.GetImage(c.file);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), c.width);
    EXPECT_EQ(picture->GetHeight(), 29u);
  }
  EXPECT_TRUE(painter.FailedImages().empty());
}

// The double-clicked row is both selected and playing: its mark is drawn
// over the list's selection colour, not hidden under it.
TEST_F(ChannelColumnTest, PlayingMarkIsDrawnOverTheSelection) {
  Start();
  SignIn();
  service.Answer(u"pcFeeAuth.action", FeeAnswer("1"));
  DoubleClick(u"Free News");
  CListUI* list = List(u"channellist");
  ASSERT_EQ(list->GetCurSel(), 0);
  ASSERT_EQ(MarkOf(u"channellist", u"Free News"), kChannelPlayingImage);
  RowCanvas canvas(list->GetItem(0)->GetPos());
  list->Paint(canvas, list->GetPos());
  ASSERT_FALSE(canvas.drawn.empty());
  EXPECT_NE(std::find(canvas.drawn.begin(), canvas.drawn.end(), u"fill"), canvas.drawn.end());
  EXPECT_EQ(canvas.drawn.back(), kChannelPlayingImage);
}

// A double click in the guide's now-playing list plays its channel even
// when the selected group does not hold it: the group selector goes back to
// all channels and both lists mark the channel.
TEST_F(ChannelColumnTest, NowPlayingDoubleClickPlaysFromAnyGroup) {
  Start();
  SignIn();
  Groups()->SelectItem(2);  // Sport: no Free News
  ASSERT_EQ(IndexOf(List(u"channellist"), u"Free News"), -1);
  CListUI* playing = List(u"playinglist");
  auto* row = new CListLabelElementUI();
  row->SetName(u"101");
  row->SetText(u"Free News 10:00 Morning");
  playing->Add(row);
  service.Answer(u"pcFeeAuth.action", FeeAnswer("1"));
  playing->SelectItem(0);
  pm.SendNotify(row, u"itemdoubleclick");
  EXPECT_EQ(column->RequestedChannelKey(), u"101");
  EXPECT_EQ(column->PlayingChannelKey(), u"101");
  EXPECT_EQ(Groups()->GetCurSel(), 0);
  EXPECT_EQ(MarkOf(u"playinglist", u"Free News 10:00 Morning"), kGuidePlayingImage);
  EXPECT_EQ(MarkOf(u"channellist", u"Free News"), kChannelPlayingImage);
}

// Nobody signed in: the double click opens the login window first and
// plays once the viewer signed in there; closing it unsigned plays nothing.
TEST_F(ChannelColumnTest, SignInFirstWhenSignedOut) {
  Start();
  service.Answer(u"pcFeeAuth.action", FeeAnswer("1"));
  DoubleClick(u"Free News");
  EXPECT_EQ(window.loginWindows, 1);
  EXPECT_EQ(FeeChecks(), 0u);
  EXPECT_TRUE(column->PlayingChannelKey().empty());

  window.onLogin = [this] { ASSERT_TRUE(service.SignIn()); };
  DoubleClick(u"Free News");
  EXPECT_EQ(window.loginWindows, 2);
  EXPECT_EQ(FeeChecks(), 1u);
  EXPECT_EQ(column->PlayingChannelKey(), u"101");
  EXPECT_EQ(playerLog.WithoutQueries().back(), "100");
}

// Each fee status: what the viewer sees and whether the channel plays.
TEST_F(ChannelColumnTest, FeeStatuses) {
  Start();
  SignIn();
  const Text refusal = Format(FakeService::Lookup(u"TV_CHANNEL_INVALID"), u"Free News");
  struct Case {
    std::string status;  // empty: no status element; "fail": no answer
    bool plays;
    bool refused;
  };
  for (const Case& c :
       {Case{"1", true, false}, Case{"2", false, true}, Case{"3", false, true},
        Case{"5", false, true}, Case{"", false, true}, Case{"4", false, false},
        Case{"0", true, false}, Case{"x", true, false}, Case{"fail", false, false}}) {
    SCOPED_TRACE(c.status);
    if (c.status == "fail") {
      service.Fail(u"pcFeeAuth.action");
    } else {
      service.Answer(u"pcFeeAuth.action", FeeAnswer(c.status));
    }
    fakes.messageBoxes.shown.clear();
    playerLog.calls.clear();
    column->ClearPlayingMarks();
    EXPECT_EQ(column->PlayChannel(u"101"), c.plays ? 1 : 0);
    EXPECT_EQ(!playerLog.WithoutQueries().empty() && playerLog.WithoutQueries().back() == "100",
              c.plays);
    ASSERT_EQ(fakes.messageBoxes.shown.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(fakes.messageBoxes.shown[0].text, refusal);
      EXPECT_EQ(fakes.messageBoxes.shown[0].icon, MessageIcon::Warning);
    }
  }
  // A key the catalogue does not know asks nothing.
  service.http.ClearRecords();
  EXPECT_EQ(column->PlayChannel(u"999"), 0);
  EXPECT_EQ(FeeChecks(), 0u);
}

// Each channel played is reported with its group: the record of a channel
// is written when the next one starts (kept in the queue file here, with the
// statistics server away).
TEST_F(ChannelColumnTest, PlayedChannelsAreReported) {
  ScopedTempFolder scratch("kavrel_column_usage");
  const Text queueFile = scratch.File("usage.dat");
  service.http.Fail(u"http://stats.test/");
  UsageReporterOptions options;
  options.clock = &clock;
  options.queueFile = queueFile;
  options.macAddress = [] { return Text(u"00-11-22-33-44-55"); };
  options.osName = [] { return Text(u"Windows"); };
  {
    UsageReporter reporter(u"http://stats.test", options);
    usage = &reporter;
    Start();
    SignIn();
    service.Answer(u"pcFeeAuth.action", FeeAnswer("1"));
    DoubleClick(u"Free News");
    DoubleClick(u"Sport One");
    column.reset();
    reporter.RecordExit();
    ASSERT_TRUE(reporter.WaitUntilIdle(std::chrono::milliseconds(10000)));
  }
  std::vector<Text> records;
  LoadUnsent(queueFile, records);
  std::vector<std::string> views;
  for (const Text& record : records) {
    const std::string text = TextToUtf8(record);
    if (text.find("\"02011\"") != std::string::npos) views.push_back(text);
  }
  ASSERT_EQ(views.size(), 1u);
  EXPECT_NE(views[0].find("\"101\",\"Free News\""), std::string::npos) << views[0];
  EXPECT_NE(views[0].find("\"g1\",\"News\""), std::string::npos) << views[0];
}

// A paid channel with days left: one balloon with the end date whose click
// asks the main window for the renewal page, never a second one in this run.
TEST_F(ChannelColumnTest, PaidChannelBalloonOnce) {
  Start();
  SignIn();
  const std::int64_t threeDaysMs = 3LL * 24 * 3600 * 1000;
  service.Answer(u"pcFeeAuth.action", FeeAnswer("1", std::to_string(threeDaysMs)));
  DoubleClick(u"Paid News");
  ASSERT_EQ(Balloons().size(), 1u);
  EXPECT_EQ(Balloons()[0].balloonTitle, FakeService::Lookup(u"CHANNEL_WILL_LIMIT"));
  EXPECT_EQ(Balloons()[0].balloonText,
            Format(FakeService::Lookup(u"CHANNEL_LIMIT_DATE"), u"2026-12-15 10:00"));
  EXPECT_EQ(tray.BalloonClickMessage(), static_cast<int>(WM_OPEN_RENEW_PAGE));
  EXPECT_EQ(tray.BalloonClickWParam(), 121u);
  DoubleClick(u"Paid News");
  service.Answer(u"pcPluse.action", "<r><status>0</status><time>1000</time></r>");
  column->OnSessionPulse();
  EXPECT_EQ(Balloons().size(), 1u);
}

// A paid channel whose time ran out stops at the pulse, marks cleared, no
// message; a free channel is not examined.
TEST_F(ChannelColumnTest, EndedPaidChannelStopsAtThePulse) {
  Start();
  SignIn();
  service.Answer(u"pcFeeAuth.action", FeeAnswer("1", "999999999999"));
  DoubleClick(u"Paid News");
  ASSERT_EQ(column->PlayingChannelKey(), u"121");
  playerLog.calls.clear();
  service.Answer(u"pcPluse.action", "<r><status>0</status><time>0</time></r>");
  column->OnSessionPulse();
  EXPECT_EQ(playerLog.calls, (Calls{"101", "11 ''", "21 ''"}));
  EXPECT_TRUE(column->PlayingChannelKey().empty());
  EXPECT_EQ(MarkOf(u"channellist", u"Paid News"), u"");
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());

  DoubleClick(u"Free News");
  playerLog.calls.clear();
  column->OnSessionPulse();
  EXPECT_TRUE(playerLog.calls.empty());
  EXPECT_EQ(column->PlayingChannelKey(), u"101");
}

// Failing pulses up to the sign-out rule sign the viewer out: the player
// stops and is to be re-created with the next account, the account area
// switches back and the viewer reads why. A failed request counts nothing.
TEST_F(ChannelColumnTest, FailingPulsesSignOut) {
  Start();
  SignIn(/*outRule=*/2);
  EXPECT_EQ(window.timers[TIMER_SESSION_PULSE], 60000u);
  EXPECT_FALSE(pm.FindControl(u"loginbtn")->IsVisible());
  EXPECT_TRUE(pm.FindControl(u"logoutbtn")->IsVisible());
  EXPECT_EQ(pm.FindControl(u"usrname")->GetText(),
            FakeService::Lookup(u"LOGIN_DLG_WELCOME") + u"viewer");
  service.Answer(u"pcFeeAuth.action", FeeAnswer("1"));
  DoubleClick(u"Free News");
  player->SetReady(1);
  service.Answer(u"pcUserLogout.action", "<r><status>1</status></r>");

  service.Answer(u"pcPluse.action", "<r><status>1</status><time></time></r>");
  column->OnSessionPulse();
  service.Fail(u"pcPluse.action");
  column->OnSessionPulse();
  EXPECT_TRUE(service.session().IsSignedIn());
  EXPECT_EQ(column->Pulse().Failures(), 1);
  playerLog.calls.clear();
  service.Answer(u"pcPluse.action", "<r><status>1</status><time></time></r>");
  column->OnSessionPulse();
  EXPECT_FALSE(service.session().IsSignedIn());
  EXPECT_EQ(service.http.RequestedUrls(service.Url(u"pcUserLogout.action")).size(), 1u);
  EXPECT_EQ(playerLog.WithoutQueries(), (Calls{"101", "11 ''", "21 ''"}));
  EXPECT_EQ(player->Ready(), 0);
  EXPECT_EQ(window.timers.count(TIMER_SESSION_PULSE), 0u);
  EXPECT_TRUE(column->PlayingChannelKey().empty());
  EXPECT_TRUE(pm.FindControl(u"loginbtn")->IsVisible());
  EXPECT_FALSE(pm.FindControl(u"logoutbtn")->IsVisible());
  EXPECT_EQ(pm.FindControl(u"usrname")->GetText(), FakeService::Lookup(u"LOGIN_DLG_NOUSER"));
  EXPECT_EQ(window.panelsClosed, 1);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].icon, MessageIcon::Error);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text.rfind(
                Format(FakeService::Lookup(u"LOGIN_DLG_STATEFAIL"), u""), 0),
            0u);
}

// A logout the service does not confirm still signs the viewer out here,
// with the service's message.
TEST_F(ChannelColumnTest, UnconfirmedLogoutSignsOutLocally) {
  Start();
  SignIn();
  service.Fail(u"pcUserLogout.action");
  column->Logout();
  EXPECT_FALSE(service.session().IsSignedIn());
  EXPECT_EQ(pm.FindControl(u"usrname")->GetText(), FakeService::Lookup(u"LOGIN_DLG_NOUSER"));
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, FakeService::Lookup(u"LOGIN_NETWORK_ERROR"));
}

// No catalogue at start: a ten-second countdown, then the retry view while
// the catalogue reloads; once it is there the lists show.
TEST_F(ChannelColumnTest, CountdownAndRetryWithoutCatalogue) {
  Start(/*catalogue=*/"");
  EXPECT_FALSE(pm.FindControl(u"listlayout")->IsVisible());
  EXPECT_TRUE(pm.FindControl(u"listload")->IsVisible());
  EXPECT_EQ(window.timers[TIMER_LIST_LOAD], 1000u);
  const Text format = FakeService::Lookup(u"WND_LOAD_TIMER");
  EXPECT_EQ(pm.FindControl(u"listloadtime")->GetText(), Format(format, 10));
  const UiRect layout = pm.FindControl(u"listlayout")->GetPos();
  const UiRect box = pm.FindControl(u"listload")->GetPos();
  EXPECT_EQ(box.left, layout.left + (layout.Width() - 100) / 2);
  EXPECT_EQ(box.Height(), 99);
  for (int tick = 9; tick >= 1; --tick) column->OnListLoadTimer();
  EXPECT_EQ(pm.FindControl(u"listloadtime")->GetText(), Format(format, 1));
  EXPECT_EQ(window.timers.count(TIMER_LIST_LOAD), 1u);

  service.Answer(u"pcTv.action", kCatalogue);
  column->OnListLoadTimer();  // the countdown is over: retry
  EXPECT_EQ(window.timers.count(TIMER_LIST_LOAD), 0u);
  EXPECT_FALSE(pm.FindControl(u"listload")->IsVisible());
  EXPECT_TRUE(pm.FindControl(u"listloadgifbk")->IsVisible());
  EXPECT_TRUE(window.pictureShown);
  EXPECT_EQ(window.picture.Width(), 19);
  for (int i = 0; i < 500 && service.catalog().catalogResult() == 0; ++i) ::Sleep(10);
  ASSERT_NE(service.catalog().catalogResult(), 0);
  column->ShowChannelList();  // WM_CATALOGUE_READY
  EXPECT_FALSE(window.pictureShown);
  EXPECT_FALSE(pm.FindControl(u"listloadgifbk")->IsVisible());
  EXPECT_TRUE(pm.FindControl(u"listlayout")->IsVisible());
  EXPECT_EQ(Texts(List(u"channellist")).size(), 4u);
}

// The retry button reloads at once.
TEST_F(ChannelColumnTest, RetryButtonReloadsNow) {
  Start(/*catalogue=*/"");
  pm.SendNotify(pm.FindControl(u"listloadbtn"), u"click");
  EXPECT_EQ(window.timers.count(TIMER_LIST_LOAD), 0u);
  EXPECT_TRUE(pm.FindControl(u"listloadgifbk")->IsVisible());
}

// Enter plays the selected channel; typed letters select by name, a letter
// typed again moves to the next name with it, and a pause starts afresh.
TEST_F(ChannelColumnTest, KeyboardSelectsAndPlays) {
  Start();
  SignIn();
  CListUI* list = List(u"channellist");
  EXPECT_FALSE(column->OnListReturn());  // nothing selected
  EXPECT_TRUE(column->OnListChar(u's'));
  EXPECT_EQ(list->GetCurSel(), 2);  // Sport One
  EXPECT_TRUE(column->OnListChar(u's'));
  EXPECT_EQ(list->GetCurSel(), 3);  // Science
  nowMs += 2000;
  EXPECT_TRUE(column->OnListChar(u'P'));
  EXPECT_EQ(list->GetCurSel(), 1);  // Paid News
  nowMs += 2000;
  column->OnListChar(u's');
  column->OnListChar(u'c');
  EXPECT_EQ(list->GetCurSel(), 3);  // "sc": Science
  service.Answer(u"pcFeeAuth.action", FeeAnswer("1"));
  EXPECT_TRUE(column->OnListReturn());
  EXPECT_EQ(column->PlayingChannelKey(), u"211");

  // The window's key messages reach the list only while it has the focus.
  nowMs += 2000;
  pm.SetFocus(pm.FindControl(u"channeltype"));
  EXPECT_FALSE(column->OnKeyMessage(WM_CHAR, u'f'));
  EXPECT_EQ(list->GetCurSel(), 3);
  pm.SetFocus(list);
  EXPECT_TRUE(column->OnKeyMessage(WM_CHAR, u'f'));
  EXPECT_EQ(list->GetCurSel(), 0);  // Free News
  EXPECT_TRUE(column->OnKeyMessage(WM_KEYDOWN, VK_RETURN));
  EXPECT_EQ(column->PlayingChannelKey(), u"101");
  EXPECT_FALSE(column->OnKeyMessage(WM_KEYDOWN, VK_DOWN));  // the list moves itself
}

}  // namespace
}  // namespace kavrel
