// The real HTTP seam (libcurl natively, WinINet under Wine) against a small
// server on loopback inside the test process.
#include "common/platform/http_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "common/platform/testing/http_test_server.h"

namespace kavrel {
namespace {

const std::string& BigBody() {
  static const std::string body = [] {
    std::string b(2 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>('a' + i % 26);
    return b;
  }();
  return body;
}

TestHttpResponse Route(const TestHttpRequest& request) {
  if (request.target == "/crlf") return {200, "<a>\r\n<b>1</b>\r\n</a>\r\n"};
  if (request.target == "/missing") return {404, "<html>not here</html>"};
  if (request.target == "/big") return {200, BigBody()};
  if (request.target == "/silent") {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return {200, "late"};
  }
  if (request.target == "/collected") return {200, "stored"};
  if (request.target == "/cut") {
    TestHttpResponse cut{200, std::string(4000, 'z')};
    cut.cutAfter = 1000;
    return cut;
  }
  // 2^64 + 1: wrapped round to 64 bits, it would announce 1 byte.
  if (request.target == "/length-past-64-bits")
    return TestHttpResponse::RawOk("ab", "Content-Length: 18446744073709551617\r\n");
  if (request.target == "/length-of-40-digits")
    return TestHttpResponse::RawOk("ab", "Content-Length: " + std::string(40, '9') + "\r\n");
  if (request.target == "/hangup" || request.target == "/hangup-post") return {0, ""};
  return {200, "ok"};
}

class LoopbackServer : public TestHttpServer {
 public:
  LoopbackServer() : TestHttpServer(&Route) {}
  Text Url(const char* path) const { return AsciiToText(TestHttpServer::Url(path)); }
  TestHttpRequest LastRequest() const {
    const auto all = Requests();
    return all.empty() ? TestHttpRequest() : all.back();
  }
};

std::string Header(const TestHttpRequest& r, const char* name) {
  const auto it = r.headers.find(name);
  return it == r.headers.end() ? std::string() : it->second;
}

HttpSessionOptions ServiceOptions() {
  HttpSessionOptions options;
  options.agent = u"Kavrel";
  options.connectTimeoutMs = 2000;
  options.connectRetries = 2;
  return options;
}

class HttpSessionTest : public ::testing::Test {
 protected:
  LoopbackServer server;
  std::unique_ptr<HttpSession> session = RealHttpPlatform().Open(ServiceOptions());
};

// A body arrives byte for byte, CR LF included, and an error page is read
// like any answer with its status reported.
TEST_F(HttpSessionTest, BodiesArriveUnchangedWhateverTheStatus) {
  struct Case {
    const char* path;
    int status;
    std::string body;
  } cases[] = {
      {"/crlf", 200, "<a>\r\n<b>1</b>\r\n</a>\r\n"},
      {"/missing", 404, "<html>not here</html>"},
      {"/big", 200, BigBody()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (HttpTransfer transfer : {HttpTransfer::kText, HttpTransfer::kBinary}) {
      const HttpResult r = session->Get(server.Url(c.path), kHttpWholeBody, transfer);
      ASSERT_TRUE(r.ok) << r.failure;
      EXPECT_EQ(r.error, HttpError::kNone);
      EXPECT_EQ(r.statusCode, c.status);
      EXPECT_TRUE(r.body == c.body) << "got " << r.body.size() << " bytes";
    }
  }
}

// One read of at most N bytes: a short body comes whole, a long one is cut
// and what is returned is the beginning of the body.
TEST_F(HttpSessionTest, SingleReadReturnsAtMostItsLimit) {
  const std::size_t limit = 1048575;
  const HttpResult small = session->Get(server.Url("/crlf"), limit);
  ASSERT_TRUE(small.ok) << small.failure;
  EXPECT_EQ(small.body, "<a>\r\n<b>1</b>\r\n</a>\r\n");

  const HttpResult big = session->Get(server.Url("/big"), limit);
  ASSERT_TRUE(big.ok) << big.failure;
  EXPECT_GT(big.body.size(), 0u);
  EXPECT_LE(big.body.size(), limit);
  EXPECT_TRUE(BigBody().compare(0, big.body.size(), big.body) == 0);
}

TEST_F(HttpSessionTest, SendsTheAgentNameOrTheProgramName) {
  ASSERT_TRUE(session->Get(server.Url("/agent")).ok);
  EXPECT_EQ(Header(server.LastRequest(), "user-agent"), "Kavrel");

  auto unnamed = RealHttpPlatform().Open(HttpSessionOptions());
  ASSERT_TRUE(unnamed->Get(server.Url("/agent")).ok);
  EXPECT_EQ(Header(server.LastRequest(), "user-agent"), "kavrel_http_session_test");
}

TEST_F(HttpSessionTest, PostsAFormAndReportsTheStatus) {
  const HttpResult r =
      session->PostForm(u"127.0.0.1", server.Port(), u"collected", "mes=abc%2D%3D");
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.body, "stored");
  const TestHttpRequest seen = server.LastRequest();
  EXPECT_EQ(seen.body, "mes=abc%2D%3D");
  EXPECT_EQ(Header(seen, "content-type"), "application/x-www-form-urlencoded");
}

// A closed port, an address that is none and a host that does not resolve
// are the one failure, at once, each with its reason.
TEST(HttpSessionFailureTest, RefusedConnectionAndBadAddressFail) {
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.Port();
  }
  auto session = RealHttpPlatform().Open(ServiceOptions());
  const auto start = std::chrono::steady_clock::now();
  const HttpResult refused =
      session->Get(AsciiToText("http://127.0.0.1:" + std::to_string(closedPort) + "/crlf"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, HttpError::kConnectFailed) << ToString(refused.error);
  EXPECT_TRUE(refused.body.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  const HttpResult badAddress = session->Get(u"not an address");
  EXPECT_FALSE(badAddress.ok);
  EXPECT_EQ(badAddress.error, HttpError::kInvalidAddress) << ToString(badAddress.error);

  // The .invalid domain never resolves.
  const HttpResult unknownHost = session->Get(u"http://no-such-host.invalid/crlf");
  EXPECT_FALSE(unknownHost.ok);
  EXPECT_EQ(unknownHost.error, HttpError::kHostNotFound) << ToString(unknownHost.error);
}

// A server that reads the request and closes the connection without a byte
// of answer has answered nothing: the failure, for GETs and posts alike.
TEST(HttpSessionFailureTest, ConnectionClosedWithoutAnAnswerFails) {
  LoopbackServer server;
  auto session = RealHttpPlatform().Open(ServiceOptions());
  const HttpResult get = session->Get(server.Url("/hangup"));
  EXPECT_FALSE(get.ok) << "status " << get.statusCode;
  const HttpResult once = session->Get(server.Url("/hangup"), 100);
  EXPECT_FALSE(once.ok) << "status " << once.statusCode;
  const HttpResult post = session->PostForm(u"127.0.0.1", server.Port(), u"hangup-post", "mes=x");
  EXPECT_FALSE(post.ok) << "status " << post.statusCode;
  for (const HttpResult* r : {&get, &once, &post})
    EXPECT_EQ(r->error, HttpError::kNoAnswer) << ToString(r->error);
}

// A server that accepts and then stays silent ends in the failure once the
// transfer has stalled for the receive time-out.
TEST(HttpSessionFailureTest, SilentServerTimesOut) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine's WinINet does not apply INTERNET_OPTION_RECEIVE_TIMEOUT";
#endif
  LoopbackServer server;
  HttpSessionOptions impatient = ServiceOptions();
  impatient.receiveTimeoutMs = 500;
  auto quick = RealHttpPlatform().Open(impatient);
  const HttpResult silent = quick->Get(server.Url("/silent"));
  EXPECT_FALSE(silent.ok);
  EXPECT_EQ(silent.error, HttpError::kTimeout) << ToString(silent.error);
  EXPECT_TRUE(silent.body.empty());
}

// A body shorter than the length the server announced is a broken
// transfer, on every platform (WinINet itself reports the early close as the
// end of the body).
TEST(HttpSessionFailureTest, BodyCutShortFails) {
  LoopbackServer server;
  auto session = RealHttpPlatform().Open(ServiceOptions());
  const HttpResult cut = session->Get(server.Url("/cut"), kHttpWholeBody, HttpTransfer::kBinary);
  EXPECT_FALSE(cut.ok) << cut.body.size() << " bytes";
  EXPECT_EQ(cut.error, HttpError::kTruncated) << ToString(cut.error);
  EXPECT_TRUE(cut.body.empty());
}

// A Content-Length past 64 bits, or too long to be read at all, is no small
// length: the two bytes that came before the server closed are not the whole
// body. (libcurl drops such a header and takes the body up to the close.)
TEST(HttpSessionFailureTest, LengthPast64BitsIsNotReadAsASmallOne) {
  LoopbackServer server;
  auto session = RealHttpPlatform().Open(ServiceOptions());
  for (const char* path : {"/length-past-64-bits", "/length-of-40-digits"}) {
    SCOPED_TRACE(path);
    const HttpResult r = session->Get(server.Url(path), kHttpWholeBody, HttpTransfer::kBinary);
#ifdef _WIN32
    EXPECT_FALSE(r.ok) << r.body;
    EXPECT_EQ(r.error, HttpError::kTruncated) << ToString(r.error);
    EXPECT_TRUE(r.body.empty());
#else
    EXPECT_TRUE(r.ok) << ToString(r.error);
    EXPECT_EQ(r.body, "ab");
#endif
  }
}

// A whole body longer than the session allows fails the request; one of
// exactly that length arrives.
TEST(HttpSessionFailureTest, BodyLongerThanAllowedFails) {
  LoopbackServer server;
  for (const bool fits : {true, false}) {
    HttpSessionOptions options = ServiceOptions();
    options.maxBodyBytes = BigBody().size() - (fits ? 0 : 1);
    auto session = RealHttpPlatform().Open(options);
    const HttpResult big = session->Get(server.Url("/big"), kHttpWholeBody, HttpTransfer::kBinary);
    EXPECT_EQ(big.ok, fits);
    EXPECT_EQ(big.error, fits ? HttpError::kNone : HttpError::kBodyTooLarge) << ToString(big.error);
    EXPECT_EQ(big.body.size(), fits ? BigBody().size() : 0u);
  }
}

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A request blocked on a server that accepted and stays silent ends at once
// when another thread aborts its session, a GET and a POST alike, and the
// session fails every later request without making it.
TEST(HttpSessionAbortTest, AbortFromAnotherThreadEndsASilentRequest) {
  SilentTestServer silent;
  ASSERT_NE(silent.Port(), 0);
  const Text url = AsciiToText(silent.Url("/getTime"));
  for (const bool post : {false, true}) {
    std::shared_ptr<HttpSession> session = RealHttpPlatform().Open(ServiceOptions());
    std::thread aborter([session] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      session->Abort();
    });
    const auto started = Clock::now();
    const HttpResult result =
        post ? session->PostForm(u"127.0.0.1", silent.Port(), u"collected", "mes=x")
             : session->Get(url);
    const long long took = MillisecondsSince(started);
    aborter.join();
    std::printf("%s to a silent server abandoned after %lld ms\n", post ? "POST" : "GET", took);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, HttpError::kAborted) << ToString(result.error);
    EXPECT_LT(took, 2000) << "the abort did not end the request";

    const auto again = Clock::now();
    const HttpResult later = session->Get(url);
    EXPECT_FALSE(later.ok);
    EXPECT_EQ(later.error, HttpError::kAborted) << ToString(later.error);
    EXPECT_LT(MillisecondsSince(again), 200);
  }
}

// An abort before the first request, or after the last, does no harm.
TEST(HttpSessionAbortTest, AbortOutsideARequest) {
  LoopbackServer server;
  auto session = RealHttpPlatform().Open(ServiceOptions());
  ASSERT_TRUE(session->Get(server.Url("/plain")).ok);
  session->Abort();
  session->Abort();
  EXPECT_FALSE(session->Get(server.Url("/plain")).ok);
  auto fresh = RealHttpPlatform().Open(ServiceOptions());
  fresh->Abort();
  const HttpResult post = fresh->PostForm(u"127.0.0.1", server.Port(), u"collected", "mes=x");
  EXPECT_FALSE(post.ok);
  EXPECT_EQ(post.error, HttpError::kAborted) << ToString(post.error);
}

// A time limit ends a request to a silent server when it passes, and lets a
// quick request through untouched.
TEST(HttpSessionAbortTest, TimeLimit) {
  SilentTestServer silent;
  LoopbackServer server;
  auto session = RealHttpPlatform().Open(ServiceOptions());
  const auto started = Clock::now();
  const HttpResult late = WithTimeLimit(*session, std::chrono::milliseconds(400), [&] {
    return session->Get(AsciiToText(silent.Url("/getTime")));
  });
  const long long took = MillisecondsSince(started);
  std::printf("silent request ended by its time limit after %lld ms\n", took);
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.error, HttpError::kAborted) << ToString(late.error);
  EXPECT_GE(took, 350);
  EXPECT_LT(took, 2000);

  auto quick = RealHttpPlatform().Open(ServiceOptions());
  const HttpResult answer = WithTimeLimit(*quick, std::chrono::milliseconds(5000),
                                          [&] { return quick->Get(server.Url("/plain")); });
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.body, "ok");
}

// The platform's cookie store keeps the latest value per site and name and
// drops a cookie whose expiry lies in the past, in the date form the login
// session writes.
TEST(HttpCookieStoreTest, SetsReplacesAndExpires) {
  HttpPlatform& http = RealHttpPlatform();
  const Text site = u"http://cookies.kavrel.test/";
  ASSERT_TRUE(http.SetCookie(site, u"HS_appUser", u"a%2520b;expires=Sun,22Feb2099 08:08:08 GMT"));
  ASSERT_TRUE(http.SetCookie(site, u"HS_appCode", u"c1;expires=Sun,22Feb2099 08:08:08 GMT"));
  EXPECT_EQ(http.GetCookies(site), u"HS_appUser=a%2520b; HS_appCode=c1");

  ASSERT_TRUE(http.SetCookie(site, u"HS_appCode", u"c2;expires=Sun,22Feb2099 08:08:08 GMT"));
  EXPECT_EQ(http.GetCookies(site), u"HS_appUser=a%2520b; HS_appCode=c2");

  http.SetCookie(site, u"HS_appUser", u";expires=Sun,22Feb1900 08:08:08 GMT");
  http.SetCookie(site, u"HS_appCode", u";expires=Sun,22Feb1900 08:08:08 GMT");
  EXPECT_EQ(http.GetCookies(site), u"");
  EXPECT_EQ(http.GetCookies(u"http://other.kavrel.test/"), u"");
}

}  // namespace
}  // namespace kavrel
