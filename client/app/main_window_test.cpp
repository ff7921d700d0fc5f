// The main window under Wine over the installation's skin and language
// file, the fake service, the recording stand-in player and fake effects:
// its creation, layout and size modes, frame, messages, tray, commands and
// closing.
#include "client/app/main_window.h"

#include <windows.h>
#include <ole2.h>
#include <gtest/gtest.h>

#include "client/app/app_commands.h"
#include "client/app/player_host.h"
#include "client/app/testing/fake_service.h"
#include "client/app/testing/recording_player.h"
#include "client/foundation/settings_keys.h"
#include "client/messages/client_messages.h"
#include "common/platform/files.h"
#include "common/platform/testing/fake_effects.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/platform/win32/com_apartment.h"
#include "common/text/text_table.h"
#include "ui/testing/window_driver.h"

namespace kavrel {
namespace {

// One group holding a single channel that is not charged for, so a filled channel list shows
// exactly one item, as the creation and reload tests expect.
const char kCatalogue[] =
    "<groups><group name=\"News\" id=\"g1\" isGroup=\"1\" classifyCode=\"c1\">"
    "<channel><id>10</id><resId>1</resId><code>K10</code><name>Free News</name>"
    "<status>1</status><isCharge>0</isCharge></channel></group></groups>";

// Expected texts come from the same language lookup the window uses, so the tests never spell out
// a translated string.
Text Lookup(const char16_t* key) { return FakeService::Lookup(key); }

// The main window with the background parts a test needs: the tray icon,
// the channel column and the stand-in player; no reporter, guide, upgrade
// check or advertisements, so nothing reaches a network.
class TestMainWindow : public ZORVPlayerWnd {
 public:
  using ZORVPlayerWnd::ZORVPlayerWnd;

 protected:
  // The tray icon comes first so it exists before anything else can report to it, and
  // EndSplashAndShow comes last so the window appears only once the player control exists; no
  // splash thread is set in these tests, so there is none to end.
  void StartBackgroundParts() override {
    AddTrayIcon(u"WND_CAPTION_TEXT");
    StartChannelColumn();
    StartPlayer();
    EndSplashAndShow();
  }
  // Built over the service's session and catalogue with the recording player's class id, so each
  // call into the control lands in playerLog.
  std::unique_ptr<PlayerHost> MakePlayerHost() override {
    auto host =
        std::make_unique<PlayerHost>(*services_.session, *services_.catalog, kRecordingPlayerClsid);
    // WaitUntilReady sleeps between polls until its limit; a sleeper that returns at once lets a
    // player that never answers "ready" fail the wait without real delay.
    host->SetSleeper([](unsigned) {});
    return host;
  }
};

// Removes the WM_QUIT a destroyed main window leaves, so the next test's
// loops run; answers whether there was one.
bool TakeQuit() {
  MSG msg;
  return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// The members are built in their declared order, so OLE is entered before the player class
// registers and before any window exists.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assert here ends the test before any window is made.
    ASSERT_TRUE(ole.Entered());
    ASSERT_TRUE(playerClass.Registered());
    // The catalogue must be served before Create, because the channel column asks for it while the
    // window is being created.
    service.Start(kCatalogue);
    // MainUI.xml and its pictures are read from the installation's default skin in the source
    // tree; the missing-skin test points this somewhere else.
    CControlManagerUI::SetResourcePath(AsciiToText(KAVREL_SOURCE_DIR "/install/skin/Default/"));
  }
  void TearDown() override {
    // The window is freed first, then any pending WM_QUIT is dropped; the answer is ignored
    // because a test may already have taken it.
    window.reset();
    TakeQuit();
  }

  Text ProgramFolder() const { return programFolder_.Path(); }
  // Only the file's presence matters: the window looks for the program in its folder, and the
  // process effects record a start instead of running anything.
  void PutProgram(const char* name) {
    ASSERT_TRUE(WriteFileBytes(programFolder_.File(name), "MZ"));
  }

  // Each test makes its own window over the shared services and a fresh program folder.
  void Create() {
    window = std::make_unique<TestMainWindow>(
        MainWindowServices{&service.catalog(), &service.session(), &service.settings(),
                           fakes.AsEffects(), ProgramFolder()});
    // A null handle means the skin or the creation refused the window, so nothing after this can
    // run.
    ASSERT_NE(window->Create(nullptr, kMainWindowName, WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE),
              nullptr);
    // The driver needs the paint manager, which exists only after Create.
    driver = std::make_unique<WindowDriver>(*window, window->PaintManager());
    // Messages posted during creation are handled before the test looks at the window.
    WindowDriver::RunUntilIdle();
  }
  // The outer rectangle, frame included, which is what the size modes set.
  UiSize Size() const {
    RECT r;
    ::GetWindowRect(*window, &r);
    return UiSize{r.right - r.left, r.bottom - r.top};
  }
  // The caption strip spans the window and ends in the close button, a
  // strip's inset (2 pixels) from the right edge, whatever the size mode.
  void ExpectWindowButtonsAtTheRightEdge() {
    RECT client;
    ::GetClientRect(*window, &client);
    const UiRect close = driver->Find(u"closebtn")->GetPos();
    EXPECT_EQ(driver->Find(u"captionbar")->GetPos().right, client.right);
    EXPECT_EQ(close.right, client.right - 2) << "window " << client.right << " wide";
    EXPECT_EQ(close.Width(), 26);
    // Every command shown lies wholly beside the account buttons.
    const UiRect commands = driver->Find(u"captionleft")->GetPos();
    // Commands that FitCaptionCommands has hidden at the current width have no place to check, so
    // only shown ones are compared.
    for (const char16_t* name :
         {u"wndtitle", u"homebtn", u"appbtn", u"queryuser", u"feedbtn", u"upgradebtn"}) {
      if (!driver->IsShown(name)) continue;
      EXPECT_LE(driver->Find(name)->GetPos().right, commands.right) << TextToUtf8(name);
    }
  }
  // Position and z-order stay and the window is not activated; the resize is sent, not posted, so
  // the layout is finished when this returns.
  void SetSize(int cx, int cy) {
    ::SetWindowPos(*window, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Closes through the posted WM_CLOSE and runs until the window is gone.
  bool RunUntilClosed() {
    WindowDriver::RunUntilIdle();
    // The quit is taken whether or not the window closed, so the queue is clear for the next step.
    bool quit = TakeQuit();
    // True only when a WM_QUIT came and the handle is gone; a window that stays open gives false.
    return quit && !::IsWindow(*window);
  }

  // OLE for the test's thread, before the stand-in player registers its class.
  ComApartment ole{ComApartment::Kind::Ole};
  FakeService service;
  RecordingPlayerLog playerLog;
  RecordingPlayerClass playerClass{playerLog};
  FakeEffects fakes;
  std::unique_ptr<TestMainWindow> window;
  std::unique_ptr<WindowDriver> driver;
  ScopedTempFolder programFolder_{"kavrel_main_window"};
};

TEST_F(MainWindowTest, CreationMarksTheWindowAddsTheTrayIconAndShowsTheCatalogue) {
  Create();
  // The property a second start looks for is set during creation.
  EXPECT_NE(::GetPropW(*window, kInstanceProperty), nullptr);
  EXPECT_TRUE(::IsWindowVisible(*window));
  // The size the skin gives a new window; it is also the normal mode's minimum below.
  EXPECT_EQ(Size(), (UiSize{936, 529}));
  wchar_t title[64] = {};
  ::GetWindowTextW(*window, title, 64);
  EXPECT_EQ(FromWide(title), Lookup(u"WND_CAPTION_TEXT"));

  auto adds = fakes.tray.CallsOf(TrayCommand::Add);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].owner, window->Window());
  // The icon id is kAppIconId, which the tray handler also uses to tell its own events from other
  // icons'.
  EXPECT_EQ(adds[0].id, 130u);
  EXPECT_EQ(adds[0].callbackMessage, WM_TRAY_NOTIFY);
  EXPECT_EQ(adds[0].tip, Lookup(u"WND_CAPTION_TEXT"));
  EXPECT_NE(adds[0].icon, 0u) << "icon resource 130";
  EXPECT_TRUE(window->Tray().Shown());

  auto* list = driver->FindAs<CListUI>(u"channellist");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(playerLog.created, 1) << "the player control is made at creation";
}

TEST_F(MainWindowTest, TheLayoutFollowsTheWindowAtTwoSizesAndInCompactMode) {
  Create();
  struct Case {
    int cx, cy;
  };
  for (Case c : {Case{936, 529}, Case{1200, 800}}) {
    SetSize(c.cx, c.cy);
    // The layout is computed for one pixel more than the window in each direction, here 937 by 530
    // for a 936 by 529 window.
    MainLayout expected = ComputeMainLayout(window->Layout(), c.cx + 1, c.cy + 1);
    for (const char16_t* name :
         {u"captionbar", u"listcontrol", u"infolayout", u"channellist", u"guidetab", u"iewnd"})
      EXPECT_EQ(driver->Find(name)->GetPos(), expected.Of(name))
          << TextToUtf8(name) << " at " << c.cx;
    ExpectWindowButtonsAtTheRightEdge();
    EXPECT_TRUE(driver->IsShown(u"upgradebtn")) << "every command fits at " << c.cx;
    RECT player;
    ::GetWindowRect(window->Player()->Control().GetHWND(), &player);
    POINT corner{player.left, player.top};
    ::ScreenToClient(*window, &corner);
    EXPECT_EQ(corner.x, expected.player.left);
    EXPECT_EQ(player.right - player.left, expected.player.Width()) << c.cx;
    EXPECT_EQ(player.bottom - player.top, expected.player.Height()) << c.cy;
  }

  SetSize(1000, 600);
  ASSERT_TRUE(driver->Click(u"cutbtn"));
  // Compact mode keeps the height and narrows the width: 1000 becomes 659, 341 pixels less.
  EXPECT_EQ(Size(), (UiSize{659, 600}));
  ExpectWindowButtonsAtTheRightEdge();
  EXPECT_FALSE(driver->IsShown(u"infolayout"));
  EXPECT_TRUE(driver->IsShown(u"normalbtn"));
  EXPECT_FALSE(driver->IsShown(u"cutbtn"));
  EXPECT_TRUE(driver->IsShown(u"showbtn"));
  // In compact mode the minimum is 595 by 529, and the layout is again checked at one pixel more,
  // 660 by 601.
  EXPECT_EQ(window->PaintManager().GetMinInfo(), (UiSize{595, 529}));
  EXPECT_EQ(driver->Find(u"listcontrol")->GetPos(),
            ComputeMainLayout(window->Layout(), 660, 601).Of(u"listcontrol"));

  ASSERT_TRUE(driver->Click(u"showbtn"));
  // Leaving compact mode gives back the width the window had before, not the default one.
  EXPECT_EQ(Size(), (UiSize{1000, 600}));
  EXPECT_TRUE(driver->IsShown(u"infolayout"));
  EXPECT_TRUE(driver->IsShown(u"hidebtn"));
  EXPECT_TRUE(driver->IsShown(u"upgradebtn")) << "the commands show again";
  EXPECT_EQ(window->PaintManager().GetMinInfo(), (UiSize{936, 529}));
}

TEST_F(MainWindowTest, MaximisingInCompactModeAndRestoringInNormalModeGivesThePanelBack) {
  Create();
  ASSERT_TRUE(driver->Click(u"cutbtn"));
  // From the default 936 by 529, compact mode gives 595 by 529: again 341 pixels narrower, which
  // is also the compact minimum.
  ASSERT_EQ(Size(), (UiSize{595, 529}));
  ASSERT_TRUE(driver->Click(u"maxbtn"));
  ASSERT_TRUE(::IsZoomed(*window));
  EXPECT_TRUE(driver->IsShown(u"resbtn"));
  EXPECT_FALSE(driver->IsShown(u"maxbtn"));
  UiSize maximised = Size();
  ExpectWindowButtonsAtTheRightEdge();
  ASSERT_TRUE(driver->Click(u"normalbtn"));
  // Switching the mode while maximised changes the buttons and the panel but not the window size.
  EXPECT_EQ(Size(), maximised) << "a maximised window keeps its size";
  ExpectWindowButtonsAtTheRightEdge();
  ASSERT_TRUE(driver->Click(u"resbtn"));
  EXPECT_FALSE(::IsZoomed(*window));
  // Restoring after the switch gives the normal mode's default size, not the compact one.
  EXPECT_EQ(Size(), (UiSize{936, 529}));
  EXPECT_TRUE(driver->IsShown(u"maxbtn"));
}

TEST_F(MainWindowTest, TheCaptionDragsOverPlainControlsOnlyAndTheEdgesSize) {
  Create();
  RECT rc;
  ::GetWindowRect(*window, &rc);
  // Hit tests take screen coordinates, so each point is offset from the window's corner.
  auto hit = [&](int x, int y) {
    return window->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + x, rc.top + y));
  };
  auto centre = [&](const char16_t* name) {
    UiRect r = driver->Find(name)->GetPos();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  EXPECT_EQ(hit(1, 1), HTTOPLEFT);
  // 934 and 527 are two pixels inside the right and bottom edges of the 936 by 529 window.
  EXPECT_EQ(hit(934, 1), HTTOPRIGHT);
  EXPECT_EQ(hit(1, 527), HTBOTTOMLEFT);
  EXPECT_EQ(hit(934, 527), HTBOTTOMRIGHT);
  EXPECT_EQ(hit(400, 1), HTTOP);
  EXPECT_EQ(hit(1, 300), HTLEFT);
  POINT button = centre(u"homebtn");
  // Buttons and the title label stay client area so they can be clicked; only bare caption strip
  // drags.
  EXPECT_EQ(hit(button.x, button.y), HTCLIENT);
  POINT label = centre(u"wndtitle");
  EXPECT_EQ(hit(label.x, label.y), HTCLIENT);
  // Between the commands and the account buttons: the caption strip itself.
  UiRect upgrade = driver->Find(u"upgradebtn")->GetPos();
  EXPECT_EQ(hit(upgrade.right + 10, 12), HTCAPTION);
  EXPECT_EQ(window->SendMessage(WM_NCCALCSIZE, FALSE, 0), 0);
}

TEST_F(MainWindowTest, TheScreenSaverAsksThePlayerAndOtherCommandsDoNot) {
  Create();
  // Whatever the player answers, busy or not, each of the two commands asks it once.
  for (int busy : {0, 1}) {
    playerLog.busyAnswer = busy;
    playerLog.calls.clear();
    window->SendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    window->SendMessage(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    // Two commands per round give two identical recorded calls.
    EXPECT_EQ(std::count(playerLog.calls.begin(), playerLog.calls.end(), "105 2"), 2) << busy;
  }
  playerLog.calls.clear();
  // A system command other than the screen saver and monitor power reaches the player not at all.
  window->SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
  EXPECT_TRUE(playerLog.calls.empty());
}

TEST_F(MainWindowTest, TrayClicksBringTheWindowForwardAndBalloonsSendTheirMessage) {
  Create();
  // 129 is not the icon id 130, so the event is dropped.
  window->SendMessage(WM_TRAY_NOTIFY, 129, WM_LBUTTONDOWN);
  EXPECT_TRUE(fakes.instances.broughtForward.empty()) << "another icon's events are not ours";
  window->SendMessage(WM_TRAY_NOTIFY, 130, WM_LBUTTONDOWN);
  EXPECT_EQ(fakes.instances.broughtForward, std::vector<NativeWindow>{window->Window()});
  window->SendMessage(WM_TRAY_NOTIFY, 130, kBalloonUserClick);
  EXPECT_TRUE(fakes.messageBoxes.shown.empty()) << "no balloon yet: a click sends nothing";

  // An optional upgrade: the balloon, whose click starts the updater (here
  // missing: its message, and the client stays).
  window->SendMessage(WM_UPGRADE_RESULT, 0, 0);
  // The optional upgrade result only changes the existing icon into a balloon; it adds no second
  // icon.
  auto modified = fakes.tray.CallsOf(TrayCommand::Modify);
  ASSERT_EQ(modified.size(), 1u);
  EXPECT_EQ(modified[0].balloonTitle, Lookup(u"TRAY_TIP_TITLE"));
  EXPECT_EQ(modified[0].flags, 0x17u);
  // The balloon remembers which message its click sends, so a later balloon click goes to the
  // updater start.
  EXPECT_EQ(window->Tray().BalloonClickMessage(), static_cast<int>(WM_UPGRADE_BALLOON_CLICK));
  window->SendMessage(WM_TRAY_NOTIFY, 130, kBalloonUserClick);
  // Renewick.exe was not put in the folder, so the click ends in the missing-updater message.
  EXPECT_EQ(fakes.messageBoxes.Texts(), std::vector<Text>{Lookup(u"WND_BUT_NOUPGRADE")});
  EXPECT_FALSE(RunUntilClosed());
}

TEST_F(MainWindowTest, TheTrayIconComesBackWhenTheTaskbarIsRecreated) {
  Create();
  fakes.tray.calls.clear();
  // The name is registered system-wide, so this gives the same message id the window registered.
  window->SendMessage(::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  ASSERT_EQ(fakes.tray.calls.size(), 2u);
  EXPECT_EQ(fakes.tray.calls[0].command, TrayCommand::Delete);
  // The icon is removed and added again rather than modified, since a new taskbar no longer holds
  // it.
  EXPECT_EQ(fakes.tray.calls[1].command, TrayCommand::Add);
  // The re-added icon's tip is looked up under ZORV_WND_CAPTION_TEXT, a different key from the one
  // the creation uses.
  EXPECT_EQ(fakes.tray.calls[1].fields.tip, Lookup(u"ZORV_WND_CAPTION_TEXT"));
  EXPECT_TRUE(window->Tray().Shown());
}

TEST_F(MainWindowTest, AnOpenUpdaterWindowIsBroughtForwardAndTheClientClosesWithoutAdvertising) {
  PutProgram("Advertise.exe");
  PutProgram("Renewick.exe");
  // A window with the updater's caption counts as an updater already running.
  fakes.instances.windowsByCaption[Lookup(u"UPDATE_DLG_CAPTION")] = 0x777;
  Create();
  window->SendMessage(WM_START_UPDATER, 0, 0);
  EXPECT_EQ(fakes.instances.broughtForward, std::vector<NativeWindow>{0x777});
  EXPECT_TRUE(window->ClosingForUpgrade());
  EXPECT_TRUE(RunUntilClosed());
  // The open updater is only brought forward; and since the window closes for the upgrade,
  // Advertise.exe is skipped too.
  EXPECT_TRUE(fakes.processes.started.empty()) << "no second updater, no Advertise.exe";
  EXPECT_EQ(fakes.tray.CallsOf(TrayCommand::Delete).size(), 1u);
}

TEST_F(MainWindowTest, ThePresentUpdaterIsStartedWithTheClientsNameAndTheClientCloses) {
  PutProgram("Advertise.exe");
  PutProgram("Renewick.exe");
  Create();
  ASSERT_TRUE(driver->Click(u"upgradebtn"));
  ASSERT_EQ(fakes.processes.started.size(), 1u);
  EXPECT_EQ(fakes.processes.started[0].program, ProgramFolder() + u"Renewick.exe");
  // The updater is told the client's program name on its command line.
  EXPECT_EQ(fakes.processes.started[0].commandLine, u"kavrel.exe");
  EXPECT_TRUE(RunUntilClosed());
  EXPECT_EQ(fakes.processes.started.size(), 1u)
      << "closing for the updater starts no Advertise.exe";
}

TEST_F(MainWindowTest, AnUpdaterThatCannotStartLeavesTheClientRunning) {
  PutProgram("Renewick.exe");
  // The process start reports failure even though the program is present.
  fakes.processes.succeed = false;
  Create();
  window->SendMessage(WM_START_UPDATER, 1, 0);
  // A start that fails leaves the client running with no message, even when forced (wParam 1),
  // unlike a missing updater.
  EXPECT_FALSE(window->ClosingForUpgrade());
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());
  EXPECT_FALSE(RunUntilClosed());
}

TEST_F(MainWindowTest, AMissingUpdaterIsReportedAndAForcedUpgradeThenClosesTheClient) {
  PutProgram("Advertise.exe");
  Create();
  window->SendMessage(WM_START_UPDATER, 0, 0);
  EXPECT_EQ(fakes.messageBoxes.Texts(), std::vector<Text>{Lookup(u"WND_BUT_NOUPGRADE")});
  EXPECT_FALSE(RunUntilClosed()) << "not forced: the client keeps running";

  // A forced request with the updater missing shows the message again and then closes the client.
  window->SendMessage(WM_START_UPDATER, 1, 0);
  EXPECT_EQ(fakes.messageBoxes.shown.size(), 2u);
  EXPECT_TRUE(RunUntilClosed());
  ASSERT_EQ(fakes.processes.started.size(), 1u) << "an ordinary close starts Advertise.exe";
  EXPECT_EQ(fakes.processes.started[0].program, ProgramFolder() + u"Advertise.exe");
  // This close is not for the updater, so Advertise.exe runs, with an empty command line.
  EXPECT_EQ(fakes.processes.started[0].commandLine, u"");
}

TEST_F(MainWindowTest, TheHomePageOpensInTheBrowserFallsBackOnTheDefaultAndNeedsAnAddress) {
  Create();
  ASSERT_TRUE(driver->Click(u"homebtn"));
  EXPECT_EQ(fakes.messageBoxes.Texts(), std::vector<Text>{Lookup(u"WND_BUT_NOHOMEURL")});
  EXPECT_TRUE(fakes.shell.opened.empty());

  // Written in plain coding so the window reads the address back as is.
  service.settings().WriteValue(kHomePageKey, u"http://home.test/", ValueCoding::Plain);
  window->SendMessage(WM_OPEN_HOMEPAGE, 0, 0);
  ASSERT_EQ(fakes.shell.opened.size(), 1u);
  EXPECT_EQ(fakes.shell.opened[0].verb, u"open");
  EXPECT_EQ(fakes.shell.opened[0].target, u"iexplore.exe");
  EXPECT_EQ(fakes.shell.opened[0].parameters, u"http://home.test/");
  EXPECT_EQ(fakes.shell.opened[0].show, ShowState::Normal);

  // The first shell call answers 2, so the window falls back to opening the address itself.
  fakes.shell.results = {2};  // the browser program cannot be found
  ASSERT_TRUE(driver->Click(u"homebtn"));
  // From one recorded open to three: the failed browser start plus the direct open of the address.
  ASSERT_EQ(fakes.shell.opened.size(), 3u);
  EXPECT_EQ(fakes.shell.opened[2].target, u"http://home.test/");
  EXPECT_EQ(fakes.shell.opened[2].parameters, u"");
}

TEST_F(MainWindowTest, TheFeedbackMailCarriesTheSubjectAndNeedsAnAddress) {
  Create();
  ASSERT_TRUE(driver->Click(u"feedbtn"));
  EXPECT_EQ(fakes.messageBoxes.Texts(), std::vector<Text>{Lookup(u"WND_BUT_NOFEEDURL")});
  service.settings().WriteValue(kFeedbackMailKey, u"care@kavrel.test", ValueCoding::Plain);
  ASSERT_TRUE(driver->Click(u"feedbtn"));
  ASSERT_EQ(fakes.shell.opened.size(), 1u);
  EXPECT_EQ(fakes.shell.opened[0].target,
            u"mailto:care@kavrel.test?subject=" + Lookup(u"WND_BUT_FEEDSUBJECT"));
}

TEST_F(MainWindowTest, TheRenewalPageOpensEvenWithoutAnAddress) {
  Create();
  // Unlike the home page, no address is needed: the browser opens with empty parameters and no
  // message.
  window->SendMessage(WM_OPEN_RENEW_PAGE, 12, 0);
  ASSERT_EQ(fakes.shell.opened.size(), 1u);
  EXPECT_EQ(fakes.shell.opened[0].target, u"iexplore.exe");
  EXPECT_EQ(fakes.shell.opened[0].parameters, u"");
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());
}

TEST_F(MainWindowTest, LoginDoneShowsTheAccountAndLogoutOutcomesDiffer) {
  Create();
  // With nobody signed in, the done message leaves the account area as it was.
  window->SendMessage(WM_LOGIN_DONE, 0, 0);
  EXPECT_TRUE(driver->IsShown(u"loginbtn")) << "nobody signed in: nothing changes";

  ASSERT_TRUE(service.SignIn());
  window->SendMessage(WM_LOGIN_DONE, 0, 0);
  EXPECT_FALSE(driver->IsShown(u"loginbtn"));
  EXPECT_FALSE(driver->IsShown(u"regbtn"));
  EXPECT_TRUE(driver->IsShown(u"logoutbtn"));
  EXPECT_TRUE(driver->IsShown(u"modifypsd"));
  // The welcome text is followed by the signed-in user's name.
  EXPECT_EQ(driver->TextOf(u"usrname"), Lookup(u"LOGIN_DLG_WELCOME") + u"viewer");

  // The service cannot be reached: signed out here all the same, and told.
  service.Fail(u"pcUserLogout.action");
  ASSERT_TRUE(driver->Click(u"logoutbtn"));
  EXPECT_FALSE(service.session().IsSignedIn());
  EXPECT_TRUE(driver->IsShown(u"loginbtn"));
  EXPECT_EQ(driver->TextOf(u"usrname"), Lookup(u"LOGIN_DLG_NOUSER"));
  EXPECT_EQ(fakes.messageBoxes.shown.size(), 1u);
}

TEST_F(MainWindowTest, ACatalogueReadyAfterAReloadShowsTheChannelsAgain) {
  Create();
  auto* list = driver->FindAs<CListUI>(u"channellist");
  // The list is emptied by hand so the refill can only come from the ready message.
  list->RemoveAll();
  window->SendMessage(WM_CATALOGUE_READY, 0, 0);
  EXPECT_EQ(list->GetItemCount(), 1);
  // On a ready catalogue the session takes its server and id from the catalogue.
  EXPECT_EQ(service.session().Server(), service.catalog().currentServer());
  EXPECT_EQ(service.session().Uuid(), service.catalog().uuid());
}

TEST_F(MainWindowTest, ClosingRemovesTheTrayIconLogsOutAndStartsAdvertise) {
  PutProgram("Advertise.exe");
  Create();
  ASSERT_TRUE(service.SignIn());
  // Earlier requests are cleared so only the close's logout is counted.
  service.http.ClearRecords();
  ASSERT_TRUE(driver->Click(u"closebtn"));
  EXPECT_TRUE(RunUntilClosed());
  EXPECT_EQ(service.http.RequestedUrls(service.Url(u"pcUserLogout.action")).size(), 1u)
      << "the viewer is logged out";
  EXPECT_FALSE(window->Tray().Shown());
  // The close removes the icon exactly once.
  EXPECT_EQ(fakes.tray.CallsOf(TrayCommand::Delete).size(), 1u);
  ASSERT_EQ(fakes.processes.started.size(), 1u);
  EXPECT_EQ(fakes.processes.started[0].program, ProgramFolder() + u"Advertise.exe");
}

TEST_F(MainWindowTest, ClosingWithoutAdvertiseStartsNothing) {
  Create();
  // The system menu's close follows the same closing sequence as the close button.
  window->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(RunUntilClosed());
  // No Advertise.exe was put in the folder, so closing starts nothing.
  EXPECT_TRUE(fakes.processes.started.empty());
}

// The program does not enter its message loop for a refused main window.
TEST_F(MainWindowTest, AMissingSkinShowsItsMessageAndRefusesTheWindow) {
  // The program folder holds no MainUI.xml, so the skin cannot be loaded.
  CControlManagerUI::SetResourcePath(ProgramFolder());
  window = std::make_unique<TestMainWindow>(
      MainWindowServices{&service.catalog(), &service.session(), &service.settings(),
                         fakes.AsEffects(), ProgramFolder()});
  EXPECT_EQ(window->Create(nullptr, kMainWindowName, WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE),
            nullptr);
  EXPECT_EQ(fakes.messageBoxes.Texts(), std::vector<Text>{Lookup(u"LOGIN_DLG_XMLFAIL")});
  EXPECT_FALSE(::IsWindow(*window));
  // The refusal comes before any tray call is made.
  EXPECT_TRUE(fakes.tray.calls.empty());
}

TEST_F(MainWindowTest, WithoutALanguageFileTheWindowRunsWithEmptyTexts) {
  // The missing file is used only around the call under test, so other lookups keep their texts.
  TextTable::Instance().UseFile(ProgramFolder() + u"no-language.xml");
  Create();
  TextTable::Instance().UseFile(Text());
  // The buffer starts with 'x', so an empty result is seen only if the call really wrote an empty
  // title.
  wchar_t title[8] = {L'x'};
  ::GetWindowTextW(*window, title, 8);
  EXPECT_EQ(FromWide(title), u"");
  EXPECT_TRUE(fakes.tray.CallsOf(TrayCommand::Add).size() == 1u)
      << "an empty tooltip is still an icon";
  // Without the updater's caption text no window is taken for the updater.
  fakes.instances.windowsByCaption[u""] = 0x555;
  TextTable::Instance().UseFile(ProgramFolder() + u"no-language.xml");
  window->SendMessage(WM_START_UPDATER, 0, 0);
  TextTable::Instance().UseFile(Text());
  EXPECT_TRUE(fakes.instances.broughtForward.empty());
  // The one message comes because Renewick.exe is absent from the folder.
  EXPECT_EQ(fakes.messageBoxes.shown.size(), 1u) << "the updater is missing";
}

}  // namespace
}  // namespace kavrel
