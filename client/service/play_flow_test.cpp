#include "client/service/play_flow.h"

#include <gtest/gtest.h>

#include <limits>

#include "client/foundation/stream_cipher.h"
#include "client/service/login_session.h"
#include "client/service/testing/service_test.h"
#include "common/platform/clock.h"

namespace kavrel {
namespace {

constexpr char16_t kServer[] = u"http://a";
constexpr char16_t kFee[] = u"http://a/pcFeeAuth.action";
constexpr char16_t kPulse[] = u"http://a/pcPluse.action";
constexpr char16_t kStream[] = u"rtmp://127.0.0.1/live/news1";
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// A free channel, a paid one, and two paid channels whose keys read as
// numbers beyond 32 bits that differ only in their last digits.
const char kCatalogue[] =
    "<groups><group name=\"News\" id=\"g1\" isGroup=\"1\" classifyCode=\"c1\">"
    "<channel><id>10</id><resId>1</resId><code>K10</code><name>Free</name>"
    "<status>1</status><isCharge>0</isCharge></channel>"
    "<channel><id>12</id><resId>1</resId><code>K12</code><name>Paid</name>"
    "<status>1</status><isCharge>1</isCharge></channel>"
    "<channel><id>4294967296</id><resId>1</resId><code>KB1</code><name>Big One</name>"
    "<status>1</status><isCharge>1</isCharge></channel>"
    "<channel><id>4294967296</id><resId>2</resId><code>KB2</code><name>Big Two</name>"
    "<status>1</status><isCharge>1</isCharge></channel>"
    "</group></groups>";

std::string Enciphered() { return TextToUtf8(EncodeStreamAddress(kStream)); }

std::string FeeAnswerXml(const std::string& status, const std::string& time = "0") {
  return "<result><status>" + status + "</status><url>" + Enciphered() + "</url><time>" + time +
         "</time></result>";
}

class PlayFlowTest : public ServiceTest {
 protected:
  PlayFlowTest() : catalog(settings()), session(catalog, settings(), u"00-11-22-33-44-55") {
    http.Answer(u"http://a/pcAuth.action", "<auth><result>1</result><uuid>U1</uuid></auth>");
    http.Answer(u"http://a/pcTv.action", kCatalogue);
    catalog.Init(nullptr, 0, {kServer});
    session.Reset(catalog.currentServer(), catalog.uuid());
  }

  void SignIn(int outRule = 3) {
    http.Answer(u"http://a/pcUserLogin.action",
                "<result><status>1</status><frequency>60000</frequency><outRule>" +
                    std::to_string(outRule) + "</outRule></result>");
    Text error;
    ASSERT_EQ(session.LoginStore(u"viewer", u"pw", error), kLoginOk);
    http.ClearRecords();
  }

  void AnswerFee(const std::string& body, int httpStatus = 200) {
    http.Forget(kFee);
    http.Answer(kFee, body, httpStatus);
  }
  void AnswerPulse(const std::string& body) {
    http.Forget(kPulse);
    http.Answer(kPulse, body);
  }

  PlayDecision Play(const Text& key) { return DecidePlay(catalog, session, key, warnings); }

  // 2026-12-12 10:00 UTC, local time nine hours ahead.
  ManualClock clock{UtcSecondsOf(2026, 12, 12, 10, 0, 0), 9 * 3600};
  ExpiryWarnings warnings{clock};
  ServiceCatalog catalog;
  LoginSession session;
};

// The request names the device and the channel in the service's order.
TEST_F(PlayFlowTest, FeeCheckRequestCarriesDeviceAndChannel) {
  SignIn();
  AnswerFee(FeeAnswerXml("1"));
  EXPECT_EQ(Play(u"101").outcome, PlayOutcome::kPlay);
  EXPECT_EQ(http.RequestedUrls(kFee),
            std::vector<Text>{u"http://a/pcFeeAuth.action?terminal=2&uuid=U1&classifycode=c1"
                              u"&tvcode=K10&tvid=10&resid=1&mac=00-11-22-33-44-55&type=1"});
}

// Every answer the fee check can get, well-formed or not, maps to one
// outcome; only a playable answer yields the deciphered stream address.
TEST_F(PlayFlowTest, FeeAnswersMapToOutcomes) {
  struct Case {
    const char* name;
    std::string body;
    int httpStatus;
    PlayOutcome outcome;
    int status;
  };
  const Case cases[] = {
      {"may watch", FeeAnswerXml("1"), 200, PlayOutcome::kPlay, 1},
      {"not bought", FeeAnswerXml("2"), 200, PlayOutcome::kRefused, 2},
      {"no right", FeeAnswerXml("3"), 200, PlayOutcome::kRefused, 3},
      {"silent refusal", FeeAnswerXml("4"), 200, PlayOutcome::kDeclined, 4},
      {"period over", FeeAnswerXml("5"), 200, PlayOutcome::kRefused, 5},
      {"undefined status plays", FeeAnswerXml("7"), 200, PlayOutcome::kPlay, 7},
      {"status not a number reads 0", FeeAnswerXml("yes"), 200, PlayOutcome::kPlay, 0},
      {"status missing", "<result><url>" + Enciphered() + "</url></result>", 200,
       PlayOutcome::kRefused, 3},
      {"error page", "<html><body><h1>500 Internal Server Error</h1></body></html>", 500,
       PlayOutcome::kRefused, 3},
      {"garbage", "\x01\xff\xfe garbage <<<>>> &&& ]]>", 200, PlayOutcome::kRefused, 3},
      {"empty body", "", 200, PlayOutcome::kRefused, 3},
      {"cut inside the address", "<result><status>1</status><url>" + Enciphered().substr(0, 20),
       200, PlayOutcome::kRefused, 3},
      {"no address", "<result><status>1</status><time>0</time></result>", 200,
       PlayOutcome::kRefused, 1},
      {"address not hexadecimal", "<result><status>1</status><url>rtmp://x</url></result>", 200,
       PlayOutcome::kRefused, 1},
  };
  SignIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerFee(c.body, c.httpStatus);
    const PlayDecision d = Play(u"101");
    EXPECT_EQ(d.outcome, c.outcome) << PlayOutcomeName(d.outcome);
    EXPECT_EQ(d.status, c.status);
    ASSERT_TRUE(d.channel);
    EXPECT_EQ(d.channel->name, u"Free");
    EXPECT_EQ(d.streamAddress, c.outcome == PlayOutcome::kPlay ? Text(kStream) : Text());
    EXPECT_EQ(d.message,
              c.outcome == PlayOutcome::kRefused ? Text(u"Cannot play \"Free\"") : Text());
    EXPECT_FALSE(d.balloon);
    if (c.outcome == PlayOutcome::kPlay) {
      EXPECT_EQ(d.groupId, u"g1");
      EXPECT_EQ(d.groupName, u"News");
    }
  }
}

// Without a viewer or a known channel nothing is asked; without an answer
// nothing plays and nothing is said.
TEST_F(PlayFlowTest, NothingToAskOrNoAnswer) {
  AnswerFee(FeeAnswerXml("1"));
  EXPECT_EQ(Play(u"101").outcome, PlayOutcome::kNotSignedIn);
  SignIn();
  EXPECT_EQ(Play(u"999").outcome, PlayOutcome::kUnknownChannel);
  EXPECT_TRUE(http.RequestedUrls(kFee).empty());

  http.Forget(kFee);
  http.Fail(kFee);
  const PlayDecision d = Play(u"101");
  EXPECT_EQ(d.outcome, PlayOutcome::kNoAnswer);
  EXPECT_EQ(d.status, 0);
  EXPECT_TRUE(d.message.empty());
  EXPECT_TRUE(d.streamAddress.empty());
}

// A channel that plays becomes the one the pulse reports; a refused one
// leaves the previous in place.
TEST_F(PlayFlowTest, PlayedChannelIsTheOneThePulseSends) {
  SignIn();
  AnswerFee(FeeAnswerXml("1", "100"));
  ASSERT_EQ(Play(u"121").outcome, PlayOutcome::kPlay);
  AnswerFee(FeeAnswerXml("3"));
  ASSERT_EQ(Play(u"101").outcome, PlayOutcome::kRefused);
  AnswerPulse("<result><status>0</status><time>100</time></result>");
  SessionPulse pulse(catalog, session, warnings);
  pulse.Run(u"121");
  EXPECT_EQ(
      http.RequestedUrls(kPulse),
      std::vector<Text>{u"http://a/pcPluse.action?terminal=2&uuid=U1&tvcode=K12&classifycode=c1"});
}

// A paid channel ending within seven days is warned about once, with its
// end in local time; a free one never; the status must be 1.
TEST_F(PlayFlowTest, PaidChannelEndingSoonWarnsOnce) {
  SignIn();
  const std::int64_t threeDays = 3 * kDayMs + (5 * 60 + 30) * 1000;  // and 5 min 30 s
  AnswerFee(FeeAnswerXml("1", std::to_string(threeDays)));
  EXPECT_FALSE(Play(u"101").balloon) << "a free channel";
  const PlayDecision first = Play(u"121");
  ASSERT_EQ(first.outcome, PlayOutcome::kPlay);
  ASSERT_TRUE(first.balloon);
  EXPECT_EQ(first.balloon->title, u"Ending soon");
  EXPECT_EQ(first.balloon->body, u"Ends on 2026-12-15 19:05");  // 10:00 UTC + 9 h + 3 d 5 min
  EXPECT_EQ(first.balloon->clickParam, 121u);
  EXPECT_EQ(first.remainingTime, AsciiToText(std::to_string(threeDays)));
  EXPECT_FALSE(Play(u"121").balloon) << "warned once";

  AnswerFee(FeeAnswerXml("7", "1000"));
  EXPECT_FALSE(Play(u"42949672961").balloon) << "only status 1 examines the period";
  EXPECT_FALSE(warnings.WasExamined(u"42949672961"));
}

// The warning rule over its boundary: exactly seven days warns, a
// millisecond more does not; ended periods and unreadable times warn.
TEST(ExpiryWarningsTest, WarnsWithinSevenDaysOnly) {
  ManualClock clock(UtcSecondsOf(2026, 1, 31, 23, 59, 0));
  ExpiryWarnings warnings(clock);
  const ExpiryWarnings::Decision later = warnings.Examine(u"1", u"604800001");
  EXPECT_FALSE(later.warn);
  EXPECT_EQ(later.endDate, u"2026-02-07 23:59");
  EXPECT_TRUE(warnings.Examine(u"2", u"604800000").warn);

  const ExpiryWarnings::Decision ended = warnings.Examine(u"3", u"-120000");
  EXPECT_TRUE(ended.warn);
  EXPECT_EQ(ended.endDate, u"2026-01-31 23:57");
  EXPECT_TRUE(warnings.Examine(u"4", u"").warn) << "no time reads as none left";
  EXPECT_FALSE(warnings.Examine(u"5", u"99999999999999999999999").warn) << "saturates, far off";
}

// The first examination of a channel decides for the whole run: a channel
// with more than seven days left at its first check is never warned about,
// even when later checks report less; one warned about is not warned again.
TEST(ExpiryWarningsTest, FirstExaminationDecides) {
  ManualClock clock(UtcSecondsOf(2026, 1, 31, 23, 59, 0));
  ExpiryWarnings warnings(clock);
  EXPECT_FALSE(warnings.WasExamined(u"1"));
  EXPECT_FALSE(warnings.Examine(u"1", u"604800001").warn);
  EXPECT_TRUE(warnings.WasExamined(u"1"));
  EXPECT_FALSE(warnings.Examine(u"1", u"604800000").warn);
  EXPECT_FALSE(warnings.Examine(u"1", u"1000").warn);

  EXPECT_TRUE(warnings.Examine(u"2", u"1000").warn);
  EXPECT_FALSE(warnings.Examine(u"2", u"1000").warn);
}

// Keys beyond 32 and 64 bits stay apart, so each such channel is warned
// about for itself; the balloon's click value saturates.
TEST(ExpiryWarningsTest, KeysBeyondThirtyTwoBitsStayApart) {
  ManualClock clock(UtcSecondsOf(2026, 6, 1, 0, 0, 0));
  ExpiryWarnings warnings(clock);
  constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char16_t* key;
    std::uint64_t clickParam;
  } cases[] = {
      {u"42949672961", 42949672961u},
      {u"42949672962", 42949672962u},
      {u"2147483647", 2147483647u},
      {u"2147483648", 2147483648u},
      {u"18446744073709551616", kSaturated},
      {u"18446744073709551617", kSaturated},
      {u"12ab3", 12u},
      {u"x1", 0u},
  };
  for (const auto& c : cases) {
    std::optional<ExpiryBalloon> balloon = warnings.Balloon(c.key, u"3600000");
    ASSERT_TRUE(balloon) << TextToUtf8(c.key);
    EXPECT_EQ(balloon->clickParam, c.clickParam) << TextToUtf8(c.key);
    EXPECT_FALSE(warnings.Balloon(c.key, u"3600000")) << TextToUtf8(c.key);
  }
}

TEST(PulsePeriodTest, FallsBackWithoutAFrequency) {
  EXPECT_EQ(PulsePeriodMs(30000), 30000);
  EXPECT_EQ(PulsePeriodMs(0), kFallbackPulsePeriodMs);
  EXPECT_EQ(PulsePeriodMs(-1), kFallbackPulsePeriodMs);
}

// A live pulse examines only a playing paid channel: no time left stops it
// (also when the answer had no time, or a negative one); a period ending
// within seven days is warned about once.
TEST_F(PlayFlowTest, PulseStopsOrWarnsForThePlayingPaidChannel) {
  SignIn();
  SessionPulse pulse(catalog, session, warnings);
  const struct {
    const char* name;
    const char16_t* playing;
    std::string body;
    bool stop;
    bool balloon;
  } cases[] = {
      {"nothing plays", u"", "<r><status>0</status><time>0</time></r>", false, false},
      {"free channel", u"101", "<r><status>0</status><time>0</time></r>", false, false},
      {"not in the catalogue", u"999", "<r><status>0</status><time>0</time></r>", false, false},
      {"run out", u"121", "<r><status>0</status><time>0</time></r>", true, false},
      {"no time element", u"121", "<r><status>0</status></r>", true, false},
      {"ended", u"121", "<r><status>0</status><time>-1</time></r>", true, false},
      {"far off", u"121", "<r><status>0</status><time>900000000</time></r>", false, false},
      {"far off at its first check", u"121", "<r><status>0</status><time>172800000</time></r>",
       false, false},
      {"ends in two days", u"42949672961", "<r><status>0</status><time>172800000</time></r>", false,
       true},
      {"warned already", u"42949672961", "<r><status>0</status><time>3600000</time></r>", false,
       false},
      {"status 1 looks at nothing", u"42949672962", "<r><status>1</status><time>0</time></r>",
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerPulse(c.body);
    const PulseDecision d = pulse.Run(c.playing);
    EXPECT_EQ(d.stopPlayback, c.stop);
    EXPECT_EQ(bool(d.balloon), c.balloon);
    EXPECT_FALSE(d.signOut);
  }
}

// Failing pulses count up to the sign-out rule; a live pulse starts the
// count afresh; no answer and undefined statuses change nothing.
TEST_F(PlayFlowTest, FailingPulsesSignOutAtTheRule) {
  SignIn(3);
  SessionPulse pulse(catalog, session, warnings);
  const struct {
    const char* body;  // null: no answer
    int status;
    int failures;
    bool signOut;
  } steps[] = {
      {"<r><status>1</status><time>0</time></r>", 1, 1, false},
      {"<r><status>1</status><time>0</time></r>", 1, 2, false},
      {"<r><status>0</status><time>900000000</time></r>", 0, 0, false},
      {"<r><status>1</status><time>0</time></r>", 1, 1, false},
      {nullptr, kPulseNoAnswer, 1, false},
      {"<r><status>2</status><time>0</time></r>", 2, 1, false},
      {"<html>error</html>", kPulseNoAnswer, 1, false},  // no status: as without an answer
      {"<r><status>1</status><time>0</time></r>", 1, 2, false},
      {"<r><status>1</status></r>", 1, 3, true},
      {"<r><status>1</status><time>0</time></r>", 1, 1, false},  // counting afresh
  };
  int index = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(index++);
    http.Forget(kPulse);
    if (s.body) http.Answer(kPulse, s.body);
    const PulseDecision d = pulse.Run(u"121");
    EXPECT_EQ(d.status, s.status);
    EXPECT_EQ(d.failures, s.failures);
    EXPECT_EQ(d.signOut, s.signOut);
    EXPECT_FALSE(d.stopPlayback);
    // The message carries the pulse's own message text (here: no time).
    EXPECT_EQ(d.message, s.signOut ? Text(u"Signed out: Bad answer") : Text());
  }
  pulse.ResetFailures();
  EXPECT_EQ(pulse.Failures(), 0);
}

// A login without a sign-out rule signs out at the first failing pulse.
TEST_F(PlayFlowTest, NoRuleSignsOutAtTheFirstFailure) {
  SignIn(0);
  SessionPulse pulse(catalog, session, warnings);
  AnswerPulse("<r><status>1</status><time>0</time></r>");
  const PulseDecision d = pulse.Run(Text());
  EXPECT_TRUE(d.signOut);
  EXPECT_EQ(d.message, u"Signed out: ");
}

}  // namespace
}  // namespace kavrel
