/*
 * Tests the "UserInfo" parsing and formatting directly, then drives LoginForm against a
 * ServiceTest fixture whose fake HTTP layer answers by URL and records requests, and whose
 * recording window counts WM_LOGIN_DONE posts. Each sign-in test checks these together: the
 * outcome, the "UserInfo" value written, the number of posted messages, and which login request,
 * if any, went out.
 */
#include "client/service/login_form.h"

#include <gtest/gtest.h>

#include "client/service/login_session.h"
#include "client/service/service_catalog.h"
#include "client/service/service_messages.h"
#include "client/service/testing/service_test.h"
#include "common/platform/message_target.h"

namespace kavrel {
namespace {

const char kLoginAnswer[] = "<login><status>1</status><frequency>60000</frequency></login>";

// Reading "UserInfo": which tab opens and what is remembered.
TEST(RememberedLoginTest, ReadsTheStoredFields) {
  struct Case {
    const char16_t* value;
    int tab;
    bool save;
    const char16_t* userId;
    const char16_t* password;
  };
  // Traces: "2<EOF>" gives fields {"2"}, so the store tab wins; "<EOF><EOF>" gives two empty
  // fields, keeping both defaults; in the last case "pw" has no closing separator and is dropped,
  // leaving the password empty.
  const Case cases[] = {
      {u"", kStoreTab, false, u"", u""},
      {u"2", kStoreTab, false, u"", u""},
      {u"2<EOF>", kStoreTab, false, u"", u""},  // one field: the store tab, whatever it says
      {u"2<EOF>1<EOF>viewer<EOF>p w<EOF>", kAppTab, true, u"viewer", u"p w"},
      {u"1<EOF>0<EOF>viewer<EOF>pw<EOF>", kStoreTab, false, u"viewer", u"pw"},
      {u"7<EOF>yes<EOF>viewer<EOF>", kAppTab, true, u"viewer", u""},
      {u"<EOF><EOF>", kStoreTab, false, u"", u""},
      {u"2<EOF>1<EOF>viewer<EOF>pw", kAppTab, true, u"viewer", u""},  // no separator: no field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.value));
    const RememberedLogin login = ParseRememberedLogin(c.value);
    EXPECT_EQ(login.activeTab, c.tab);
    EXPECT_EQ(login.saveCredentials, c.save);
    EXPECT_EQ(login.userId, c.userId);
    EXPECT_EQ(login.password, c.password);
  }
  // The round trip: a saved app-tab login writes all four fields, an unsaved one only the tab.
  EXPECT_EQ(RememberedLoginText(2, true, u"viewer", u"pw"), u"2<EOF>1<EOF>viewer<EOF>pw<EOF>");
  EXPECT_EQ(RememberedLoginText(2, false, u"viewer", u"pw"), u"2<EOF>");
}

class LoginFormTest : public ServiceTest {
 protected:
  // The catalog's Init is answered by the pcAuth and pcTv stubs and yields uuid "U1". The session
  // is then reset onto the catalog's server and uuid, and the records are cleared so each test
  // sees only its own requests.
  LoginFormTest() : catalog(settings()), session(catalog, settings(), u"00-1A-2B-3C-4D-5E") {
    http.Answer(u"http://a/pcAuth.action", "<auth><result>1</result><uuid>U1</uuid></auth>");
    http.Answer(u"http://a/pcTv.action", "<groups/>");
    catalog.Init(nullptr, 0, {u"http://a"});
    session.Reset(catalog.currentServer(), catalog.uuid());
    http.ClearRecords();
  }

  // Forget comes first so that the new body replaces an earlier answer for the login address
  // within one test.
  void AnswerLogin(const std::string& body) {
    http.Forget(u"http://a/pcUser");
    http.Answer(u"http://a/pcUser", body);
  }
  Text UserInfo() { return settings().ReadValue(u"UserInfo", ValueCoding::Enciphered); }
  std::size_t LoginDoneMessages() const { return window.MessagesOf(WM_LOGIN_DONE).size(); }

  ServiceCatalog catalog;
  LoginSession session;
  RecordingMessageTarget window;
};

// The form starts from the remembered login; the remember choice toggles
// for both tabs at once.
TEST_F(LoginFormTest, StartsFromTheRememberedLogin) {
  settings().WriteValue(u"UserInfo", u"2<EOF>1<EOF>viewer<EOF>pw<EOF>", ValueCoding::Enciphered);
  LoginForm form(session, settings(), &window);
  EXPECT_EQ(form.ActiveTab(), kAppTab);
  EXPECT_TRUE(form.SaveCredentials());
  EXPECT_EQ(form.Remembered().userId, u"viewer");
  form.ToggleSaveCredentials();
  EXPECT_FALSE(form.SaveCredentials());
  form.SelectTab(kStoreTab);
  EXPECT_EQ(form.ActiveTab(), kStoreTab);
}

// Missing input is refused before any request.
TEST_F(LoginFormTest, EmptyInputIsRefused) {
  LoginForm form(session, settings(), &window);
  SignInResult result = form.SignIn(kStoreTab, u"", u"pw");
  EXPECT_EQ(result.outcome, SignInOutcome::kShowError);
  EXPECT_EQ(result.errorText, Lookup(u"LOGIN_DLG_NOID"));
  result = form.SignIn(kAppTab, u"viewer", u"");
  EXPECT_EQ(result.errorText, Lookup(u"LOGIN_DLG_NOPWD"));
  EXPECT_TRUE(http.Requests().empty());
  EXPECT_EQ(LoginDoneMessages(), 0u);
}

// A sign-in on each tab uses that tab's login, remembers the tab (and the
// credentials when asked to) and tells the main window.
TEST_F(LoginFormTest, SignInOnEitherTab) {
  AnswerLogin(kLoginAnswer);
  LoginForm form(session, settings(), &window);
  // With no "UserInfo" the remember choice starts false; this toggle turns it on, so the store
  // sign-in saves the credentials.
  form.ToggleSaveCredentials();
  EXPECT_EQ(form.SignIn(kStoreTab, u"viewer", u"pw").outcome, SignInOutcome::kSignedIn);
  EXPECT_NE(http.RequestedUrls().at(0).find(u"&type=2&"), Text::npos);
  // Tab 1 for the store, flag 1, then the id and password, each ended by "<EOF>".
  EXPECT_EQ(UserInfo(), u"1<EOF>1<EOF>viewer<EOF>pw<EOF>");
  EXPECT_EQ(LoginDoneMessages(), 1u);

  Text error;
  http.Answer(u"http://a/pcUserLogout.action", "<r><status>1</status></r>");
  ASSERT_TRUE(session.Logout(error));
  http.ClearRecords();
  // Toggled back off, so the app-tab sign-in keeps only its tab.
  form.ToggleSaveCredentials();
  EXPECT_EQ(form.SignIn(kAppTab, u"fan", u"pw2").outcome, SignInOutcome::kSignedIn);
  EXPECT_NE(http.RequestedUrls().at(0).find(u"&type=1&"), Text::npos);
  EXPECT_EQ(UserInfo(), u"2<EOF>");
  EXPECT_EQ(LoginDoneMessages(), 2u);

  // Already signed in: the session answers at once and the form closes.
  http.ClearRecords();
  // The session answers a second login with kLoginOk and the LOGIN_REPEAT text, which the form
  // treats as success.
  EXPECT_EQ(form.SignIn(kStoreTab, u"fan", u"pw2").outcome, SignInOutcome::kSignedIn);
  EXPECT_TRUE(http.Requests().empty());
  EXPECT_EQ(LoginDoneMessages(), 3u);
}

// Refusals show the session's text; -6 asks for device authorisation on the
// store tab only.
TEST_F(LoginFormTest, RefusalsAndDeviceAuthorisation) {
  LoginForm form(session, settings(), &window);
  AnswerLogin("<login><status>-1</status></login>");
  SignInResult result = form.SignIn(kStoreTab, u"viewer", u"bad");
  EXPECT_EQ(result.outcome, SignInOutcome::kShowError);
  // Status -1 in the answer maps to the wrong-password text through the session.
  EXPECT_EQ(result.errorText, Lookup(u"LOGIN_PSW_ERROR"));

  AnswerLogin("<login><status>-6</status></login>");
  EXPECT_EQ(form.SignIn(kStoreTab, u"viewer", u"pw").outcome, SignInOutcome::kNeedsDeviceAuth);
  // The same -6 answer on the app tab is only an error, shown with the device-authorisation text.
  result = form.SignIn(kAppTab, u"viewer", u"pw");
  EXPECT_EQ(result.outcome, SignInOutcome::kShowError);
  EXPECT_EQ(result.errorText, Lookup(u"LOGIN_NEED_AUTH"));
  EXPECT_EQ(LoginDoneMessages(), 0u);
  // No refusal writes "UserInfo", so it still reads empty.
  EXPECT_EQ(UserInfo(), u"");

  // The authorised login always remembers the store tab.
  form.SelectTab(kAppTab);
  // The login answer is still -6, so the authorised login fails too.
  result = form.SignInAuthorized(u"viewer", u"pw", false);
  EXPECT_EQ(result.outcome, SignInOutcome::kShowError);
  AnswerLogin(kLoginAnswer);
  EXPECT_EQ(form.SignInAuthorized(u"viewer", u"pw", true).outcome, SignInOutcome::kSignedIn);
  EXPECT_EQ(http.RequestedUrls().back().find(u"http://a/pcUserAuthLogin.action?"), 0u);
  // The app tab selected above does not matter: the authorised login stores tab 1.
  EXPECT_EQ(UserInfo(), u"1<EOF>1<EOF>viewer<EOF>pw<EOF>");
  EXPECT_EQ(LoginDoneMessages(), 1u);
}

// The service's web pages and what happens without their base address.
TEST_F(LoginFormTest, WebPages) {
  // No "StorePage" yet, so both pages report the missing base.
  EXPECT_EQ(RegisterPage(settings()).status, WebPageStatus::kNoBaseAddress);
  EXPECT_EQ(LostPasswordPage(settings()).status, WebPageStatus::kNoBaseAddress);
  settings().WriteValue(u"StorePage", u"http://store/", ValueCoding::Plain);
  EXPECT_EQ(RegisterPage(settings()).address, u"http://store/en/register.html");
  settings().WriteValue(u"StoreUserCode", u"S7", ValueCoding::Plain);
  const WebPage reg = RegisterPage(settings());
  EXPECT_EQ(reg.status, WebPageStatus::kOpen);
  EXPECT_EQ(reg.address, u"http://store/en/register.html?s_uid=S7");
  EXPECT_EQ(LostPasswordPage(settings()).address, u"http://store/en/web/lostpwd_u.html");

  EXPECT_EQ(AccountPage(session, settings()).status, WebPageStatus::kNothing);  // signed out
  AnswerLogin(kLoginAnswer);
  Text error;
  ASSERT_EQ(session.LoginApp(u"fan", u"pw", error), kLoginOk);
  // Signed in with login type "1" but "ClientPage" unset, so the account page has no base.
  EXPECT_EQ(AccountPage(session, settings()).status, WebPageStatus::kNoBaseAddress);
  settings().WriteValue(u"ClientPage", u"http://client/", ValueCoding::Plain);
  EXPECT_EQ(AccountPage(session, settings()).address, u"http://client/user/login.html");
  http.Answer(u"http://a/pcUserLogout.action", "<r><status>1</status></r>");
  ASSERT_TRUE(session.Logout(error));
  // After logout, a store login switches the account page to the store base written earlier.
  ASSERT_EQ(session.LoginStore(u"viewer", u"pw", error), kLoginOk);
  EXPECT_EQ(AccountPage(session, settings()).address, u"http://store/en/login.html");
}

}  // namespace
}  // namespace kavrel
