// The sign-in windows built from the installation's skins, driven through
// their window messages against the fake service.
#include "client/app/login_windows.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>

#include "client/app/testing/fake_service.h"
#include "client/app/testing/modal_step.h"
#include "client/service/service_messages.h"
#include "common/platform/testing/fake_effects.h"
#include "ui/testing/window_driver.h"

namespace kavrel {
namespace {

Text SkinFolder() { return AsciiToText(KAVREL_SOURCE_DIR "/install/skin/Default/"); }

class LoginWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CControlManagerUI::SetResourcePath(SkinFolder());
    service.Start("<groups/>");
    ownerWindow = ::CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600,
                                    nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(ownerWindow, nullptr);
    context = LoginContext{&service.session(), &service.settings(), ownerWindow, &owner,
                           fakes.AsEffects()};
  }
  void TearDown() override {
    if (CAuthDlg* auth = CAuthDlg::Current()) ::DestroyWindow(auth->GetHWND());
    if (CLoginDlg* login = CLoginDlg::Current()) ::DestroyWindow(login->GetHWND());
    WindowDriver::RunUntilIdle();
    ::DestroyWindow(ownerWindow);
  }

  // The login window, shown; null (and a failed assertion) when it was not made.
  CLoginDlg* Open() {
    CLoginDlg* login = CreateLoginWindow(context);
    EXPECT_NE(login, nullptr);
    if (login) driver = std::make_unique<WindowDriver>(login->GetHWND(), login->PaintManager());
    return login;
  }
  // Types the credentials on `tab` and presses its sign-in button.
  void SignIn(int tab, const Text& userId, const Text& password) {
    const bool app = tab == kAppTab;
    driver->Type(app ? u"ideditapp" : u"ideditstore", userId);
    driver->Type(app ? u"pwdeditapp" : u"pwdeditstore", password);
    driver->Click(app ? u"loginbtnapp" : u"loginbtnstore");
    WindowDriver::RunUntilIdle();
  }
  size_t LoginsDone() const { return owner.MessagesOf(WM_LOGIN_DONE).size(); }
  // A sign-in window as made: its class and title, owned by the main
  // window, a popup without caption or frame that clips its children.
  void ExpectWindow(HWND window, const wchar_t* className, const wchar_t* title) const {
    wchar_t text[64] = {};
    ::GetClassNameW(window, text, 64);
    EXPECT_STREQ(text, className);
    ::GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, title);
    EXPECT_EQ(::GetWindow(window, GW_OWNER), ownerWindow);
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0);
    EXPECT_EQ(style & (WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_SYSMENU),
              WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_SYSMENU);
  }
  Text ErrorText() const { return driver->TextOf(u"errmsg"); }
  Text UserInfo() { return service.settings().ReadValue(u"UserInfo", ValueCoding::Enciphered); }

  FakeService service;
  FakeEffects fakes;
  RecordingMessageTarget owner;
  HWND ownerWindow = nullptr;
  LoginContext context{};
  std::unique_ptr<WindowDriver> driver;
};

// Every answer of the service: the message shown in the window, and whether
// the window closes with WM_LOGIN_DONE to the owner.
TEST_F(LoginWindowsTest, SignInOutcomes) {
  struct Case {
    const char* what;
    int status;  // the login answer; kLoginNoAnswer: the request fails
    Text userId;
    Text password;
    const char16_t* shownKey;  // null: nothing shown
    bool closes;
  };
  const Case cases[] = {
      {"signed in", kLoginOk, u"viewer", u"secret", nullptr, true},
      {"wrong password", -1, u"viewer", u"bad", u"LOGIN_PSW_ERROR", false},
      {"signed in elsewhere by the service's word", -2, u"viewer", u"secret", u"LOGIN_REPEAT",
       false},
      {"refused account", -4, u"viewer", u"secret", u"LOGIN_USER_BLACKLIST", false},
      {"authorisation failed", -3, u"viewer", u"secret", u"LOGIN_AUTH_FAIL", false},
      {"invalid parameter", -7, u"viewer", u"secret", u"LOGIN_INVALIDPARAM", false},
      {"service error", 0, u"viewer", u"secret", u"LOGIN_SERVICE_ERROR", false},
      {"device identity renewed", -5, u"viewer", u"secret", u"LOGIN_UUID_NEEDUPDATE", false},
      {"status the service does not define", 7, u"viewer", u"secret", u"LOGIN_SERVICE_ERROR",
       false},
      {"service down", kLoginNoAnswer, u"viewer", u"secret", u"LOGIN_NETWORK_ERROR", false},
      {"no user id", kLoginOk, u"", u"secret", u"LOGIN_DLG_NOID", false},
      {"no password", kLoginOk, u"viewer", u"", u"LOGIN_DLG_NOPWD", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.status == kLoginNoAnswer) {
      service.Fail(u"pcUserLogin.action");
    } else {
      service.AnswerLogins(c.status);
    }
    owner.Clear();
    service.http.ClearRecords();
    ASSERT_NE(Open(), nullptr);
    SignIn(kStoreTab, c.userId, c.password);
    EXPECT_EQ(CLoginDlg::Current() == nullptr, c.closes);
    EXPECT_EQ(LoginsDone(), c.closes ? 1u : 0u);
    const bool requested = !c.userId.empty() && !c.password.empty();
    EXPECT_EQ(service.http.RequestedUrls(service.Url(u"pcUserLogin.action")).size(),
              requested ? 1u : 0u);
    if (!c.closes) {
      ASSERT_FALSE(FakeService::Lookup(c.shownKey).empty());
      EXPECT_EQ(TextToUtf8(ErrorText()), TextToUtf8(FakeService::Lookup(c.shownKey)));
      // The window stays usable: the next try goes through.
      service.AnswerLogins(kLoginOk);
      driver->Type(u"ideditstore", u"x");
      driver->Type(u"pwdeditstore", u"y");
      driver->Click(u"loginbtnstore");
      WindowDriver::RunUntilIdle();
      EXPECT_EQ(CLoginDlg::Current(), nullptr);
      EXPECT_EQ(LoginsDone(), 1u);
    }
    Text error;
    service.session().ForgetSignIn();
  }
}

// Signing in while already signed in succeeds at once without a request.
TEST_F(LoginWindowsTest, SignInWhileSignedInClosesAtOnce) {
  ASSERT_TRUE(service.SignIn());
  service.http.ClearRecords();
  ASSERT_NE(Open(), nullptr);
  SignIn(kStoreTab, u"other", u"pw");
  EXPECT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(LoginsDone(), 1u);
  EXPECT_TRUE(service.http.RequestedUrls().empty());
}

// The remembered tab and credentials: written on a sign-in with the
// remember choice, read back by the next window into the right tab only.
TEST_F(LoginWindowsTest, RemembersTabAndCredentials) {
  service.AnswerLogins(kLoginOk);
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(driver->IsShown(u"nosavepwdstore"));
  EXPECT_FALSE(driver->IsShown(u"savepwdstore"));
  driver->Click(u"applogin");
  driver->Click(u"changesavebtnapp");  // toggles the indicators of both tabs
  EXPECT_EQ(driver->FindAs<CTabLayoutUI>(u"logintab")->GetCurSel(), 1);
  driver->Click(u"storelogin");
  EXPECT_TRUE(driver->IsShown(u"savepwdstore"));
  EXPECT_FALSE(driver->IsShown(u"nosavepwdstore"));
  driver->Click(u"applogin");
  SignIn(kAppTab, u"appviewer", u"apppw");
  ASSERT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(UserInfo(), u"2<EOF>1<EOF>appviewer<EOF>apppw<EOF>");
  EXPECT_EQ(service.session().LoginType(), u"1");

  service.session().ForgetSignIn();
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(driver->FindAs<CTabLayoutUI>(u"logintab")->GetCurSel(), 1);
  EXPECT_TRUE(driver->FindAs<COptionUI>(u"applogin")->IsSelected());
  EXPECT_EQ(driver->TextOf(u"ideditapp"), u"appviewer");
  EXPECT_EQ(driver->TextOf(u"pwdeditapp"), u"apppw");
  EXPECT_EQ(driver->TextOf(u"ideditstore"), u"");
  EXPECT_TRUE(driver->IsShown(u"savepwdapp"));
  // Not remembering any more: only the tab is kept.
  driver->Click(u"savepwdapp");
  driver->Click(u"loginbtnapp");
  WindowDriver::RunUntilIdle();
  EXPECT_EQ(UserInfo(), u"2<EOF>");

  // A value without the remember field opens the store tab.
  service.session().ForgetSignIn();
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(driver->FindAs<CTabLayoutUI>(u"logintab")->GetCurSel(), 0);
  EXPECT_TRUE(driver->FindAs<COptionUI>(u"storelogin")->IsSelected());
}

// The window opens with the focus in the user id box, with hint texts and
// hidden passwords; Tab goes to the password box and Enter signs in on the
// selected tab.
TEST_F(LoginWindowsTest, KeyboardSignIn) {
  service.AnswerLogins(kLoginOk);
  CLoginDlg* login = Open();
  ASSERT_NE(login, nullptr);
  ExpectWindow(login->GetHWND(), L"LoginDlg", L"LoginDlgWnd");
  auto* idEdit = driver->FindAs<CEditUI>(u"ideditstore");
  auto* passwordEdit = driver->FindAs<CEditUI>(u"pwdeditstore");
  EXPECT_EQ(idEdit->GetHintText(), FakeService::Lookup(u"LOGIN_DLG_STOREIDEDIT"));
  EXPECT_EQ(passwordEdit->GetHintText(), FakeService::Lookup(u"LOGIN_DLG_STOREPWDEDIT"));
  EXPECT_TRUE(passwordEdit->IsPasswordMode());
  ASSERT_EQ(login->PaintManager().GetFocus(), idEdit);
  HWND window = login->GetHWND();
  for (char16_t ch : Text(u"viewer")) ::SendMessageW(window, WM_CHAR, ch, 1);
  ::SendMessageW(window, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(login->PaintManager().GetFocus(), passwordEdit);
  for (char16_t ch : Text(u"secret")) ::SendMessageW(window, WM_CHAR, ch, 1);
  ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  WindowDriver::RunUntilIdle();
  EXPECT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(LoginsDone(), 1u);
  ASSERT_EQ(service.http.RequestedUrls(service.Url(u"pcUserLogin.action")).size(), 1u);
  EXPECT_NE(service.http.RequestedUrls(service.Url(u"pcUserLogin.action"))[0].find(
                u"um=viewer&pwd=secret&type=2"),
            Text::npos);
}

// A store account that needs the device authorised: the agreement window
// opens over the owner with the typed credentials; accepting and
// authorising signs in (remembering the store tab), and the login window
// closes after it. A failed authorisation shows its message; cancelling
// still closes the login window.
TEST_F(LoginWindowsTest, DeviceAuthorisationHandOver) {
  service.AnswerLogins(-6);
  service.Answer(u"pcUserAuthLogin.action",
                 "<r><status>1</status><frequency>60000</frequency></r>");
  ASSERT_NE(Open(), nullptr);
  bool authorised = false;
  std::function<void()> step = [&] {
    CAuthDlg* auth = CAuthDlg::Current();
    ASSERT_NE(auth, nullptr);
    WindowDriver authDriver(auth->GetHWND(), auth->PaintManager());
    ExpectWindow(auth->GetHWND(), L"AuthDlg", L"AuthDlgWnd");
    EXPECT_EQ(authDriver.TextOf(u"regagreement"), FakeService::Lookup(u"AUTH_DLG_REGTIP"));
    EXPECT_FALSE(authDriver.Find(u"authbut")->IsEnabled());
    authDriver.Click(u"noreadbut");
    EXPECT_TRUE(authDriver.IsShown(u"readbut"));
    ASSERT_TRUE(authDriver.Find(u"authbut")->IsEnabled());
    authDriver.Click(u"authbut");
    authorised = true;
  };
  RunFromNextLoop(&step);
  driver->Click(u"applogin");
  driver->Click(u"storelogin");
  driver->Click(u"changesavebtnstore");
  SignIn(kStoreTab, u"newdevice", u"pw6");
  EXPECT_TRUE(authorised);
  EXPECT_EQ(CAuthDlg::Current(), nullptr);
  EXPECT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(LoginsDone(), 1u);
  ASSERT_EQ(service.http.RequestedUrls(service.Url(u"pcUserAuthLogin.action")).size(), 1u);
  EXPECT_NE(service.http.RequestedUrls(service.Url(u"pcUserAuthLogin.action"))[0].find(
                u"um=newdevice&pwd=pw6"),
            Text::npos);
  EXPECT_EQ(UserInfo(), u"1<EOF>1<EOF>newdevice<EOF>pw6<EOF>");

  // Refused, then cancelled.
  service.session().ForgetSignIn();
  owner.Clear();
  service.Answer(u"pcUserAuthLogin.action", "<r><status>-3</status></r>");
  ASSERT_NE(Open(), nullptr);
  Text shown;
  step = [&] {
    CAuthDlg* auth = CAuthDlg::Current();
    ASSERT_NE(auth, nullptr);
    WindowDriver authDriver(auth->GetHWND(), auth->PaintManager());
    authDriver.Click(u"noreadbut");
    authDriver.Click(u"authbut");
    shown = authDriver.TextOf(u"errmsg");
    EXPECT_NE(CAuthDlg::Current(), nullptr);
    authDriver.Click(u"cancel");
  };
  RunFromNextLoop(&step);
  SignIn(kStoreTab, u"newdevice", u"pw6");
  EXPECT_EQ(TextToUtf8(shown), TextToUtf8(FakeService::Lookup(u"LOGIN_AUTH_FAIL")));
  EXPECT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(LoginsDone(), 0u);

  // The app tab has no device authorisation: -6 is a message there.
  ASSERT_NE(Open(), nullptr);
  driver->Click(u"applogin");
  SignIn(kAppTab, u"newdevice", u"pw6");
  EXPECT_EQ(CAuthDlg::Current(), nullptr);
  EXPECT_NE(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(TextToUtf8(ErrorText()), TextToUtf8(FakeService::Lookup(u"LOGIN_NEED_AUTH")));
}

// WM_RELOGIN signs in again on the open window's tab with what it holds;
// with no window open it does nothing.
TEST_F(LoginWindowsTest, RepeatLoginOnlyWhileOpen) {
  RepeatLogin();
  EXPECT_TRUE(service.http.RequestedUrls(service.Url(u"pcUserLogin.action")).empty());

  service.AnswerLogins(-1);
  ASSERT_NE(Open(), nullptr);
  driver->Click(u"applogin");
  SignIn(kAppTab, u"viewer", u"secret");
  ASSERT_NE(CLoginDlg::Current(), nullptr);
  service.AnswerLogins(kLoginOk);
  RepeatLogin();
  WindowDriver::RunUntilIdle();
  const auto urls = service.http.RequestedUrls(service.Url(u"pcUserLogin.action"));
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_NE(urls[1].find(u"type=1"), Text::npos);
  EXPECT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_EQ(LoginsDone(), 1u);
}

// The register and lost-password links open the browser with the store's
// pages, fall back on the address when the browser program cannot start,
// and explain an unset store page.
TEST_F(LoginWindowsTest, WebPageLinks) {
  service.settings().WriteValue(u"StorePage", u"http://store/", ValueCoding::Plain);
  ASSERT_NE(Open(), nullptr);
  driver->Click(u"regbtnstore");
  ASSERT_EQ(fakes.shell.opened.size(), 1u);
  EXPECT_EQ(fakes.shell.opened[0].target, u"iexplore.exe");
  EXPECT_EQ(fakes.shell.opened[0].parameters, u"http://store/en/register.html");
  EXPECT_NE(CLoginDlg::Current(), nullptr);

  fakes.shell.results = {2};
  driver->Click(u"findbtnstore");
  WindowDriver::RunUntilIdle();
  ASSERT_EQ(fakes.shell.opened.size(), 3u);
  EXPECT_EQ(fakes.shell.opened[2].target, u"http://store/en/web/lostpwd_u.html");
  EXPECT_EQ(CLoginDlg::Current(), nullptr);

  service.settings().WriteValue(u"StorePage", u"", ValueCoding::Plain);
  ASSERT_NE(Open(), nullptr);
  driver->Click(u"regbtnstore");
  EXPECT_EQ(fakes.shell.opened.size(), 3u);
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, FakeService::Lookup(u"WND_BUT_NOHOMEURL"));
  EXPECT_EQ(fakes.messageBoxes.shown[0].icon, MessageIcon::Error);
}

// Opening over a minimised main window restores it first; the login window
// is shown centred over it.
TEST_F(LoginWindowsTest, OpeningRestoresAndCentresOverTheOwner) {
  ::ShowWindow(ownerWindow, SW_MINIMIZE);
  ASSERT_TRUE(::IsIconic(ownerWindow));
  CLoginDlg* login = Open();
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(::IsIconic(ownerWindow));
  EXPECT_TRUE(::IsWindowVisible(login->GetHWND()));
  RECT owner, window;
  ::GetWindowRect(ownerWindow, &owner);
  ::GetWindowRect(login->GetHWND(), &window);
  EXPECT_NEAR((window.left + window.right) / 2, (owner.left + owner.right) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
}

// The modal run: the caller waits until the window has closed.
TEST_F(LoginWindowsTest, OpenLoginWindowRunsModally) {
  service.AnswerLogins(kLoginOk);
  std::function<void()> step = [&] {
    CLoginDlg* login = CLoginDlg::Current();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(ownerWindow));
    WindowDriver d(login->GetHWND(), login->PaintManager());
    d.Type(u"ideditstore", u"viewer");
    d.Type(u"pwdeditstore", u"secret");
    d.Click(u"loginbtnstore");
  };
  RunFromNextLoop(&step);
  EXPECT_TRUE(OpenLoginWindow(context));
  EXPECT_TRUE(service.session().IsSignedIn());
  EXPECT_EQ(CLoginDlg::Current(), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(ownerWindow));
}

}  // namespace
}  // namespace kavrel
