// A viewer's way to a channel against the service emulator (run as its own
// program): a double click while signed out opens the real login window,
// the viewer types the account (user, Tab, password, Enter), and the play
// goes on to the player with the stream address the service enciphered.
#include <windows.h>
#include <ole2.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "client/app/channel_column.h"
#include "client/app/login_windows.h"
#include "client/app/player_host.h"
#include "client/app/testing/main_skin.h"
#include "client/app/testing/modal_step.h"
#include "client/app/testing/recording_player.h"
#include "client/app_rules/tray_icon_record.h"
#include "client/foundation/settings_file.h"
#include "client/messages/client_messages.h"
#include "client/service/login_session.h"
#include "client/service/service_catalog.h"
#include "common/platform/files.h"
#include "common/platform/program_folder.h"
#include "common/platform/testing/fake_effects.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "tools/service-emulator/testing/emulator_process.h"
#include "ui/testing/window_driver.h"

namespace kavrel {
namespace {

using json = nlohmann::json;
using emulator::EmulatorProcess;

// The emulator scenario has one server and a free channel 1 and paid channel 2 in one group. It
// has two store accounts: viewer holds channel 2 with 72 hours left, and guarded must authorise
// the device first.
json Scenario() {
  auto channel = [](const std::string& id, const std::string& name, int isCharge) {
    return json{{"id", id},     {"resId", "1"},         {"code", "code" + id},
                {"name", name}, {"isCharge", isCharge}, {"stream", "rtmp://127.0.0.1/live/" + id}};
  };
  return {
      {"servers", {{{"name", "first"}, {"port", 0}}}},
      {"channels", {channel("1", "Free One", 0), channel("2", "Paid Two", 1)}},
      {"groups", {{{"id", "g"}, {"name", "All"}, {"classifyCode", "k"}, {"channels", {"1", "2"}}}}},
      {"accounts",
       {{{"user", "viewer"},
         {"password", "pw"},
         {"kind", "store"},
         {"channels", {{"2", {{"remainingHours", 72}}}}}},
        {{"user", "guarded"}, {"password", "gpw"}, {"kind", "store"}, {"needsDeviceAuth", true}}}},
  };
}

// The main window's part: the login window opens modally over it.
class LoginOpeningWindow : public ChannelColumnWindow {
 public:
  explicit LoginOpeningWindow(LoginContext& context) : context_(context) {}
  // Timers are only recorded and never started, so nothing fires on its own during a test.
  void StartTimer(unsigned id, unsigned) override { timers.push_back(id); }
  void StopTimer(unsigned) override {}
  void OpenLoginWindow() override {
    ++opened;
    // The login window is modal, so this call returns only after the queued typing step has closed
    // it.
    kavrel::OpenLoginWindow(context_);
  }
  void MoveListLoadingPicture(const UiRect&) override {}
  void ShowListLoadingPicture(bool) override {}
  void CloseUserChannelPanel() override {}
  NativeWindow Window() const override {
    return reinterpret_cast<NativeWindow>(context_.ownerWindow);
  }

  int opened = 0;
  std::vector<unsigned> timers;

 private:
  LoginContext& context_;
};

class WatchEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // OLE comes first, because the COM player class and the modal windows created later need it on
    // this thread.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    SetProgramFolder(AsciiToText(KAVREL_SOURCE_DIR "/install/"));
    settingsPath_ = scratch_.File("config.ini");
    settings_ = std::make_unique<SettingsFile>(settingsPath_);

    std::string error;
    ASSERT_TRUE(emulator_.Start(Scenario().dump(), &error)) << error;
    // The emulator's client settings are written as plain values before the catalogue reads the
    // settings file.
    for (const auto& [key, value] : emulator_.ClientSettings()) {
      settings_->WriteValue(AsciiToText(key), Utf8ToText(value), ValueCoding::Plain);
    }
    catalog_ = std::make_unique<ServiceCatalog>(*settings_);
    catalog_->Init(nullptr, WM_CATALOGUE_READY, {emulator_.Base(0)});
    // Everything after this needs a catalogue result of 1; any other result stops the set-up here.
    ASSERT_EQ(catalog_->catalogResult(), 1);
    session_ = std::make_unique<LoginSession>(*catalog_, *settings_, u"00-11-22-33-44-55");
    session_->Reset(catalog_->currentServer(), catalog_->uuid());

    playerClass_ = std::make_unique<RecordingPlayerClass>(playerLog_);
    mainWindow_ = ::CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, 0, 0, 936, 600,
                                    nullptr, nullptr, nullptr, nullptr);
    player_ = std::make_unique<PlayerHost>(*session_, *catalog_, kRecordingPlayerClsid);
    // A sleeper that returns at once, so waits inside the player host do not slow the test.
    player_->SetSleeper([](unsigned) {});
    player_->StartIn(mainWindow_);

    ASSERT_TRUE(LoadMainSkin(pm_));

    loginContext_ =
        LoginContext{session_.get(), settings_.get(), mainWindow_, &owner_, fakes_.AsEffects()};
    window_ = std::make_unique<LoginOpeningWindow>(loginContext_);
    ChannelColumnServices services{catalog_.get(), session_.get(), player_.get(),      &tray_,
                                   nullptr,        &warnings_,     fakes_.AsEffects(), nullptr};
    column_ = std::make_unique<ChannelColumn>(pm_, *window_, services);
    sink_.column = column_.get();
    pm_.AddNotifier(&sink_);
    column_->ShowChannelList();
    // Calls made while showing the list are cleared, so each test sees only what its own double
    // clicks cause.
    playerLog_.calls.clear();
  }
  void TearDown() override {
    // This is the reverse of SetUp: the column and player go before the main window, and pending
    // messages are drained while the player class is still registered. The emulator and service
    // objects follow, and OLE is uninitialised last.
    column_.reset();
    player_.reset();
    if (::IsWindow(mainWindow_)) ::DestroyWindow(mainWindow_);
    WindowDriver::RunUntilIdle();
    playerClass_.reset();
    emulator_.Stop();
    session_.reset();
    catalog_.reset();
    settings_.reset();
    SetProgramFolder(Text());
    ::OleUninitialize();
  }

  // The column takes the tree's notifications, as in the main window.
  struct ColumnSink : INotifyUI {
    ChannelColumn* column = nullptr;
    void Notify(TNotifyUI& msg) override {
      // The pointer is null until SetUp links the column, and notifications before then are
      // dropped.
      if (column) column->Notify(msg);
    }
  } sink_;

  // The viewer double-clicks the channel `name` in "channellist".
  void DoubleClick(const Text& name) {
    auto* list = dynamic_cast<CListUI*>(pm_.FindControl(u"channellist"));
    ASSERT_NE(list, nullptr);
    // Rows are matched by their displayed text; the first match is selected and notified as a real
    // double click would be.
    for (int i = 0; i < list->GetItemCount(); ++i) {
      if (list->GetItem(i)->GetText() != name) continue;
      list->SelectItem(i);
      pm_.SendNotify(list->GetItem(i), u"itemdoubleclick");
      return;
    }
    // Reached only when no row shows that text.
    FAIL() << "no channel " << TextToUtf8(name);
  }

  // Types into the login window as a viewer does: the user id, Tab, the
  // password, Enter.
  static void TypeAccount(const Text& userId, const Text& password) {
    CLoginDlg* login = CLoginDlg::Current();
    ASSERT_NE(login, nullptr);
    HWND window = login->GetHWND();
    // An lParam of 1 is a repeat count of one for each typed character.
    for (char16_t ch : userId) ::SendMessageW(window, WM_CHAR, ch, 1);
    ::SendMessageW(window, WM_KEYDOWN, VK_TAB, 0);
    for (char16_t ch : password) ::SendMessageW(window, WM_CHAR, ch, 1);
    ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  }

  size_t Logged(const std::string& path) {
    size_t n = 0;
    for (const std::string& line : emulator_.Log())
      if (json::parse(line)["path"] == path) ++n;
    return n;
  }

  EmulatorProcess emulator_;
  ScopedTempFolder scratch_{"kavrel_watch_emulator"};
  Text settingsPath_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<ServiceCatalog> catalog_;
  std::unique_ptr<LoginSession> session_;
  RecordingPlayerLog playerLog_;
  std::unique_ptr<RecordingPlayerClass> playerClass_;
  HWND mainWindow_ = nullptr;
  std::unique_ptr<PlayerHost> player_;
  CControlManagerUI pm_;
  FakeEffects fakes_;
  TrayIconRecord tray_{fakes_.tray};
  ExpiryWarnings warnings_{SystemClock()};
  RecordingMessageTarget owner_;
  LoginContext loginContext_{};
  std::unique_ptr<LoginOpeningWindow> window_;
  std::unique_ptr<ChannelColumn> column_;
};

// Signed out, a double click asks for the sign-in; the typed store account
// signs in and the free channel plays with the service's stream address.
TEST_F(WatchEmulatorTest, DoubleClickSignsInAndPlays) {
  // The typing is queued before the double click, because the double click blocks in the modal
  // login window; the timer then runs the step from that window's loop.
  std::function<void()> type = [] { TypeAccount(u"viewer", u"pw"); };
  RunFromNextLoop(&type);
  DoubleClick(u"Free One");
  EXPECT_EQ(window_->opened, 1);
  EXPECT_TRUE(session_->IsSignedIn());
  EXPECT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(owner_.MessagesOf(WM_LOGIN_DONE).size(), 1u);
  EXPECT_EQ(Logged("/pcUserLogin.action"), 1u);
  EXPECT_EQ(Logged("/pcFeeAuth.action"), 1u);
  const auto calls = playerLog_.WithoutQueries();
  ASSERT_GE(calls.size(), 3u);
  // The last three non-query calls are the stream address, the channel name and call 100, in that
  // order.
  EXPECT_EQ(calls[calls.size() - 3], "11 'rtmp://127.0.0.1/live/1'");
  EXPECT_EQ(calls[calls.size() - 2], "21 'Free One'");
  EXPECT_EQ(calls.back(), "100");
  EXPECT_EQ(column_->PlayingChannelKey(), u"11");

  // The paid channel with three days left plays and warns once.
  DoubleClick(u"Paid Two");
  EXPECT_EQ(playerLog_.WithoutQueries().back(), "100");
  // The expiry warning shows as exactly one tray Modify call.
  EXPECT_EQ(fakes_.tray.CallsOf(TrayCommand::Modify).size(), 1u);
  EXPECT_EQ(column_->PlayingChannelKey(), u"21");
}

// An account that must authorise the device first goes through the
// agreement window, then plays.
TEST_F(WatchEmulatorTest, DeviceAuthorisationThenPlay) {
  std::function<void()> agree = [] {
    CAuthDlg* auth = CAuthDlg::Current();
    ASSERT_NE(auth, nullptr);
    WindowDriver driver(auth->GetHWND(), auth->PaintManager());
    driver.Click(u"noreadbut");
    driver.Click(u"authbut");
  };
  std::function<void()> type = [&] {
    // Queued from inside the typing step, so it runs from the loop of the authorisation window
    // that the Enter key leads to.
    RunFromNextLoop(&agree);
    TypeAccount(u"guarded", u"gpw");
  };
  RunFromNextLoop(&type);
  DoubleClick(u"Free One");
  EXPECT_TRUE(session_->IsSignedIn());
  EXPECT_EQ(Logged("/pcUserAuthLogin.action"), 1u);
  EXPECT_EQ(CAuthDlg::Current(), nullptr);
  EXPECT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(playerLog_.WithoutQueries().back(), "100");
}

}  // namespace
}  // namespace kavrel
