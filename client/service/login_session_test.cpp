/*
 * Tests for LoginSession and its two text helpers, run against the fake HTTP layer and settings
 * store of ServiceTest. The fixture builds a catalogue whose device authorisation answers uuid U1
 * and binds a session to it. Each test then registers canned answers per URL, calls one session
 * operation and checks three things: the exact request URLs, the session's state, and the cookie
 * writes or window messages it caused. SignIn gives a test a signed-in session with no leftover
 * records, and several tests rely on the state that earlier steps left behind.
 */
#include "client/service/login_session.h"

#include <gtest/gtest.h>

#include "client/service/service_catalog.h"
#include "client/service/service_messages.h"
#include "client/service/testing/service_test.h"
#include "common/platform/message_target.h"

namespace kavrel {
namespace {

// The session's clock returns this value, and cookies are dated 1800 s later:
// CookieExpiry(4075430888) equals kExpiry, so login cookies expire half an hour after the clock
// reading.
constexpr std::int64_t kNow = 4075429088;  // 1800 s before Sun, 22 Feb 2099 08:08:08 UTC
const char16_t kExpiry[] = u";expires=Sun,22Feb2099 08:08:08 GMT";
// Every cookie write made by a logout carries exactly this text, which marks the web-session
// cookies as expired.
const char16_t kExpired[] = u";expires=Sun,22Feb1900 08:08:08 GMT";
// A full success answer: frequency 60000 and outRule 3 become the pulse settings, and appUser "a
// b" is stored encoded as "a%2520b".
const char kLoginOk[] =
    "<login><status>1</status><frequency>60000</frequency><outRule>3</outRule>"
    "<appUser>a b</appUser><appCode>C9</appCode><appUn>Viewer</appUn></login>";

class LoginSessionTest : public ServiceTest {
 protected:
  // The order matters: the catalogue must exist before the session, and the "logincode" written
  // here shows up as loginCode=OLD in the first login request.
  LoginSessionTest() : catalog(settings()), session(catalog, settings(), u"00-1A-2B-3C-4D-5E") {
    settings().WriteValue(u"StorePage", u"http://store/page", ValueCoding::Plain);
    settings().WriteValue(u"HomePage", u"http://home/", ValueCoding::Plain);
    settings().WriteValue(u"logincode", u"OLD", ValueCoding::Enciphered);
    http.Answer(u"http://a/pcAuth.action", "<auth><result>1</result><uuid>U1</uuid></auth>");
    http.Answer(u"http://a/pcTv.action", "<groups/>");
    // Init authorises the device through pcAuth.action and so receives uuid U1; Reset then copies
    // that server and uuid into the session.
    catalog.Init(nullptr, 0, {u"http://a"});
    session.Reset(catalog.currentServer(), catalog.uuid());
    session.SetClock([] { return kNow; });
    session.SetNotifyWindow(&window);
    // Drops the fixture's own pcAuth and pcTv traffic so that each test sees only the requests it
    // makes itself.
    http.ClearRecords();
  }

  void AnswerLogin(const std::string& body) {
    // Forget comes first so the new body replaces the earlier one; one answer under this stem
    // serves both pcUserLogin.action and pcUserAuthLogin.action.
    http.Forget(u"http://a/pcUser");
    http.Answer(u"http://a/pcUser", body);
  }

  void SignIn() {
    AnswerLogin(kLoginOk);
    Text error;
    // ASSERT stops the calling test when the sign-in fails, since every later check depends on it.
    ASSERT_EQ(session.LoginStore(u"viewer", u"pw", error), 1);
    http.ClearRecords();
  }

  ServiceCatalog catalog;
  LoginSession session;
  RecordingMessageTarget window;
};

TEST(LoginTextTest, AppUserEncodingAndCookieExpiry) {
  // A space becomes %20, and its '%' is encoded again as %25, giving %2520.
  EXPECT_EQ(EncodeAppUser(u"a b"), u"a%2520b");
  EXPECT_EQ(EncodeAppUser(u"x.y/z"), u"x.y/z");
  // '-' and '=' are not in the kept set, and é goes out as its ANSI byte E9, so each comes out
  // twice encoded.
  EXPECT_EQ(EncodeAppUser(u"a-b=\u00E9"), u"a%252Db%253D%25E9");
  EXPECT_EQ(CookieExpiry(4075430888), kExpiry);
  EXPECT_EQ(CookieExpiry(0), u";expires=Thu,1Jan1970 00:00:00 GMT");
  EXPECT_EQ(CookieExpiry(951825599), u";expires=Tue,29Feb2000 11:59:59 GMT");
  EXPECT_EQ(CookieExpiry(-1), kExpiry);  // not convertible: the fixed text
}

// A store login sends the documented request, keeps the answer's settings,
// remembers the uuid and sets the three cookies for the three sites.
TEST_F(LoginSessionTest, StoreLoginSignsInAndSetsCookies) {
  AnswerLogin(kLoginOk);
  Text error = u"untouched";
  // The password goes into the URL as given, with '&' and the space not escaped, and `error` keeps
  // its old text on success.
  EXPECT_EQ(session.LoginStore(u"viewer", u"p&w d", error), 1);
  EXPECT_EQ(error, u"untouched");
  EXPECT_EQ(http.RequestedUrls(),
            (std::vector<Text>{u"http://a/pcUserLogin.action?terminal=2&um=viewer&pwd=p&w d&type=2"
                               u"&uuid=U1&mac=00-1A-2B-3C-4D-5E&loginCode=OLD"}));
  EXPECT_TRUE(session.IsSignedIn());
  EXPECT_EQ(session.LoginType(), u"2");
  EXPECT_EQ(session.Frequency(), 60000);
  EXPECT_EQ(session.OutRule(), 3);
  EXPECT_EQ(session.AppUser(), u"a%2520b");
  EXPECT_EQ(settings().ReadValue(u"logincode", ValueCoding::Enciphered), u"U1");
  Text user, pass;
  EXPECT_TRUE(session.GetCredentials(user, pass, error));
  EXPECT_EQ(user, u"viewer");
  EXPECT_EQ(pass, u"p&w d");

  std::vector<FakeCookieWrite> expected;
  // The order is StorePage, then HomePage, then the current server, with three cookies per site:
  // nine writes in all.
  for (const char16_t* site : {u"http://store/page", u"http://home/", u"http://a"}) {
    expected.push_back({site, u"HS_appUser", Text(u"a%2520b") + kExpiry});
    expected.push_back({site, u"HS_appCode", Text(u"C9") + kExpiry});
    expected.push_back({site, u"HS_appUser_N", Text(u"Viewer") + kExpiry});
  }
  const auto writes = http.CookieWrites();
  ASSERT_EQ(writes.size(), expected.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].url, expected[i].url) << i;
    EXPECT_EQ(writes[i].name, expected[i].name) << i;
    EXPECT_EQ(writes[i].data, expected[i].data) << i;
  }

  // Signed in already: success with the repeat text and no request.
  http.ClearRecords();
  // LoginApp's repeat check runs before anything else, so the login type stays the store's "2".
  EXPECT_EQ(session.LoginApp(u"other", u"x", error), 1);
  EXPECT_EQ(error, Lookup(u"LOGIN_REPEAT"));
  EXPECT_TRUE(http.Requests().empty());
  EXPECT_EQ(session.LoginType(), u"2");
}

TEST_F(LoginSessionTest, AppAndAuthorisedLoginsUseTheirRequests) {
  AnswerLogin("<login><status>1</status><appCode></appCode></login>");
  Text error;
  EXPECT_EQ(session.LoginApp(u"u", u"p", error), 1);
  EXPECT_EQ(session.LoginType(), u"1");
  // A success without <frequency> leaves the earlier value, which here is still the 0 that Reset
  // set.
  EXPECT_EQ(session.Frequency(), 0);         // absent: as it was
  EXPECT_TRUE(http.CookieWrites().empty());  // an empty appCode sets no cookie
  EXPECT_NE(http.RequestedUrls().at(0).find(u"&type=1&"), Text::npos);

  // The device-authorised login has no signed-in check; failing, it signs out.
  AnswerLogin("<login><status>-6</status></login>");
  EXPECT_EQ(session.LoginAuthorized(u"u", u"p", error), -6);
  // Unlike the other logins, the authorised URL carries no type and no loginCode.
  EXPECT_EQ(http.RequestedUrls().back(),
            u"http://a/pcUserAuthLogin.action?terminal=2&um=u&pwd=p&uuid=U1&mac=00-1A-2B-3C-4D-5E");
  EXPECT_EQ(error, Lookup(u"LOGIN_NEED_AUTH"));
  EXPECT_FALSE(session.IsSignedIn());
  // A failed login empties the login type as part of signing out.
  EXPECT_EQ(session.LoginType(), u"");

  AnswerLogin("<login><status>1</status></login>");
  EXPECT_EQ(session.LoginAuthorized(u"u", u"p", error), 1);
  EXPECT_EQ(session.LoginType(), u"2");
}

// Every refusal signs out, clears the credentials and the pulse settings and
// reports its own text.
TEST_F(LoginSessionTest, RefusalsReportTheirText) {
  struct Case {
    // Cases whose status is missing map to -8 with the network text: this covers no answer at all
    // and a body that is not a login answer.
    const char* answer;  // null: no answer at all
    int status;
    const char16_t* key;
  } cases[] = {
      {nullptr, -8, u"LOGIN_NETWORK_ERROR"},
      {"<html>Server error</html>", -8, u"LOGIN_NETWORK_ERROR"},
      {"<login><status>-7</status><frequency>5</frequency></login>", -7, u"LOGIN_INVALIDPARAM"},
      {"<login><status>-4</status></login>", -4, u"LOGIN_USER_BLACKLIST"},
      {"<login><status>-3</status></login>", -3, u"LOGIN_AUTH_FAIL"},
      {"<login><status>-2</status></login>", -2, u"LOGIN_REPEAT"},
      {"<login><status>-1</status></login>", -1, u"LOGIN_PSW_ERROR"},
      {"<login><status>0</status></login>", 0, u"LOGIN_SERVICE_ERROR"},
      {"<login><status>9</status></login>", 9, u"LOGIN_SERVICE_ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "no answer");
    SignIn();
    http.Forget(u"http://a/pcUser");
    // Without an answer registered after Forget, the request gets no answer at all.
    if (c.answer) http.Answer(u"http://a/pcUser", c.answer);
    // LoginAuthorized, because the others refuse to run while signed in.
    Text error;
    EXPECT_EQ(session.LoginAuthorized(u"u", u"p", error), c.status);
    EXPECT_EQ(error, Lookup(c.key));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(session.IsSignedIn());
    EXPECT_EQ(session.Frequency(), 0);
    EXPECT_EQ(session.OutRule(), 0);
    Text user;
    EXPECT_FALSE(session.GetUserId(user, error));
    EXPECT_EQ(error, Lookup(u"LOGIN_NEED"));
  }
  // Only a -5 status posts to the main window, so none of these refusals does.
  EXPECT_TRUE(window.Messages().empty());
}

// Status -5: the device identity is renewed, the session re-bound, and the
// main window told to sign in again; the login itself still fails.
TEST_F(LoginSessionTest, RenewsTheDeviceIdentityOnMinusFive) {
  int renewals = 0;
  session.SetRenewalListener([&] { ++renewals; });
  http.Forget(u"http://a/pcAuth.action");
  // The renewed authorisation hands out U2, so the test can tell a renewed uuid from the fixture's
  // U1.
  http.Answer(u"http://a/pcAuth.action", "<auth><result>1</result><uuid>U2</uuid></auth>");
  AnswerLogin("<login><status>-5</status></login>");
  Text error;
  EXPECT_EQ(session.LoginStore(u"u", u"p", error), -5);
  EXPECT_EQ(error, Lookup(u"LOGIN_UUID_NEEDUPDATE"));
  EXPECT_EQ(catalog.uuid(), u"U2");
  EXPECT_EQ(session.Uuid(), u"U2");
  EXPECT_EQ(renewals, 1);
  EXPECT_EQ(window.Messages(),
            (std::vector<RecordingMessageTarget::Message>{{WM_RELOGIN, 0, 0, false}}));
  // Exactly one authorisation request is made: the login does not retry after the renewal.
  EXPECT_EQ(http.RequestedUrls(u"http://a/pcAuth.action").size(), 1u);

  // A renewal that fails reports the network text and posts nothing.
  window.Clear();
  http.Forget(u"http://a/pcAuth.action");
  http.Fail(u"http://a/pcAuth.action");
  EXPECT_EQ(session.LoginStore(u"u", u"p", error), -5);
  EXPECT_EQ(error, Lookup(u"LOGIN_NETWORK_ERROR"));
  EXPECT_TRUE(window.Messages().empty());
  // A failed renewal keeps the uuid of the previous renewal and does not call the listener.
  EXPECT_EQ(session.Uuid(), u"U2");
  EXPECT_EQ(renewals, 1);
}

// A logout that could not be made: the main window forgets the sign-in
// itself, and the next login asks the service again.
TEST_F(LoginSessionTest, ForgetSignInWithoutARequest) {
  SignIn();
  session.ForgetSignIn();
  EXPECT_FALSE(session.IsSignedIn());
  EXPECT_EQ(session.LoginType(), u"");
  Text user, password, error;
  EXPECT_FALSE(session.GetCredentials(user, password, error));
  // After ForgetSignIn the remembered login code reads empty.
  EXPECT_EQ(settings().ReadValue(u"logincode", ValueCoding::Plain), u"");
  EXPECT_TRUE(http.Requests().empty());
  EXPECT_EQ(session.LoginStore(u"viewer", u"pw", error), 1);
  // Since the session is no longer signed in, this login is not answered with the repeat text but
  // reaches the service.
  EXPECT_EQ(http.RequestedUrls(u"http://a/pcUserLogin.action").size(), 1u);
}

TEST_F(LoginSessionTest, LogoutByStatus) {
  Text error;
  // Without a sign-in, Logout reports LOGIN_NEED and sends nothing.
  EXPECT_FALSE(session.Logout(error));
  EXPECT_EQ(error, Lookup(u"LOGIN_NEED"));
  EXPECT_TRUE(http.Requests().empty());

  struct Case {
    const char* answer;  // null: no answer
    bool result;
    const char16_t* key;
  } cases[] = {
      {"<logout/>", false, u"LOGIN_NETWORK_ERROR"},  // no status: the previous 0
      {nullptr, false, u"LOGIN_NETWORK_ERROR"},
      {"<logout><status>-1</status></logout>", false, u"LOGIN_ARGUMENT_ERROR"},
      {"<logout></logout>", false, u"LOGIN_ARGUMENT_ERROR"},  // the previous -1 again
      {"<logout><status>4</status></logout>", false, u"LOGIN_NEED"},
      {"<logout><status>1</status></logout>", true, u"LOGIN_LOGOUT_OK"},
  };
  // A single sign-in serves all cases, since every failed logout leaves the viewer signed in.
  SignIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "no answer");
    http.Forget(u"http://a/pcUserLogout.action");
    if (c.answer)
      http.Answer(u"http://a/pcUserLogout.action", c.answer);
    else
      http.Fail(u"http://a/pcUserLogout.action");
    http.ClearRecords();
    EXPECT_EQ(session.Logout(error), c.result);
    EXPECT_EQ(error, Lookup(c.key));
    EXPECT_EQ(session.IsSignedIn(), !c.result);
    EXPECT_EQ(http.RequestedUrls(),
              (std::vector<Text>{u"http://a/pcUserLogout.action?terminal=2&um=viewer&uuid=U1"}));
    // The web-session cookies are expired before the request, whatever follows.
    const auto writes = http.CookieWrites();
    // Nine writes are expected: the three cookies for each of the three sites, all expired even
    // when the service then refuses the logout.
    ASSERT_EQ(writes.size(), 9u);
    for (const auto& w : writes) EXPECT_EQ(w.data, kExpired);
    EXPECT_EQ(session.AppUser(), u"");
  }
  EXPECT_EQ(settings().ReadValue(u"logincode", ValueCoding::Plain), u"");
  EXPECT_EQ(session.LoginType(), u"");

  // The next login writes the uuid again.
  SignIn();
  EXPECT_EQ(settings().ReadValue(u"logincode", ValueCoding::Enciphered), u"U1");
}

TEST_F(LoginSessionTest, PulseReadsStatusAndTime) {
  session.SetTvCode(u"T5");
  session.SetClassifyCode(u"c1");
  http.Answer(u"http://a/pcPluse.action", "<pulse><status>0</status><time>3600000</time></pulse>");
  Text error;
  EXPECT_EQ(session.Pulse(error), 0);
  EXPECT_EQ(session.PulseTime(), u"3600000");
  EXPECT_TRUE(error.empty());
  // The pulse URL carries the channel code and group code set just before it.
  EXPECT_EQ(
      http.RequestedUrls(),
      (std::vector<Text>{u"http://a/pcPluse.action?terminal=2&uuid=U1&tvcode=T5&classifycode=c1"}));

  http.Forget(u"http://a/pcPluse.action");
  http.Answer(u"http://a/pcPluse.action", "<pulse><status>1</status></pulse>");
  EXPECT_EQ(session.Pulse(error), 1);
  EXPECT_EQ(session.PulseTime(), u"");
  // Status 1 leaves the pulse time empty and reports the file-format text.
  EXPECT_EQ(error, Lookup(u"LOGIN_FILEFORMAT_ERROR"));

  http.Forget(u"http://a/pcPluse.action");
  // The error is cleared first to show that the no-answer case fills it in itself.
  error.clear();
  EXPECT_EQ(session.Pulse(error), kPulseNoAnswer);
  EXPECT_EQ(error, Lookup(u"LOGIN_NETWORK_ERROR"));
}

TEST_F(LoginSessionTest, ResetAndRebind) {
  SignIn();
  // An empty argument leaves its field as it was, so only the server changes.
  session.Rebind(u"", u"http://b");
  EXPECT_EQ(session.Server(), u"http://b");
  EXPECT_EQ(session.Uuid(), u"U1");
  session.Rebind(u"U3", u"");
  EXPECT_EQ(session.Uuid(), u"U3");
  // Reset ends the sign-in and puts the status back to -1 and the frequency back to 0, whatever
  // the session held before.
  session.Reset(u"http://c", u"U4");
  EXPECT_FALSE(session.IsSignedIn());
  EXPECT_EQ(session.Status(), -1);
  EXPECT_EQ(session.Frequency(), 0);
  EXPECT_EQ(session.Server(), u"http://c");
}

}  // namespace
}  // namespace kavrel
