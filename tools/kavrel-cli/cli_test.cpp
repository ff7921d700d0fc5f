#include "tools/kavrel-cli/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "client/foundation/settings_file.h"
#include "client/foundation/stream_cipher.h"
#include "client/service/play_flow.h"
#include "common/platform/files.h"
#include "common/platform/testing/fake_http.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

std::vector<Text> Args(const std::vector<std::string>& utf8) {
  std::vector<Text> args;
  for (const std::string& a : utf8) args.push_back(Utf8ToText(a));
  return args;
}

// Runs the tool, collecting what it prints.
int RunTool(const std::vector<Text>& args, std::string& out, std::string& err) {
  std::ostringstream o, e;
  const int status = RunCli(args, o, e);
  out = o.str();
  err = e.str();
  return status;
}

// A catalogue of one free channel, 101 (key 1011), in group g1.
constexpr char kOneChannel[] =
    "<groups><group name=\"News\" id=\"g1\" isGroup=\"1\" classifyCode=\"news\">"
    "<channel><id>101</id><resId>1</resId><code>n1</code><name>One</name>"
    "<status>1</status><isCharge>0</isCharge></channel></group></groups>";
constexpr char kHandshakeOk[] = "<auth><result>1</result><uuid>u-1</uuid></auth>";

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

// Every way of misusing the command line is refused with one reason, before
// anything is read or sent.
TEST(CliParseTest, BadUseIsRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--config", "c.ini"},  // options but no command
      {"frobnicate"},
      {"handshake", "extra"},
      {"groups", "g1"},
      {"channels", "g1", "g2"},
      {"login", "store", "user"},
      {"login", "store", "user", "pw", "more"},
      {"login", "admin", "user", "pw"},  // not a login kind
      {"login", "Store", "user", "pw"},  // kinds are exact
      {"handshake", "--config"},         // no value
      {"handshake", "--config", ""},
      {"handshake", "--config", "a.ini", "--config", "b.ini"},
      {"handshake", "--colour", "red"},
      {"handshake", "--current", "1.5.0.6"},  // an option of another command
      {"handshake", "--ansi-code-page", "x"},
      {"handshake", "--ansi-code-page", "0"},
      {"handshake", "--ansi-code-page", "-949"},
      {"handshake", "--ansi-code-page", "70000"},
      {"upgrade", "--current"},
      {"guide"},
      {"guide", "later"},
      {"guide", "now", "101"},
      {"guide", "day", "1"},
      {"guide", "day", "3", "101"},
      {"guide", "day", "01", "101"},
      {"guide", "day", "1", ""},
      {"guide", "next", "--user", "u"},
      {"userchannels"},  // required options
      {"userchannels", "--user", "u"},
      {"userchannels", "--password", "p"},
      {"userchannels", "--user", "u", "--password", "p", "extra"},
      {"userchannels", "--user", "u", "--password", "p", "--type", "vip"},
      {"userchannels", "--user", "u", "--password", "p", "--kind", "authorized"},
      {"userchannels", "--user", "u", "--password", "p", "--ascending", "--ascending"},
      {"userchannels", "--user", "u", "--password", "p", "--keyword"},
      {"play"},
      {"play", "1011"},
      {"play", "1011", "--user", "u"},
      {"play", "1011", "1021", "--user", "u", "--password", "p"},
      {"play", "1011", "--user", "u", "--password", "p", "--kind", "authorized"},
      {"play", "1011", "--user", "u", "--password", "p", "--pulses", "-1"},
      {"play", "1011", "--user", "u", "--password", "p", "--pulses", "x"},
      {"play", "1011", "--user", "u", "--password", "p", "--pulses", "100001"},
      {"play", "1011", "--user", "u", "--password", "p", "--pulse-interval", "86400001"},
      {"play", "1011", "--user", "u", "--password", "p", "--pulse-interval", "1e3"},
      {"login", "store", "u", "p", "--pulses", "1"},
  };
  for (const auto& c : cases) {
    CliInvocation cli;
    std::string why;
    EXPECT_FALSE(ParseCliArguments(Args(c), cli, why)) << Joined(c);
    EXPECT_FALSE(why.empty()) << Joined(c);
    EXPECT_EQ(why.find('\n'), std::string::npos) << Joined(c) << ": " << why;
  }
}

TEST(CliParseTest, OptionsStandAnywhereAndDoubleDashEndsThem) {
  struct Case {
    std::vector<std::string> args;
    std::string command;
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;
  } cases[] = {
      {{"handshake"}, "handshake", {}, {}},
      {{"--config", "c.ini", "channels", "g1"}, "channels", {"g1"}, {{"--config", "c.ini"}}},
      {{"channels", "--lang", "l.xml", "g1", "--config", "c.ini"},
       "channels",
       {"g1"},
       {{"--config", "c.ini"}, {"--lang", "l.xml"}}},
      {{"login", "store", "뷰어", "--ansi-code-page", "949", "pw"},
       "login",
       {"store", "뷰어", "pw"},
       {{"--ansi-code-page", "949"}}},
      // A password that looks like an option, after "--".
      {{"login", "app", "user", "--", "--secret"}, "login", {"app", "user", "--secret"}, {}},
      // A value is taken as it is, even when it starts with dashes.
      {{"upgrade", "--current", "--1"}, "upgrade", {}, {{"--current", "--1"}}},
      {{"login", "authorized", "u", "-p"}, "login", {"authorized", "u", "-p"}, {}},
      {{"guide", "day", "2", "101"}, "guide", {"day", "2", "101"}, {}},
      {{"play", "1011", "--pulses", "3", "--user", "u", "--password", "p", "--pulse-interval", "0"},
       "play",
       {"1011"},
       {{"--pulses", "3"}, {"--user", "u"}, {"--password", "p"}, {"--pulse-interval", "0"}}},
      {{"userchannels", "--ascending", "--user", "u", "--password", "p", "--type", "paid",
        "--keyword", "뉴스"},
       "userchannels",
       {},
       {{"--ascending", ""},
        {"--user", "u"},
        {"--password", "p"},
        {"--type", "paid"},
        {"--keyword", "뉴스"}}},
  };
  for (const Case& c : cases) {
    CliInvocation cli;
    std::string why;
    ASSERT_TRUE(ParseCliArguments(Args(c.args), cli, why)) << Joined(c.args) << ": " << why;
    EXPECT_EQ(TextToUtf8(cli.command), c.command);
    std::vector<std::string> operands;
    for (const Text& o : cli.operands) operands.push_back(TextToUtf8(o));
    EXPECT_EQ(operands, c.operands) << Joined(c.args);
    std::map<std::string, std::string> options;
    for (const auto& [name, value] : cli.options) options[name] = TextToUtf8(value);
    EXPECT_EQ(options, c.options) << Joined(c.args);
  }
}

TEST(CliFormatTest, RowsAreTabSeparatedUtf8Lines) {
  const struct {
    std::vector<Text> fields;
    std::string row;
  } cases[] = {
      {{}, "\n"},
      {{u"g1", u"뉴스 News", u"news"}, "g1\t\xEB\x89\xB4\xEC\x8A\xA4 News\tnews\n"},
      {{u"", u""}, "\t\n"},
      // A service text cannot split a row or add a column.
      {{u"a\tb", u"line\r\nbreak", u"x"}, "a b\tline  break\tx\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRow(c.fields), c.row);
}

// A run of the whole tool on a scratch installation: config.ini and a
// language file, with the HTTP seam answered by a fake.
class CliRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratch_.Path().substr(0, scratch_.Path().size() - 1);
    CreateFolder(folder + u"/languages");
    config = folder + u"/config.ini";
    WriteFileBytes(config, "");
  }

  void WriteServers(const Text& value) {
    SettingsFile settings(config);
    ASSERT_TRUE(settings.WriteValue(u"ServerUrl", value, ValueCoding::Enciphered));
  }
  static void WriteLanguage(const Text& path, const std::string& networkError) {
    ASSERT_TRUE(WriteFileBytes(
        path, "<?xml version=\"1.0\" encoding=\"utf-8\"?><LANGUAGE><LOGIN_NETWORK_ERROR>" +
                  networkError + "</LOGIN_NETWORK_ERROR></LANGUAGE>"));
  }

  int Run(std::vector<std::string> args, const CliEnvironment& environment = CliEnvironment()) {
    std::vector<Text> texts = Args(args);
    texts.push_back(u"--config");
    texts.push_back(config);
    std::ostringstream o, e;
    const int status = RunCli(texts, o, e, environment);
    out = o.str();
    err = e.str();
    return status;
  }

  // One server, http://one.test, with a handshake and a one-channel catalogue.
  void OneServer(FakeHttp& http) {
    WriteServers(u"http://one.test<EOF>");
    http.Answer(u"http://one.test/pcAuth.action", kHandshakeOk);
    http.Answer(u"http://one.test/pcTv.action", kOneChannel);
  }

  ScopedTempFolder scratch_{"kavrel_cli"};
  Text folder, config;  // the scratch folder without its final separator; config.ini in it
  std::string out, err;
};

TEST_F(CliRunTest, BadUsePrintsTheReasonAndTheUsage) {
  EXPECT_EQ(Run({"login", "admin", "u", "p"}), kCliBadUse);
  EXPECT_EQ(out, "");
  EXPECT_EQ(
      err.rfind("kavrel-cli: the login kind is store, app or authorized, not admin\nusage: ", 0),
      0u)
      << err;

  EXPECT_EQ(Run({"handshake", "--lang", TextToUtf8(folder) + "/missing.xml"}), kCliBadUse);
  EXPECT_NE(err.find("missing.xml"), std::string::npos) << err;

  out.clear();
  err.clear();
  EXPECT_EQ(RunTool({u"groups", u"--config", folder + u"/none.ini"}, out, err), kCliBadUse);

  EXPECT_EQ(Run({"help"}), kCliOk);
  EXPECT_EQ(out.rfind("usage: kavrel-cli", 0), 0u);
}

// No server in the settings: the service cannot be reached, in the words of
// the chosen language file, wherever that file lies.
TEST_F(CliRunTest, NoServerFailsWithTheLanguageFilesText) {
  WriteLanguage(folder + u"/languages/language.xml", "Netz weg");
  EXPECT_EQ(Run({"handshake", "--lang", TextToUtf8(folder) + "/languages/language.xml"}),
            kCliFailed);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("kavrel-cli: Netz weg\n"), std::string::npos) << err;

  WriteLanguage(folder + u"/other.xml", "Réseau absent");
  EXPECT_EQ(Run({"groups", "--lang", TextToUtf8(folder) + "/other.xml"}), kCliFailed);
  EXPECT_NE(err.find("kavrel-cli: Réseau absent\n"), std::string::npos) << err;
}

// The first of three servers refuses connections: the tool goes on to the
// second, as the client's rotation does, and reads the catalogue there.
TEST_F(CliRunTest, RotatesPastAServerThatCannotBeReached) {
  FakeHttp http;
  WriteServers(u"http://one.test<EOF>http://two.test<EOF>http://three.test<EOF>");
  http.Fail(u"http://one.test/");
  http.Answer(u"http://two.test/pcAuth.action", "<auth><result>1</result><uuid>u-2</uuid></auth>");
  http.Answer(u"http://two.test/pcTv.action",
              "<groups><group name=\"News\" id=\"g1\" isGroup=\"1\" classifyCode=\"news\">"
              "<channel><id>101</id><resId>1</resId><code>n1</code><name>One\tNews</name>"
              "<status>1</status><isCharge>0</isCharge></channel></group>"
              "<group name=\"Empty\" id=\"g2\" isGroup=\"1\" classifyCode=\"e\"/></groups>");

  ASSERT_EQ(Run({"groups"}), kCliOk) << err;
  EXPECT_EQ(out, "g1\tNews\tnews\ng2\tEmpty\te\n");
  ASSERT_EQ(Run({"channels"}), kCliOk) << err;
  EXPECT_EQ(out, "1011\tg1\tOne News\t0\n");
  ASSERT_EQ(Run({"channels", "g2"}), kCliOk) << err;
  EXPECT_EQ(out, "");
  ASSERT_EQ(Run({"handshake"}), kCliOk) << err;
  EXPECT_EQ(out, "u-2\n");
  EXPECT_EQ(http.RequestedUrls(u"http://three.test").size(), 0u);

  // With every server down the tool gives up after one try on each.
  http.ClearRecords();
  http.Fail(u"http://two.test/");
  http.Forget(u"http://two.test/pcAuth.action");
  http.Forget(u"http://two.test/pcTv.action");
  http.Fail(u"http://three.test/");
  EXPECT_EQ(Run({"groups"}), kCliFailed);
  EXPECT_EQ(http.RequestedUrls().size(), 3u);
  EXPECT_EQ(out, "");
}

// Paths relative to the current folder: the settings and the language file
// are read there (the Windows profile functions alone would look for a bare
// file name in the Windows folder).
TEST_F(CliRunTest, RelativePathsAreTakenFromTheCurrentFolder) {
  FakeHttp http;
  WriteServers(u"http://one.test<EOF>");
  http.Fail(u"http://one.test/");
  WriteLanguage(folder + u"/languages/language.xml", "Offline");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(folder));
  out.clear();
  err.clear();
  const int status = RunTool(
      {u"handshake", u"--config", u"config.ini", u"--lang", u"languages/language.xml"}, out, err);
  std::filesystem::current_path(before);
  EXPECT_EQ(status, kCliFailed);
  EXPECT_EQ(err, "kavrel-cli: Offline\n");
  EXPECT_EQ(http.RequestedUrls(u"http://one.test/pcAuth.action").size(), 1u);
}

// Requests after the handshake that get no answer, or a useless one: the
// guide's day and the upgrade check fail with the localised reason.
TEST_F(CliRunTest, LaterRequestsWithoutAnAnswerFail) {
  FakeHttp http;
  WriteServers(u"http://one.test<EOF>");
  http.Answer(u"http://one.test/pcAuth.action", "<auth><result>1</result><uuid>u-1</uuid></auth>");
  http.Answer(u"http://one.test/pcTv.action", kOneChannel);
  http.Fail(u"http://one.test/pcTvNotice.action");
  http.Fail(u"http://one.test/pcUpgrade.action");
  WriteLanguage(folder + u"/languages/language.xml", "No network");
  const std::string lang = TextToUtf8(folder) + "/languages/language.xml";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"guide", "now", "--lang", lang},
        {"guide", "day", "2", "101", "--lang", lang},
        {"upgrade", "--lang", lang}}) {
    EXPECT_EQ(Run(args), kCliFailed) << args[0];
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "kavrel-cli: No network\n");
  }

  // An error page is an answer, but without a version it cannot be judged.
  http.Forget(u"http://one.test/pcUpgrade.action");
  http.Answer(u"http://one.test/pcUpgrade.action", "<html>Internal error</html>", 500);
  EXPECT_EQ(Run({"upgrade"}), kCliFailed);
  EXPECT_EQ(err, "kavrel-cli: LOGIN_FILEFORMAT_ERROR\n");  // the key: no language file
}

// --version, --help, -h and help name the tool, list the commands, and for
// one command its synopsis and every option it takes; nothing is read or
// sent for them, whatever else the line holds.
TEST_F(CliRunTest, HelpAndVersion) {
  FakeHttp http;
  EXPECT_EQ(Run({"--version"}), kCliOk);
  EXPECT_EQ(out, "kavrel-cli 1.5.0.5\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"}, {"frobnicate", "-h"}}) {
    EXPECT_EQ(Run(args), kCliOk) << Joined(args);
    EXPECT_EQ(out.rfind("usage: kavrel-cli", 0), 0u) << Joined(args);
    EXPECT_NE(out.find("--verbose"), std::string::npos) << Joined(args);
    EXPECT_EQ(err, "");
  }
  const struct {
    const char* command;
    std::vector<std::string> options;
  } kCommands[] = {
      {"play", {"--user", "--password", "--kind", "--pulses", "--pulse-interval"}},
      {"userchannels", {"--user", "--password", "--kind", "--keyword", "--type", "--ascending"}},
      {"upgrade", {"--current"}},
      {"guide", {}},
      {"login", {}},
  };
  for (const auto& c : kCommands) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.command, "--help"}, {c.command, "-h"}, {"help", c.command}}) {
      EXPECT_EQ(Run(args), kCliOk) << Joined(args);
      EXPECT_EQ(out.rfind(std::string("usage: kavrel-cli [OPTIONS] ") + c.command, 0), 0u) << out;
      for (const std::string& option : c.options)
        EXPECT_NE(out.find(option), std::string::npos) << Joined(args) << " lacks " << option;
      EXPECT_NE(out.find("--config PATH"), std::string::npos) << Joined(args);
    }
  }
  EXPECT_EQ(Run({"help", "nosuch"}), kCliBadUse);
  EXPECT_TRUE(http.RequestedUrls().empty());
}

// play --pulses without --pulse-interval waits the login's "frequency"
// between pulses, or the play flow's fall-back when the login gave none, 0
// or a negative one; the pulses run and the account is signed out.
TEST_F(CliRunTest, PulsesFallBackWithoutAFrequency) {
  FakeHttp http;
  OneServer(http);
  http.Answer(u"http://one.test/pcFeeAuth.action",
              "<r><status>1</status><url>" + TextToUtf8(EncodeStreamAddress(u"http://s/x.mp4")) +
                  "</url><time>0</time></r>");
  http.Answer(u"http://one.test/pcPluse.action", "<r><status>0</status><time>0</time></r>");
  http.Answer(u"http://one.test/pcUserLogout.action", "<r><status>1</status></r>");
  const struct {
    const char* frequency;  // the login answer's element, or none
    long long waitMs;
  } kCases[] = {{nullptr, kFallbackPulsePeriodMs},
                {"0", kFallbackPulsePeriodMs},
                {"-5", kFallbackPulsePeriodMs},
                {"1500", 1500}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.frequency ? c.frequency : "none");
    http.Forget(u"http://one.test/pcUserLogin.action");
    http.Answer(u"http://one.test/pcUserLogin.action",
                std::string("<r><status>1</status>") +
                    (c.frequency ? std::string("<frequency>") + c.frequency + "</frequency>" : "") +
                    "</r>");
    http.ClearRecords();
    std::vector<long long> waits;
    CliEnvironment environment;
    environment.wait = [&waits](std::chrono::milliseconds d) { waits.push_back(d.count()); };
    ASSERT_EQ(Run({"play", "1011", "--user", "u", "--password", "p", "--pulses", "2"}, environment),
              kCliOk)
        << err;
    EXPECT_EQ(waits, (std::vector<long long>{c.waitMs, c.waitMs}));
    EXPECT_EQ(http.RequestedUrls(u"http://one.test/pcPluse.action").size(), 2u);
    EXPECT_EQ(http.RequestedUrls(u"http://one.test/pcUserLogout.action").size(), 1u);
  }
}

// --verbose tells on stderr every request: address, server, time, HTTP
// status, first bytes; a server without an answer and the move to the next.
TEST_F(CliRunTest, VerboseTracesRequestsAndRotations) {
  FakeHttp http;
  WriteServers(u"http://one.test<EOF>http://two.test<EOF>");
  http.Fail(u"http://one.test/");
  http.Answer(u"http://two.test/pcAuth.action", kHandshakeOk);
  http.Answer(u"http://two.test/pcTv.action",
              std::string(kOneChannel) +
                  "\x01 and more bytes than eighty "
                  "so that the trace cuts the answer short somewhere");
  ASSERT_EQ(Run({"groups"}), kCliOk);
  EXPECT_EQ(err, "") << "quiet without --verbose";

  ASSERT_EQ(Run({"groups", "--verbose"}), kCliOk) << err;
  EXPECT_EQ(out, "g1\tNews\tnews\n");
  for (const char* expected :
       {"kavrel-cli: GET http://one.test/pcAuth.action?terminal=2&ack=", "server http://one.test, ",
        " ms, no answer", "no answer from http://one.test; trying the next server, http://two.test",
        "kavrel-cli: GET http://two.test/pcTv.action?terminal=2&uuid=u-1\n  server "
        "http://two.test, ",
        "HTTP 200, ", "bytes: <groups><group name=\"News\"", "...\n",
        "using server http://two.test"})
    EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n" << err;
  ASSERT_EQ(Run({"groups", "--trace"}), kCliOk);
  EXPECT_NE(err.find("HTTP 200"), std::string::npos);
}

// Failures are named for what happened.
TEST_F(CliRunTest, FailuresSayWhatHappened) {
  FakeHttp http;
  OneServer(http);
  const struct {
    const char* name;
    std::string handshake;
    int httpStatus;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } kCases[] = {
      {"handshake error page",
       "<html><h1>Internal Server Error</h1>",
       500,
       {"handshake"},
       kCliFailed,
       "",
       "kavrel-cli: LOGIN_FILEFORMAT_ERROR\n"},
      {"handshake not XML",
       "\x01garbage<<",
       200,
       {"handshake"},
       kCliFailed,
       "",
       "kavrel-cli: LOGIN_FILEFORMAT_ERROR\n"},
      {"handshake refused",
       "<auth><result>0</result></auth>",
       200,
       {"handshake"},
       kCliFailed,
       "",
       "kavrel-cli: LOGIN_SERVICE_ERROR\n"},
      {"unknown group",
       kHandshakeOk,
       200,
       {"channels", "g9"},
       kCliFailed,
       "",
       "kavrel-cli: the catalogue has no group g9\n"},
      {"unknown guide channel",
       kHandshakeOk,
       200,
       {"guide", "day", "1", "999"},
       kCliFailed,
       "",
       "kavrel-cli: the catalogue has no channel with the id 999\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    http.Forget(u"http://one.test/pcAuth.action");
    http.Answer(u"http://one.test/pcAuth.action", c.handshake, c.httpStatus);
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }

  // A well-formed catalogue without channels is read, not a failure.
  http.Forget(u"http://one.test/pcAuth.action");
  http.Answer(u"http://one.test/pcAuth.action", kHandshakeOk);
  http.Forget(u"http://one.test/pcTv.action");
  http.Answer(u"http://one.test/pcTv.action",
              "<groups><group name=\"E\" id=\"g2\" classifyCode=\"e\"/></groups>");
  EXPECT_EQ(Run({"groups"}), kCliOk) << err;
  EXPECT_EQ(out, "g2\tE\te\n");
  EXPECT_EQ(Run({"channels"}), kCliOk) << err;
  EXPECT_EQ(out, "");

  // The default config.ini (beside the program) missing fails as a missing
  // --config does.
  std::ostringstream o, e;
  EXPECT_EQ(RunCli({u"groups"}, o, e), kCliBadUse);
  EXPECT_EQ(e.str().rfind("kavrel-cli: cannot read the settings file ", 0), 0u) << e.str();
}

// A command that succeeded but whose sign-out failed ends with its own
// status, 3: its rows stand, the reason is on stderr.
TEST_F(CliRunTest, FailedSignOutAfterSuccessHasItsOwnStatus) {
  FakeHttp http;
  OneServer(http);
  http.Answer(u"http://one.test/pcUserLogin.action", "<r><status>1</status></r>");
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered);
    http.Forget(u"http://one.test/pcUserLogout.action");
    if (answered)
      http.Answer(u"http://one.test/pcUserLogout.action", "<r><status>-1</status></r>");
    else
      http.Fail(u"http://one.test/pcUserLogout.action");
    EXPECT_EQ(Run({"login", "store", "u", "p"}), kCliSignOutFailed);
    EXPECT_EQ(out, "1\tLOGIN_OK\n");
    EXPECT_EQ(
        err.rfind("kavrel-cli: the command succeeded, but signing out failed, the account may "
                  "still be signed in: ",
                  0),
        0u)
        << err;
  }
  // A command that failed keeps its failure; the sign-out is told besides.
  http.Answer(u"http://one.test/pcFeeAuth.action", "<r><status>2</status></r>");
  EXPECT_EQ(Run({"play", "1011", "--user", "u", "--password", "p"}), kCliFailed);
  EXPECT_NE(err.find("signing out failed"), std::string::npos) << err;
}

}  // namespace
}  // namespace kavrel
