// The service client against the service emulator, over the real HTTP seam:
// handshake and server rotation, catalogue, the three kinds of login, the
// play flow and the pulse, the guide, the upgrade check and the account's
// channels. The emulator runs as a program of its own, so these tests run
// natively and as a Windows program under Wine (WinINet) alike.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "client/foundation/settings_file.h"
#include "client/service/login_session.h"
#include "client/service/play_flow.h"
#include "client/service/programme_guide.h"
#include "client/service/service_catalog.h"
#include "client/service/service_messages.h"
#include "client/service/upgrade_check.h"
#include "client/service/user_channels.h"
#include "common/platform/files.h"
#include "common/platform/message_target.h"
#include "common/platform/program_folder.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "tools/service-emulator/testing/emulator_process.h"

namespace kavrel {
namespace {

using namespace std::chrono_literals;
using emulator::EmulatorProcess;
using nlohmann::json;

constexpr char16_t kMac[] = u"00-11-22-33-44-55";
// The paid period of "Short Four" at the emulator's start: long enough for
// the start-up, the login and the fee check, short enough to wait for.
constexpr double kShortHours = 0.0015;  // 5.4 s

json Channel(const std::string& id, const std::string& name, int isCharge) {
  return {{"id", id},     {"resId", "1"},         {"code", "code" + id},
          {"name", name}, {"isCharge", isCharge}, {"stream", "rtmp://127.0.0.1/live/" + id}};
}

// Three servers; one group of a free channel with a guide and three paid
// ones: "Paid Two" held for three days, "Paid Three" not held, "Short Four"
// held for seconds. A store account holding the paid ones, an app account,
// and a store account that must authorise the device first.
json Scenario(bool firstServerDown = false) {
  json free = Channel("1", "Free One", 0);
  free["guide"] =
      json::array({json::array({"00:00:00", "Night"}), json::array({"12:00:00", "Noon"}),
                   json::array({"23:59:59", "Late"})});
  return {
      {"servers",
       {{{"name", "first"}, {"port", 0}, {"down", firstServerDown}},
        {{"name", "second"}, {"port", 0}},
        {{"name", "third"}, {"port", 0}}}},
      {"channels",
       {free, Channel("2", "Paid Two", 1), Channel("3", "Paid Three", 1),
        Channel("4", "Short Four", 1)}},
      {"groups",
       {{{"id", "g"}, {"name", "All"}, {"classifyCode", "k"}, {"channels", {"1", "2", "3", "4"}}}}},
      {"accounts",
       {{{"user", "viewer"},
         {"password", "pw"},
         {"kind", "store"},
         {"outRule", 2},
         {"channels", {{"2", {{"remainingHours", 72}}}, {"4", {{"remainingHours", kShortHours}}}}}},
        {{"user", "phone"}, {"password", "ppw"}, {"kind", "app"}},
        {{"user", "guarded"}, {"password", "gpw"}, {"kind", "store"}, {"needsDeviceAuth", true}}}},
      {"upgrade",
       {{"version", "1.5.0.6"}, {"message", "A new version is available."}, {"force", 0}}},
  };
}

class ServiceEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(AsciiToText(KAVREL_SOURCE_DIR "/client/service/testdata/"));
    settingsPath_ = scratch_.File("config.ini");
    settings_ = std::make_unique<SettingsFile>(settingsPath_);
    catalog_ = std::make_unique<ServiceCatalog>(*settings_);
  }
  void TearDown() override {
    emulator_.Stop();
    catalog_.reset();
    settings_.reset();
    SetProgramFolder(Text());
  }

  void StartEmulator(bool firstServerDown = false) {
    std::string error;
    ASSERT_TRUE(emulator_.Start(Scenario(firstServerDown).dump(), &error)) << error;
    for (std::size_t i = 0; i < emulator_.Servers().size(); ++i)
      servers_.push_back(emulator_.Base(i));
  }

  // The emulator up and the catalogue loaded from the first server.
  void StartAndLoad() {
    ASSERT_NO_FATAL_FAILURE(StartEmulator());
    catalog_->Init(nullptr, WM_CATALOGUE_READY, servers_);
    ASSERT_EQ(catalog_->catalogResult(), 1);
  }

  std::unique_ptr<LoginSession> NewSession() {
    auto session = std::make_unique<LoginSession>(*catalog_, *settings_, kMac);
    session->Reset(catalog_->currentServer(), catalog_->uuid());
    return session;
  }

  // The logged requests to `path` ("/pcTv.action"), as the emulator saw them.
  std::vector<json> Requests(const std::string& path) {
    std::vector<json> out;
    for (const std::string& line : emulator_.Log()) {
      json entry = json::parse(line);
      if (entry["path"] == path) out.push_back(entry);
    }
    return out;
  }

  EmulatorProcess emulator_;
  std::vector<Text> servers_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<ServiceCatalog> catalog_;
  std::shared_ptr<RecordingMessageTarget> window_ = std::make_shared<RecordingMessageTarget>();

 private:
  ScopedTempFolder scratch_{"kavrel_service_emulator"};
  Text settingsPath_;
};

// The device is given a uuid for a well-formed acknowledgement, and the
// catalogue arrives with its group and channels in answer order.
TEST_F(ServiceEmulatorTest, HandshakeAndCatalogue) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  EXPECT_EQ(catalog_->currentServer(), servers_[0]);
  EXPECT_EQ(catalog_->uuid().rfind(u"emu-", 0), 0u) << TextToUtf8(catalog_->uuid());
  const std::vector<json> auth = Requests("/pcAuth.action");
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_EQ(auth[0]["server"], "first");
  EXPECT_EQ(auth[0]["params"]["ack"].get<std::string>().size(), 28u);
  const std::vector<json> tv = Requests("/pcTv.action");
  ASSERT_EQ(tv.size(), 1u);
  EXPECT_EQ(Utf8ToText(tv[0]["params"]["uuid"].get<std::string>()), catalog_->uuid());

  const std::vector<GroupRecord> groups = catalog_->Groups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->classifyCode, u"k");
  const std::vector<ChannelRecord> channels = catalog_->AllChannels();
  ASSERT_EQ(channels.size(), 4u);
  EXPECT_EQ(channels[0]->key, u"11");
  EXPECT_EQ(channels[0]->isCharge, 0);
  EXPECT_EQ(channels[3]->name, u"Short Four");
  EXPECT_EQ(channels[3]->code, u"code4");
  EXPECT_EQ(channels[3]->isCharge, 1);
  EXPECT_EQ(catalog_->ChannelName(u"21"), u"Paid Two");
}

// With the first of three servers down the start-up load fails and moves
// on; the next load takes the second; when that one goes down too, the
// one after takes the third, with the uuid the second issued.
TEST_F(ServiceEmulatorTest, RotationPastServersThatAreDown) {
  ASSERT_NO_FATAL_FAILURE(StartEmulator(/*firstServerDown=*/true));
  catalog_->Init(nullptr, WM_CATALOGUE_READY, servers_);
  EXPECT_EQ(catalog_->catalogResult(), 0);
  EXPECT_EQ(catalog_->serverIndex(), 1u);
  EXPECT_TRUE(catalog_->currentServer().empty());

  EXPECT_TRUE(catalog_->LoadCatalog());
  EXPECT_EQ(catalog_->currentServer(), servers_[1]);
  EXPECT_EQ(catalog_->catalogResult(), 1);
  const std::vector<json> auth = Requests("/pcAuth.action");
  ASSERT_EQ(auth.size(), 1u) << "a server that is down logs nothing";
  EXPECT_EQ(auth[0]["server"], "second");

  ASSERT_TRUE(emulator_.SetDown("second", true));
  EXPECT_FALSE(catalog_->LoadCatalog());
  EXPECT_EQ(catalog_->catalogResult(), 1) << "a failed load keeps the catalogue";
  EXPECT_TRUE(catalog_->LoadCatalog());
  EXPECT_EQ(catalog_->currentServer(), servers_[2]);
  const std::vector<json> tv = Requests("/pcTv.action");
  ASSERT_EQ(tv.size(), 2u);
  EXPECT_EQ(tv[1]["server"], "third");
  EXPECT_EQ(Requests("/pcAuth.action").size(), 1u) << "the uuid holds on every server";
}

// Every kind of login: a store account, an app account, and an account
// that needs the device authorised, which then may sign in normally.
TEST_F(ServiceEmulatorTest, EveryKindOfLogin) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  Text error;
  std::unique_ptr<LoginSession> store = NewSession();
  ASSERT_EQ(store->LoginStore(u"viewer", u"pw", error), kLoginOk) << TextToUtf8(error);
  EXPECT_EQ(store->LoginType(), u"2");
  EXPECT_EQ(store->Frequency(), 60000);
  EXPECT_EQ(store->OutRule(), 2);
  EXPECT_TRUE(store->Logout(error)) << TextToUtf8(error);

  std::unique_ptr<LoginSession> app = NewSession();
  EXPECT_EQ(app->LoginStore(u"phone", u"ppw", error), -3) << "an app account is not a store one";
  ASSERT_EQ(app->LoginApp(u"phone", u"ppw", error), kLoginOk) << TextToUtf8(error);
  EXPECT_EQ(app->LoginType(), u"1");
  EXPECT_TRUE(app->Logout(error));

  std::unique_ptr<LoginSession> guarded = NewSession();
  EXPECT_EQ(guarded->LoginStore(u"guarded", u"gpw", error), -6);
  EXPECT_EQ(error, u"Device needs authorisation");
  ASSERT_EQ(guarded->LoginAuthorized(u"guarded", u"gpw", error), kLoginOk) << TextToUtf8(error);
  EXPECT_EQ(guarded->LoginType(), u"2");
  ASSERT_TRUE(guarded->Logout(error));
  EXPECT_EQ(guarded->LoginStore(u"guarded", u"gpw", error), kLoginOk)
      << "the device is authorised now";

  const std::vector<json> logins = Requests("/pcUserLogin.action");
  ASSERT_FALSE(logins.empty());
  EXPECT_EQ(logins[0]["params"]["mac"], "00-11-22-33-44-55");
  EXPECT_EQ(Requests("/pcUserAuthLogin.action").size(), 1u);
}

// Fee checks: a free channel plays its deciphered address; a held paid one
// too, with the warning of its end in three days; a paid one not held is
// refused with the channel's name. Nobody signed in: nothing is asked.
TEST_F(ServiceEmulatorTest, FeeCheckDeciphersTheStreamAddress) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  ExpiryWarnings warnings(SystemClock());
  std::unique_ptr<LoginSession> session = NewSession();
  EXPECT_EQ(DecidePlay(*catalog_, *session, u"11", warnings).outcome, PlayOutcome::kNotSignedIn);
  Text error;
  ASSERT_EQ(session->LoginStore(u"viewer", u"pw", error), kLoginOk) << TextToUtf8(error);

  const PlayDecision free = DecidePlay(*catalog_, *session, u"11", warnings);
  EXPECT_EQ(free.outcome, PlayOutcome::kPlay) << PlayOutcomeName(free.outcome);
  EXPECT_EQ(free.streamAddress, u"rtmp://127.0.0.1/live/1");
  EXPECT_FALSE(free.balloon);
  const std::vector<json> fees = Requests("/pcFeeAuth.action");
  ASSERT_EQ(fees.size(), 1u);
  EXPECT_EQ(fees[0]["params"]["tvid"], "1");
  EXPECT_EQ(fees[0]["params"]["classifycode"], "k");
  EXPECT_EQ(fees[0]["params"]["type"], "1");

  const PlayDecision paid = DecidePlay(*catalog_, *session, u"21", warnings);
  EXPECT_EQ(paid.outcome, PlayOutcome::kPlay);
  EXPECT_EQ(paid.streamAddress, u"rtmp://127.0.0.1/live/2");
  ASSERT_TRUE(paid.balloon);
  EXPECT_EQ(paid.balloon->title, u"Ending soon");
  EXPECT_EQ(paid.balloon->clickParam, 21u);

  const PlayDecision refused = DecidePlay(*catalog_, *session, u"31", warnings);
  EXPECT_EQ(refused.outcome, PlayOutcome::kRefused);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.message, u"Cannot play \"Paid Three\"");
}

// A paid channel plays while its seconds last: the pulses keep the session
// alive until the service reports no time left, which stops playback. A
// failing pulse counts towards the sign-out rule and a live one resets it.
TEST_F(ServiceEmulatorTest, PulseStopsAPaidChannelThatRunsOut) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  ExpiryWarnings warnings(SystemClock());
  std::unique_ptr<LoginSession> session = NewSession();
  Text error;
  ASSERT_EQ(session->LoginStore(u"viewer", u"pw", error), kLoginOk) << TextToUtf8(error);
  const PlayDecision play = DecidePlay(*catalog_, *session, u"41", warnings);
  ASSERT_EQ(play.outcome, PlayOutcome::kPlay) << "status " << play.status;
  EXPECT_TRUE(play.balloon) << "ends within seconds";

  SessionPulse pulse(*catalog_, *session, warnings);
  PulseDecision first = pulse.Run(u"41");
  EXPECT_EQ(first.status, 0);
  EXPECT_FALSE(first.balloon) << "warned once";
  const std::vector<json> pulses = Requests("/pcPluse.action");
  ASSERT_EQ(pulses.size(), 1u);
  EXPECT_EQ(pulses[0]["params"]["tvcode"], "code4");

  const auto deadline = std::chrono::steady_clock::now() + 20s;
  PulseDecision d = first;
  while (!d.stopPlayback && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(250ms);
    d = pulse.Run(u"41");
    ASSERT_EQ(d.status, 0);
  }
  EXPECT_TRUE(d.stopPlayback);
  EXPECT_FALSE(d.signOut);

  // Signed out behind the session's back: the pulses fail, and the second
  // reaches the account's rule of two.
  std::unique_ptr<LoginSession> other = NewSession();
  ASSERT_TRUE(other->LoginStore(u"viewer", u"pw", error) == kLoginOk) << TextToUtf8(error);
  ASSERT_TRUE(other->Logout(error));
  const PulseDecision failed = pulse.Run(Text());
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.failures, 1);
  EXPECT_FALSE(failed.signOut);
  const PulseDecision out = pulse.Run(Text());
  EXPECT_TRUE(out.signOut);
  EXPECT_EQ(out.message, u"Signed out: ");
}

// The three days arrive; today's programmes of the free channel are there
// and one of them is playing now (the first starts at midnight, the last a
// second before the next).
TEST_F(ServiceEmulatorTest, GuideOfThreeDays) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  ProgrammeGuide guide(catalog_->uuid(), catalog_->currentServer(), window_);
  ASSERT_TRUE(guide.WaitUntilIdle(20s));
  for (int d = 0; d < ProgrammeGuide::kDays; ++d) {
    std::vector<GuideEntry> day;
    EXPECT_EQ(guide.DayProgrammes(d, u"1", day, true), kGuideEntries) << d;
    ASSERT_EQ(day.size(), 3u);
    EXPECT_EQ(day[0].item.title, u"Night");
    EXPECT_EQ(day[1].item.startTime, u"12:00:00");
  }
  std::vector<GuideEntry> now;
  EXPECT_EQ(guide.NowPlaying(now, true), kGuideEntries);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].tvName, u"Free One");
  EXPECT_TRUE(window_->Messages().empty());
}

// A guide server that drops the connection is a failed load reported with
// wParam 0; one whose answer is cut or broken never crashes the reader.
TEST_F(ServiceEmulatorTest, GuideFaults) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  ASSERT_TRUE(emulator_.SetFault("first", "pcTvNotice.action", "nothing"));
  ProgrammeGuide guide(catalog_->uuid(), catalog_->currentServer(), window_);
  ASSERT_TRUE(guide.WaitUntilIdle(20s));
  std::vector<GuideEntry> out;
  EXPECT_EQ(guide.NowPlaying(out, false), kGuideLoadStarted);
  ASSERT_TRUE(guide.WaitUntilIdle(20s));
  EXPECT_EQ(window_->Messages(),
            (std::vector<RecordingMessageTarget::Message>{{WM_GUIDE_PLAYING_READY, 0, 0, false}}));
  for (const char* mode : {"truncated", "malformed", "error"}) {
    ASSERT_TRUE(emulator_.SetFault("first", "pcTvNotice.action", mode));
    EXPECT_TRUE(guide.LoadDay(1)) << mode;  // an answer arrived
  }
}

// The upgrade check keeps asking while its server is down and, once it is
// back, reports the newer version to the main window.
TEST_F(ServiceEmulatorTest, UpgradeCheckRetriesUntilTheServiceAnswers) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  ASSERT_TRUE(emulator_.SetDown("first", true));
  std::unique_ptr<UpgradeCheck> check =
      UpgradeCheck::Start(window_.get(), servers_[0], u"1.5.0.5", 100ms);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (check->Attempts() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(check->Attempts(), 3);
  EXPECT_FALSE(check->Finished());
  EXPECT_TRUE(window_->Messages().empty());

  ASSERT_TRUE(emulator_.SetDown("first", false));
  ASSERT_TRUE(check->WaitUntilIdle(20s));
  EXPECT_TRUE(check->NewerAvailable());
  EXPECT_EQ(check->Version(), u"1.5.0.6");
  EXPECT_EQ(check->UpgradeMessage(), u"A new version is available.");
  EXPECT_EQ(window_->Messages(),
            (std::vector<RecordingMessageTarget::Message>{{WM_UPGRADE_RESULT, 0, 0, true}}));
  EXPECT_EQ(Requests("/pcUpgrade.action").size(), 1u) << "the server logs only the answered one";
}

// Signed in, the account's channels arrive with their terms: the free one
// without end, the held paid ones with their remaining time, the other paid
// one not at all.
TEST_F(ServiceEmulatorTest, AccountChannels) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  UserChannelList list;
  EXPECT_TRUE(FetchUserChannels(*catalog_, list, window_.get()));
  EXPECT_TRUE(list.Records().empty());  // nobody signed in: the service lists nothing

  std::unique_ptr<LoginSession> session = NewSession();
  Text error;
  ASSERT_EQ(session->LoginStore(u"viewer", u"pw", error), kLoginOk) << TextToUtf8(error);

  std::unique_ptr<UserChannelFetch> fetch = UserChannelFetch::Start(window_, *catalog_, list);
  ASSERT_TRUE(fetch->WaitUntilIdle(20s));
  const std::vector<UserChannelRecord> records = list.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, u"Free One");
  EXPECT_EQ(records[0].expiryText, u"Unlimited");
  EXPECT_EQ(records[1].name, u"Paid Two");
  EXPECT_EQ(records[1].isCharge, 1);
  constexpr std::int64_t kThreeDaysMs = 72LL * 3600 * 1000;
  EXPECT_GT(records[1].time, kThreeDaysMs - 60 * 1000);
  EXPECT_LE(records[1].time, kThreeDaysMs);
  EXPECT_EQ(records[1].expiryText.size(), 16u);  // "YYYY-MM-DD hh:mm"
  EXPECT_EQ(records[2].name, u"Short Four");
  EXPECT_EQ(window_->MessagesOf(WM_CHANNEL_PANEL_REFRESH).size(), 2u);

  UserChannelPanelModel model;
  model.Fill(records, u"", kPanelTypePaid);
  EXPECT_EQ(model.RowTags(), (std::vector<int>{1, 2}));  // longest period first
  EXPECT_EQ(model.TotalText(), u"2 channels");
}

// The catalogue under HTTP error statuses: a valid document is read whatever
// the status; an error page or an empty body gives no catalogue, and since
// the server did answer, the load stays with it (only a request without an
// answer moves on to the next server) and reads the catalogue there once
// the server is well again. A catalogue trickled a few bytes at a time is
// read whole.
TEST_F(ServiceEmulatorTest, CatalogueUnderErrorStatusesAndATrickledBody) {
  struct Case {
    const char* fault;
    bool read;
    std::chrono::milliseconds atLeast;  // a trickled body takes its steps
  };
  const Case cases[] = {
      {R"({"mode": "status", "httpStatus": 500, "body": "answer"})", true, 0ms},
      {R"({"mode": "status", "httpStatus": 500, "body": "error-page"})", false, 0ms},
      {R"({"mode": "status", "httpStatus": 503, "body": "empty"})", false, 0ms},
      // 100 bytes every 100 ms: the catalogue comes in several pieces.
      {R"({"mode": "trickle", "bytesPerSec": 1000})", true, 200ms},
  };
  ASSERT_NO_FATAL_FAILURE(StartEmulator());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(emulator_.ClearFaults());
    ASSERT_TRUE(emulator_.ClearLog());
    ASSERT_TRUE(emulator_.SetFaultJson("first", "pcTv.action", c.fault));
    ServiceCatalog catalog(*settings_);
    const auto started = std::chrono::steady_clock::now();
    catalog.Init(nullptr, WM_CATALOGUE_READY, servers_);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("catalogue load with %s: %lld ms\n", c.fault, static_cast<long long>(took.count()));
    EXPECT_GE(took, c.atLeast);
    EXPECT_EQ(catalog.currentServer(), servers_[0]);
    if (!c.read) {
      EXPECT_EQ(catalog.catalogResult(), 0) << "nothing read from the error answer";
      EXPECT_TRUE(catalog.AllChannels().empty());
      ASSERT_TRUE(emulator_.ClearFaults());
      EXPECT_TRUE(catalog.LoadCatalog());
      EXPECT_EQ(catalog.currentServer(), servers_[0]);
    }
    EXPECT_EQ(catalog.catalogResult(), 1);
    const std::vector<ChannelRecord> channels = catalog.AllChannels();
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_EQ(channels[0]->name, u"Free One");
    EXPECT_EQ(channels[3]->name, u"Short Four");
    EXPECT_EQ(channels[3]->code, u"code4");
    const std::vector<json> tv = Requests("/pcTv.action");
    ASSERT_EQ(tv.size(), c.read ? 1u : 2u);
    for (const json& request : tv) EXPECT_EQ(request["server"], "first");
  }
}

// Scripted answers of the service. A login told to renew the device's
// identity (-5) gets a new uuid by a handshake, and the next login, with
// that uuid, signs in. A fee check answered 4 plays nothing and says
// nothing. Pulses answered 1, 0, 0, 1 never reach the account's rule of two
// failures in a row; the 1 after them does, and signs out.
TEST_F(ServiceEmulatorTest, ScriptedLoginFeeAndPulseAnswers) {
  ASSERT_NO_FATAL_FAILURE(StartAndLoad());
  const Text firstUuid = catalog_->uuid();
  std::unique_ptr<LoginSession> session = NewSession();
  int renewals = 0;
  session->SetRenewalListener([&renewals] { ++renewals; });
  ASSERT_TRUE(emulator_.SetSequence("pcUserLogin.action", "[-5, 1]"));
  Text error;
  EXPECT_EQ(session->LoginStore(u"viewer", u"pw", error), kLoginRenewUuid);
  EXPECT_FALSE(session->IsSignedIn());
  EXPECT_EQ(renewals, 1);
  EXPECT_NE(catalog_->uuid(), firstUuid);
  EXPECT_FALSE(catalog_->uuid().empty());
  EXPECT_EQ(Requests("/pcAuth.action").size(), 2u);
  ASSERT_EQ(session->LoginStore(u"viewer", u"pw", error), kLoginOk) << TextToUtf8(error);
  EXPECT_TRUE(session->IsSignedIn());
  const std::vector<json> logins = Requests("/pcUserLogin.action");
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(Utf8ToText(logins[0]["params"]["uuid"].get<std::string>()), firstUuid);
  EXPECT_EQ(Utf8ToText(logins[1]["params"]["uuid"].get<std::string>()), catalog_->uuid());

  ExpiryWarnings warnings(SystemClock());
  ASSERT_TRUE(emulator_.SetSequence("pcFeeAuth.action", "[4]"));
  const PlayDecision declined = DecidePlay(*catalog_, *session, u"21", warnings);
  EXPECT_EQ(declined.outcome, PlayOutcome::kDeclined) << PlayOutcomeName(declined.outcome);
  EXPECT_EQ(declined.status, 4);
  EXPECT_TRUE(declined.message.empty()) << TextToUtf8(declined.message);
  EXPECT_TRUE(declined.streamAddress.empty());
  EXPECT_FALSE(declined.balloon);
  const PlayDecision after = DecidePlay(*catalog_, *session, u"21", warnings);
  EXPECT_EQ(after.outcome, PlayOutcome::kPlay) << "the scripted answer was for one request";

  ASSERT_TRUE(emulator_.SetSequence("pcPluse.action", "[1, 0, 0, 1, 1]"));
  SessionPulse pulse(*catalog_, *session, warnings);
  struct Step {
    int status;
    int failures;
    bool signOut;
  };
  const Step steps[] = {{1, 1, false}, {0, 0, false}, {0, 0, false}, {1, 1, false}, {1, 2, true}};
  int number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("pulse " + std::to_string(++number));
    const PulseDecision d = pulse.Run(Text());
    EXPECT_EQ(d.status, step.status);
    EXPECT_EQ(d.failures, step.failures);
    EXPECT_EQ(d.signOut, step.signOut);
    EXPECT_EQ(d.message.empty(), !step.signOut) << TextToUtf8(d.message);
  }
  EXPECT_EQ(Requests("/pcPluse.action").size(), 5u);
}

}  // namespace
}  // namespace kavrel
