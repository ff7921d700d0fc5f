// The built kavrel-cli against the service emulator on loopback: the
// commands a support engineer types, and the rows, messages and exit codes
// they see. The emulator runs as a program of its own, so the Windows
// kavrel-cli is tested the same way under Wine (WinINet).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/platform/code_page.h"
#include "common/platform/profile_file.h"
#include "common/platform/testing/child_process.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "tools/service-emulator/testing/emulator_process.h"

namespace kavrel {
namespace {

using emulator::EmulatorProcess;
using nlohmann::json;

// Three servers; two groups sharing a paid channel; a free channel with a
// guide of two programmes a day; a store account entitled to two paid
// channels, and a blacklisted one; a newer version with a Korean message in
// the service's code page 949; an account that signs in only on a device it
// has authorised.
constexpr char kScenario[] = R"({
  "servers": [{"name": "primary"}, {"name": "second"}, {"name": "third"}],
  "channels": [
    {"id": "101", "code": "news1", "name": "KBC 뉴스", "stream": "rtmp://127.0.0.1/live/news1",
     "guide": [["00:00:00", "Night 밤"], ["23:59:59", "Last Minute"]]},
    {"id": "102", "code": "film1", "name": "Cinema One", "isCharge": 1,
     "stream": "rtmp://127.0.0.1/live/film1"},
    {"id": "103", "code": "film2", "name": "Cinema Two", "isCharge": 1,
     "stream": "rtmp://127.0.0.1/live/film2"}
  ],
  "groups": [
    {"id": "g1", "name": "뉴스 News", "classifyCode": "news", "channels": ["101", "102"]},
    {"id": "g2", "name": "Movies", "classifyCode": "movies", "channels": ["102", "103"]}
  ],
  "accounts": [
    {"user": "store", "password": "store123", "kind": "store",
     "channels": {"102": {"remainingHours": 72}, "103": {"remainingHours": 240}}},
    {"user": "blocked", "password": "block123", "kind": "store", "blacklisted": true},
    {"user": "guarded", "password": "guard123", "kind": "store", "needsDeviceAuth": true}
  ],
  "upgrade": {"version": "1.5.0.6", "message": "새 버전 1.5.0.6", "force": 0, "codePage": 949}
})";

const std::string kNetworkError =
    "kavrel-cli: The service cannot be reached. Please check your network connection.\n";

// What one run of the program did.
struct Outcome {
  int status = -1;  // the exit code; -1 when it did not start
  std::string out;  // stdout, line ends as "\n"
  std::string err;  // stderr, line ends as "\n"
};

// The rows of an output, each split at its tabs.
std::vector<std::vector<std::string>> Rows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    rows.emplace_back();
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) rows.back().push_back(field);
  }
  return rows;
}

std::string LocalMinute(std::time_t t) {
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&t));
  return text;
}

class CliProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(scratch_.Utf8Path());
    config_ = (folder_ / "config.ini").string();
    StartEmulator(kScenario);
  }
  void TearDown() override { emulator_.reset(); }

  // (Re)starts the emulator with `scenario` and points config.ini at it.
  void StartEmulator(const std::string& scenario) {
    emulator_ = std::make_unique<EmulatorProcess>();
    std::filesystem::remove(config_);
    std::string error;
    started_ = std::time(nullptr);
    ASSERT_TRUE(emulator_->Start(scenario, &error)) << error;
    for (const auto& [key, value] : emulator_->ClientSettings())
      ASSERT_TRUE(
          SetProfileText(Utf8ToText(config_), u"KAVREL", Utf8ToText(key), Utf8ToText(value)));
  }

  // Runs the program with the test's config.ini and the installation's
  // English language file in front of `args`.
  // Waits at most a minute for it.
  Outcome Cli(const std::vector<std::string>& args) {
    ChildStart start;
    start.program = HostPath(KAVREL_CLI_PROGRAM);
    start.arguments = {u"--config", Utf8ToText(config_), u"--lang",
                       HostPath(KAVREL_SOURCE_DIR "/install/languages/language.xml")};
    for (const std::string& a : args) start.arguments.push_back(Utf8ToText(a));
    start.output = ChildOutput::kCapture;
    ChildProcess program;
    Outcome outcome;
    if (!program.Start(start)) {
      ADD_FAILURE() << program.Error();
      return outcome;
    }
    outcome.status = program.RunToEnd(std::chrono::minutes(1));
    outcome.out = program.Out();
    outcome.err = program.Err();
    return outcome;
  }

  // The endpoints requested so far, as "server endpoint".
  std::vector<std::string> Requests() {
    std::vector<std::string> seen;
    for (const std::string& line : emulator_->Log()) {
      const json entry = json::parse(line);
      seen.push_back(entry["server"].get<std::string>() + " " + entry["path"].get<std::string>());
    }
    return seen;
  }

  void SetFault(const std::string& endpoint, const std::string& mode) {
    ASSERT_TRUE(emulator_->SetFault("primary", endpoint, mode));
  }

  // Whether `text` is the local end of a subscription with `seconds` left
  // when the emulator started (give or take the seconds the test took), put
  // between `before` and `after`.
  bool EndsAfter(const std::string& text, std::time_t seconds, const std::string& before = "",
                 const std::string& after = "") const {
    for (int late = -3; late <= 3; ++late)
      if (text == before + LocalMinute(started_ + seconds + late) + after) return true;
    return false;
  }

  std::time_t started_ = 0;
  ScopedTempFolder scratch_{"kavrel_cli_program"};
  std::filesystem::path folder_;
  std::string config_;
  std::unique_ptr<EmulatorProcess> emulator_;
};

TEST_F(CliProgramTest, HandshakeAndCatalogue) {
  Outcome o = Cli({"handshake"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("emu-", 0), 0u) << o.out;
  EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;
  EXPECT_EQ(o.err, "");

  o = Cli({"groups"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "g1\t뉴스 News\tnews\ng2\tMovies\tmovies\n");

  // All channels: one row per name, as the client's list shows them.
  o = Cli({"channels"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1011\tg1\tKBC 뉴스\t0\n1021\tg1\tCinema One\t1\n1031\tg2\tCinema Two\t1\n");
  o = Cli({"channels", "g2"});
  EXPECT_EQ(o.out, "1021\tg2\tCinema One\t1\n1031\tg2\tCinema Two\t1\n");
  EXPECT_EQ(o.status, 0);

  // Every request went to the first server.
  for (const std::string& r : Requests()) EXPECT_EQ(r.rfind("primary ", 0), 0u) << r;
}

TEST_F(CliProgramTest, LoginSignsInAndOutOrReportsTheRefusal) {
  Outcome o = Cli({"login", "store", "store", "store123"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1\tSigned in.\n");
  EXPECT_EQ(o.err, "");
  // Signed out again: the same account may sign in from the next run.
  const std::vector<std::string> seen = Requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "primary /pcUserLogout.action");
  EXPECT_EQ(Cli({"login", "store", "store", "store123"}).status, 0);
  // An account that needs the device authorised signs in that way only.
  o = Cli({"login", "authorized", "guarded", "guard123"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1\tSigned in.\n");

  const struct {
    std::vector<std::string> args;
    std::string status, text;
  } refusals[] = {
      {{"login", "store", "store", "wrong"}, "-1", "The user name or the password is wrong."},
      {{"login", "app", "store", "store123"},
       "-3",
       "This device is not authorised for the account."},
      {{"login", "store", "blocked", "block123"},
       "-4",
       "This account has been blocked. Please contact customer service."},
      {{"login", "store", "guarded", "guard123"},
       "-6",
       "This device must be authorised before you can sign in."},
  };
  for (const auto& r : refusals) {
    o = Cli(r.args);
    EXPECT_EQ(o.status, 1) << r.text;
    EXPECT_EQ(o.out, r.status + "\t" + r.text + "\n");
    EXPECT_EQ(o.err, "kavrel-cli: " + r.text + "\n");
  }
}

// The upgrade answer comes in the service's code page 949, which the client
// reads it in; the tool prints it right on a UTF-8 terminal without options,
// natively and on Windows whatever the system's code page.
TEST_F(CliProgramTest, UpgradeReadsTheOfferInTheServicesCodePage) {
  const bool choosable = SetAnsiCodePage(949);  // Linux only, as in the tool
  if (choosable)
    SetAnsiCodePage(1252);
  else
    EXPECT_EQ(Cli({"upgrade", "--ansi-code-page", "949"}).status, 2);
  std::vector<std::string> upgrade = {"upgrade"};
  const std::string message = "새 버전 1.5.0.6";

  Outcome o = Cli(upgrade);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1.5.0.6\t0\tyes\t" + message + "\n");
  upgrade.insert(upgrade.end(), {"--current", "1.5.0.6"});
  o = Cli(upgrade);
  EXPECT_EQ(o.out, "1.5.0.6\t0\tno\t" + message + "\n");

  // A broken document has no version to judge.
  SetFault("pcUpgrade.action", "malformed");
  o = Cli({"upgrade"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "kavrel-cli: The answer of the service could not be read.\n");
}

// Channel 101 has programmes at 00:00:00 and 23:59:59 every day: the first
// plays now, the second comes next, and each of the three days has both.
TEST_F(CliProgramTest, GuideNowNextAndDay) {
  const std::time_t now = std::time(nullptr);
  const std::tm local = *std::localtime(&now);
  const int second = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  if (second < 5 || second > 86400 - 30)
    GTEST_SKIP() << "too close to midnight for the guide's time keys";

  Outcome o = Cli({"guide", "now"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "101\tKBC 뉴스\t00:00:00\tNight 밤\n");
  o = Cli({"guide", "next"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "101\tKBC 뉴스\t23:59:59\tLast Minute\n");
  for (const char* day : {"0", "1", "2"}) {
    o = Cli({"guide", "day", day, "101"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "101\tKBC 뉴스\t00:00:00\tNight 밤\n101\tKBC 뉴스\t23:59:59\tLast Minute\n")
        << day;
  }
  // A channel without a guide has nothing to show; that is no failure.
  o = Cli({"guide", "day", "0", "102"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  // A day the service publishes no guide for, and a channel it does not have.
  json scenario = json::parse(kScenario);
  scenario["guide"] = {{"days", 2}};
  StartEmulator(scenario.dump());
  o = Cli({"guide", "day", "2", "101"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "kavrel-cli: the service has no programme guide for day 2\n");
  o = Cli({"guide", "day", "1", "999"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "kavrel-cli: the catalogue has no channel with the id 999\n");
}

// The panel's rows: free channels first, then paid ones by remaining time
// (longest first, or shortest with --ascending), filtered by type and by a
// case-sensitive keyword; the account is signed out afterwards.
TEST_F(CliProgramTest, UserChannelsShowThePanelsRows) {
  using Row = std::vector<std::string>;
  const std::vector<std::string> account = {"userchannels", "--user", "store", "--password",
                                            "store123"};
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = account;
    args.insert(args.end(), extra.begin(), extra.end());
    Outcome o = Cli(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Requests().back(), "primary /pcUserLogout.action");
    return Rows(o.out);
  };

  std::vector<Row> rows = run({});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Row{"1", "KBC 뉴스", "Free", "Unlimited"}));
  ASSERT_EQ(rows[1].size(), 4u);
  EXPECT_EQ(Row(rows[1].begin(), rows[1].begin() + 3), (Row{"2", "Cinema Two", "Paid"}));
  EXPECT_TRUE(EndsAfter(rows[1][3], 240 * 3600)) << rows[1][3];
  ASSERT_EQ(rows[2].size(), 4u);
  EXPECT_EQ(Row(rows[2].begin(), rows[2].begin() + 3), (Row{"3", "Cinema One", "Paid"}));
  EXPECT_TRUE(EndsAfter(rows[2][3], 72 * 3600)) << rows[2][3];

  rows = run({"--ascending"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][1], "Cinema One");
  EXPECT_EQ(rows[2][1], "Cinema Two");

  EXPECT_EQ(run({"--type", "free"}), (std::vector<Row>{{"1", "KBC 뉴스", "Free", "Unlimited"}}));
  rows = run({"--type", "paid", "--keyword", "Two"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0] + rows[0][1], "1Cinema Two");
  EXPECT_TRUE(run({"--keyword", "cinema"}).empty());

  std::vector<std::string> wrong = account;
  wrong[4] = "wrong";
  const Outcome o = Cli(wrong);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "kavrel-cli: The user name or the password is wrong.\n");
}

// The scenario with two more paid channels: one the store account may not
// watch, and one whose paid period ends 5.4 s after the emulator starts.
// The account is signed out after two failing pulses in a row.
std::string PlayScenario(int pulseStatus) {
  json scenario = json::parse(kScenario);
  scenario["channels"].push_back({{"id", "104"},
                                  {"code", "film3"},
                                  {"name", "Cinema Three"},
                                  {"isCharge", 1},
                                  {"stream", "rtmp://127.0.0.1/live/film3"}});
  scenario["channels"].push_back({{"id", "105"},
                                  {"code", "film4"},
                                  {"name", "Short Film"},
                                  {"isCharge", 1},
                                  {"stream", "rtmp://127.0.0.1/live/film4"}});
  scenario["groups"][1]["channels"] = {"102", "103", "104", "105"};
  scenario["accounts"][0]["channels"]["105"] = {{"remainingHours", 0.0015}};
  scenario["accounts"][0]["outRule"] = 2;
  scenario["pulse"] = {{"status", pulseStatus}};
  return scenario.dump();
}

const std::string kEndsOn = "Your subscription to this channel ends on ";

// The fee check's stream address, deciphered; the remaining time as the
// service sent it; the warning of a period ending within seven days.
TEST_F(CliProgramTest, PlayPrintsTheStreamAddressOrTheRefusal) {
  StartEmulator(PlayScenario(0));
  const std::vector<std::string> account = {"--user", "store", "--password", "store123"};
  auto play = [&](const std::string& key) {
    std::vector<std::string> args = {"play", key};
    args.insert(args.end(), account.begin(), account.end());
    const Outcome o = Cli(args);
    EXPECT_EQ(Requests().back(), "primary /pcUserLogout.action") << key;
    return o;
  };

  Outcome o = play("1011");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "rtmp://127.0.0.1/live/news1\t0\t\n");
  EXPECT_EQ(o.err, "");
  // The fee check's parameters arrived in the service's order, each once.
  std::vector<std::string> names;
  for (const std::string& line : emulator_->Log()) {
    const json entry = json::parse(line);
    if (entry["path"] != "/pcFeeAuth.action") continue;
    EXPECT_EQ(entry["query"].get<std::string>().rfind("terminal=2&uuid=emu-", 0), 0u)
        << entry["query"];
    for (const json& pair : entry["paramList"]) names.push_back(pair[0].get<std::string>());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"terminal", "uuid", "classifycode", "tvcode", "tvid",
                                             "resid", "mac", "type"}));

  o = play("1021");
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::vector<std::string>> rows = Rows(o.out);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 3u);
  EXPECT_EQ(rows[0][0], "rtmp://127.0.0.1/live/film1");
  EXPECT_NEAR(std::stoll(rows[0][1]), 72LL * 3600 * 1000, 60 * 1000);
  EXPECT_TRUE(EndsAfter(rows[0][2], 72 * 3600, kEndsOn, ".")) << rows[0][2];
  // Ten days left: no warning.
  rows = Rows(play("1031").out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 2u);  // the empty last field ends the line
  EXPECT_EQ(rows[0][0], "rtmp://127.0.0.1/live/film2");

  // Not entitled (status 2): the client's message.
  o = play("1041");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "kavrel-cli: The channel \"Cinema Three\" cannot be played at the moment.\n");
  // A key the catalogue does not have, and fee status 4: the client plays
  // nothing and says nothing; the tool says why in its own words.
  o = play("9991");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "kavrel-cli: nothing played: the catalogue has no channel 9991 (the client shows no "
            "message)\n");
  ASSERT_TRUE(emulator_->SetSequence("pcFeeAuth.action", "[4]"));
  o = play("1011");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(
      o.err,
      "kavrel-cli: nothing played: the service declined \"KBC 뉴스\" with fee status 4 (the client "
      "shows no message)\n");

  std::vector<std::string> wrong = {"play", "1011", "--user", "store", "--password", "wrong"};
  o = Cli(wrong);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "kavrel-cli: The user name or the password is wrong.\n");
}

// A paid channel whose period runs out while it plays: the pulse after the
// end stops it, as the client's pulse timer does; later pulses play nothing.
TEST_F(CliProgramTest, PulseStopsAPaidChannelThatRanOut) {
  StartEmulator(PlayScenario(0));
  const Outcome o = Cli({"play", "1051", "--user", "store", "--password", "store123", "--pulses",
                         "2", "--pulse-interval", "6000"});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::vector<std::string>> rows = Rows(o.out);
  ASSERT_EQ(rows.size(), 3u) << o.out;
  ASSERT_EQ(rows[0].size(), 3u) << o.out;
  EXPECT_EQ(rows[0][0], "rtmp://127.0.0.1/live/film4");
  EXPECT_TRUE(EndsAfter(rows[0][2], 5, kEndsOn, ".")) << rows[0][2];  // warned at once
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "0", "0", "stop"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "0", "0", "keep"}));
  EXPECT_EQ(Requests().back(), "primary /pcUserLogout.action");
}

// Failing pulses: the second in a row reaches the account's sign-out rule;
// the tool stops there and signs out, as the client does.
TEST_F(CliProgramTest, FailingPulsesSignTheViewerOut) {
  StartEmulator(PlayScenario(1));
  const Outcome o = Cli({"play", "1011", "--user", "store", "--password", "store123", "--pulses",
                         "5", "--pulse-interval", "0"});
  EXPECT_EQ(o.status, 1);
  const std::vector<std::vector<std::string>> rows = Rows(o.out);
  ASSERT_EQ(rows.size(), 3u) << o.out;
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "1", "0", "keep"}));
  ASSERT_EQ(rows[2].size(), 5u) << o.out;
  EXPECT_EQ(Rows(o.out)[2][3], "signout");
  EXPECT_EQ(rows[2][4].rfind("You have been signed out:", 0), 0u) << rows[2][4];
  EXPECT_EQ(o.err, "kavrel-cli: " + rows[2][4] + "\n");
  std::size_t pulses = 0;
  for (const std::string& r : Requests()) pulses += r == "primary /pcPluse.action";
  EXPECT_EQ(pulses, 2u);
  EXPECT_EQ(Requests().back(), "primary /pcUserLogout.action");
}

// The first server is down: the handshake moves on to the second, which
// then serves the catalogue, as in the client.
TEST_F(CliProgramTest, MovesPastADownServer) {
  ASSERT_TRUE(emulator_->SetDown("primary", true));
  Outcome o = Cli({"groups"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "g1\t뉴스 News\tnews\ng2\tMovies\tmovies\n");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"second /pcAuth.action", "second /pcTv.action"}));
}

TEST_F(CliProgramTest, UnreachableServiceFailsEveryCommandWithTheLocalisedText) {
  emulator_->Stop();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"handshake"},
        {"groups"},
        {"channels", "g1"},
        {"login", "store", "store", "store123"},
        {"upgrade"},
        {"guide", "next"},
        {"play", "1011", "--user", "store", "--password", "store123"},
        {"userchannels", "--user", "store", "--password", "store123"}}) {
    const Outcome o = Cli(args);
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_EQ(o.out, "") << args[0];
    EXPECT_EQ(o.err, kNetworkError) << args[0];
  }
}

// A service that refuses this device: nothing that needs the device's
// identity works, but the upgrade check, which needs none, still does.
TEST_F(CliProgramTest, RefusedDevice) {
  json scenario = json::parse(kScenario);
  scenario["handshake"] = {{"refuse", true}};
  StartEmulator(scenario.dump());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"handshake"}, {"channels"}, {"guide", "now"}}) {
    const Outcome o = Cli(args);
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_EQ(o.out, "") << args[0];
    EXPECT_EQ(o.err, "kavrel-cli: This device is not authorised for the account.\n") << args[0];
  }
  const Outcome o = Cli({"upgrade", "--current", "1.5.0.6"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("1.5.0.6\t0\tno\t", 0), 0u) << o.out;
}

// A catalogue answer that is not a catalogue: the service failed.
TEST_F(CliProgramTest, BrokenCatalogueAnswerFails) {
  SetFault("pcTv.action", "malformed");
  const Outcome o = Cli({"channels"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "kavrel-cli: The answer of the service could not be read.\n");
}

// The operator's options: version, a command's help, and a trace of the
// requests on stderr that shows a server that does not answer and the move
// to the next one.
TEST_F(CliProgramTest, VersionHelpAndTrace) {
  Outcome o = Cli({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "kavrel-cli 1.5.0.5\n");
  o = Cli({"play", "-h"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("usage: kavrel-cli [OPTIONS] play KEY --user U --password P", 0), 0u)
      << o.out;
  EXPECT_TRUE(Requests().empty());

  // The first server closes every connection unanswered, the second is down.
  ASSERT_TRUE(emulator_->SetFaultJson("primary", "*", R"({"mode": "nothing"})"));
  ASSERT_TRUE(emulator_->SetDown("second", true));
  o = Cli({"groups", "--verbose"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "g1\t뉴스 News\tnews\ng2\tMovies\tmovies\n");
  const std::string primary = emulator_->Servers()[0].base, second = emulator_->Servers()[1].base,
                    third = emulator_->Servers()[2].base;
  for (const std::string& expected : std::vector<std::string>{
           "kavrel-cli: GET " + primary + "/pcAuth.action?terminal=2&ack=", "no answer: ",
           "no answer from " + primary + "; trying the next server, " + second,
           "no answer from " + second + "; trying the next server, " + third, "HTTP 200, ",
           "using server " + third})
    EXPECT_NE(o.err.find(expected), std::string::npos) << expected << "\n" << o.err;
}

// A sign-out that fails after the command succeeded: status 3, the rows
// stand and the reason is on stderr.
TEST_F(CliProgramTest, FailedSignOutAfterSuccess) {
  ASSERT_TRUE(emulator_->SetFault("primary", "pcUserLogout.action", "error"));
  const Outcome o = Cli({"login", "store", "store", "store123"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out, "1\tSigned in.\n");
  EXPECT_EQ(
      o.err,
      "kavrel-cli: the command succeeded, but signing out failed, the account may still be signed "
      "in: The service cannot be reached. Please check your network connection.\n");
}

// Answers the client reads through as the client does: an HTTP error status
// with a valid document (the status is not judged), a body trickled a few
// bytes at a time, and a login refused once by the answer sequence.
TEST_F(CliProgramTest, ClientReadsThroughStatusTrickleAndSequence) {
  ASSERT_TRUE(emulator_->SetFaultJson("primary", "pcTv.action",
                                      R"({"mode": "status", "httpStatus": 503})"));
  Outcome o = Cli({"groups"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "g1\t뉴스 News\tnews\ng2\tMovies\tmovies\n");

  ASSERT_TRUE(emulator_->SetFaultJson("primary", "pcUpgrade.action",
                                      R"({"mode": "trickle", "bytesPerSec": 400})"));
  o = Cli({"upgrade", "--current", "1.5.0.6"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1.5.0.6\t0\tno\t새 버전 1.5.0.6\n");

  ASSERT_TRUE(emulator_->SetSequence("pcUserLogin.action", "[-4]"));
  o = Cli({"login", "store", "store", "store123"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "-4\tThis account has been blocked. Please contact customer service.\n");
  o = Cli({"login", "store", "store", "store123"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1\tSigned in.\n");
}

TEST_F(CliProgramTest, BadUseExitsWithTwo) {
  const Outcome o = Cli({"channels", "g1", "g2"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("kavrel-cli: wrong number of operands for channels\nusage: ", 0), 0u)
      << o.err;
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace kavrel
