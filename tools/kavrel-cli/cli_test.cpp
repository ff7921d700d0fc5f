#include "tools/kavrel-cli/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "client/foundation/settings_file.h"
#include "common/platform/fake_http.h"
#include "common/platform/files.h"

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
      {"--config", "c.ini"},                       // options but no command
      {"frobnicate"},
      {"handshake", "extra"},
      {"groups", "g1"},
      {"channels", "g1", "g2"},
      {"login", "store", "user"},
      {"login", "store", "user", "pw", "more"},
      {"login", "admin", "user", "pw"},            // not a login kind
      {"login", "Store", "user", "pw"},            // kinds are exact
      {"handshake", "--config"},                   // no value
      {"handshake", "--config", ""},
      {"handshake", "--config", "a.ini", "--config", "b.ini"},
      {"handshake", "--colour", "red"},
      {"handshake", "--current", "1.5.0.6"},       // an option of another command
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
      {"userchannels"},                            // required options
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
       "channels", {"g1"}, {{"--config", "c.ini"}, {"--lang", "l.xml"}}},
      {{"login", "store", "뷰어", "--ansi-code-page", "949", "pw"},
       "login", {"store", "뷰어", "pw"}, {{"--ansi-code-page", "949"}}},
      // A password that looks like an option, after "--".
      {{"login", "app", "user", "--", "--secret"}, "login", {"app", "user", "--secret"}, {}},
      // A value is taken as it is, even when it starts with dashes.
      {{"upgrade", "--current", "--1"}, "upgrade", {}, {{"--current", "--1"}}},
      {{"login", "authorized", "u", "-p"}, "login", {"authorized", "u", "-p"}, {}},
      {{"guide", "day", "2", "101"}, "guide", {"day", "2", "101"}, {}},
      {{"play", "1011", "--pulses", "3", "--user", "u", "--password", "p", "--pulse-interval", "0"},
       "play", {"1011"},
       {{"--pulses", "3"}, {"--user", "u"}, {"--password", "p"}, {"--pulse-interval", "0"}}},
      {{"userchannels", "--ascending", "--user", "u", "--password", "p", "--type", "paid", "--keyword", "뉴스"},
       "userchannels", {},
       {{"--ascending", ""}, {"--user", "u"}, {"--password", "p"}, {"--type", "paid"}, {"--keyword", "뉴스"}}},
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
    folder = Utf8ToText(::testing::TempDir() + "kavrel_cli_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    CreateFolder(folder);
    CreateFolder(folder + u"/languages");
    config = folder + u"/config.ini";
    DeleteFileAt(config);
    WriteFileBytes(config, "");
  }
  void TearDown() override {
    DeleteFileAt(config);
    DeleteFileAt(folder + u"/languages/language.xml");
    DeleteFileAt(folder + u"/other.xml");
  }

  void WriteServers(const Text& value) {
    SettingsFile settings(config);
    ASSERT_TRUE(settings.WriteValue(u"ServerUrl", value, false));
  }
  static void WriteLanguage(const Text& path, const std::string& networkError) {
    ASSERT_TRUE(WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?><LANGUAGE><LOGIN_NETWORK_ERROR>" +
                                         networkError + "</LOGIN_NETWORK_ERROR></LANGUAGE>"));
  }

  int Run(std::vector<std::string> args) {
    out.clear();
    err.clear();
    std::vector<Text> texts = Args(args);
    texts.push_back(u"--config");
    texts.push_back(config);
    return RunTool(texts, out, err);
  }

  Text folder, config;
  std::string out, err;
};

TEST_F(CliRunTest, BadUsePrintsTheReasonAndTheUsage) {
  EXPECT_EQ(Run({"login", "admin", "u", "p"}), kCliBadUse);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err.rfind("kavrel-cli: the login kind is store, app or authorized, not admin\nusage: ", 0), 0u)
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
  EXPECT_EQ(Run({"handshake", "--lang", TextToUtf8(folder) + "/languages/language.xml"}), kCliFailed);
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
  const int status =
      RunTool({u"handshake", u"--config", u"config.ini", u"--lang", u"languages/language.xml"}, out, err);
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
  http.Answer(u"http://one.test/pcTv.action", "<groups/>");
  http.Fail(u"http://one.test/pcTvNotice.action");
  http.Fail(u"http://one.test/pcUpgrade.action");
  WriteLanguage(folder + u"/languages/language.xml", "No network");
  const std::string lang = TextToUtf8(folder) + "/languages/language.xml";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"guide", "now", "--lang", lang},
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

}  // namespace
}  // namespace kavrel
