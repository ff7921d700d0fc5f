/*
 * Tests the config tool through RunConfigTool. Most tests use a fixture that puts --file and a
 * settings file in a temporary folder in front of every call. The tests cover init writing all
 * keys, read back through the tool, through the client's SettingsFile and as raw profile text.
 * They also cover set and get with and without --plain, and the encipher and decipher round trip,
 * which uses no file. Bad usage must give kToolBadUse with a single error line and create no file.
 * Writing into a folder that does not exist must fail.
 */
#include "tools/kavrel-config/config_tool.h"

#include <gtest/gtest.h>

#include "client/foundation/settings_file.h"
#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

// Gives each test a fresh temporary folder and a Tool helper that runs the config tool against
// config.ini in it.
class ConfigToolTest : public ::testing::Test {
 protected:
  // Declared before path so the folder exists by the time path is built from it.
  ScopedTempFolder folder{"kavrel_config_tool"};

  // Runs the tool with `--file path` in front of the arguments (UTF-8).
  int Tool(std::vector<std::string> args) {
    // --file comes first because the tool recognises it only in that position.
    std::vector<Text> texts = {u"--file", path};
    for (const std::string& a : args) texts.push_back(Utf8ToText(a));
    // Both strings are cleared so each call's output is checked on its own.
    out.clear();
    err.clear();
    return RunConfigTool(texts, out, err);
  }

  // Only a path: the file itself exists only after a successful write.
  Text path = folder.File("config.ini");
  std::string out, err;
};

TEST_F(ConfigToolTest, InitWritesACompleteFile) {
  ASSERT_EQ(Tool({"init", "--server", "http://a.test", "--server", "http://b.test", "--player-auth",
                  "http://pa.test", "--stats", "http://bi.test", "--home", "http://home.test",
                  "--feedback", "help@tv.test", "--renew", "http://pay.test"}),
            kToolOk)
      << err;
  EXPECT_EQ(Tool({"get", "ServerUrl"}), kToolOk);
  // Two servers, each followed by the separator.
  EXPECT_EQ(out, "http://a.test<EOF>http://b.test<EOF>\n");
  Tool({"get", "UerSetMeal"});
  // A single --player-auth, padded to three entries.
  EXPECT_EQ(out, "http://pa.test<EOF><EOF><EOF>\n");
  Tool({"get", "BIServer"});
  EXPECT_EQ(out, "http://bi.test\n");

  // The client's own reader sees the same; page addresses are stored plain.
  SettingsFile settings(path);
  EXPECT_EQ(settings.ReadValue(u"ServerUrl", ValueCoding::Enciphered),
            u"http://a.test<EOF>http://b.test<EOF>");
  EXPECT_EQ(settings.ReadValue(u"HomePage", ValueCoding::Plain), u"http://home.test");
  EXPECT_EQ(settings.ReadValue(u"FeedbackMail", ValueCoding::Plain), u"help@tv.test");
  EXPECT_EQ(settings.ReadValue(u"PayForUrlAppStore", ValueCoding::Plain), u"http://pay.test");
  EXPECT_EQ(GetProfileText(path, u"KAVREL", u"StorePage", u"absent"), u"");  // written, empty
  // The raw profile text of ServerUrl is the enciphered form, not the readable value.
  EXPECT_NE(GetProfileText(path, u"KAVREL", u"ServerUrl", u""),
            u"http://a.test<EOF>http://b.test<EOF>");
}

TEST_F(ConfigToolTest, SetAndGetWithAndWithoutPlain) {
  ASSERT_EQ(Tool({"set", "UserInfo", "1<EOF>뷰어<EOF>"}), kToolOk) << err;
  Tool({"get", "UserInfo", "--plain"});
  const std::string stored = out;
  EXPECT_EQ(stored.size(), 49u);  // 13 bytes: two blocks, 48 digits, and the line end
  Tool({"get", "UserInfo"});
  // The ANSI code page of the test (1252) cannot hold Hangul: it became '?'.
  EXPECT_EQ(out,
            "1<EOF>?"
            "?<EOF>\n");
  ASSERT_EQ(Tool({"decipher", stored.substr(0, 48)}), kToolBadUse);  // no --file with decipher

  ASSERT_EQ(Tool({"set", "StoreUserCode", "--plain", "code 7"}), kToolOk);
  Tool({"get", "StoreUserCode", "--plain"});
  EXPECT_EQ(out, "code 7\n");
  Tool({"get", "StoreUserCode"});
  EXPECT_EQ(out, "\n");  // plain text does not decipher
  Tool({"get", "NoSuchKey"});
  // A key that is not in the file reads as an empty line.
  EXPECT_EQ(out, "\n");
}

TEST(ConfigToolCipherTest, EncipherAndDecipher) {
  std::string out, err;
  ASSERT_EQ(RunConfigTool({u"encipher", u"http://a.test<EOF>"}, out, err), kToolOk);
  // The hex text and one line end.
  ASSERT_EQ(out.size(), 16u * 4 + 1);
  const std::string hex = out.substr(0, out.size() - 1);
  out.clear();
  ASSERT_EQ(RunConfigTool({u"decipher", Utf8ToText(hex)}, out, err), kToolOk);
  EXPECT_EQ(out, "http://a.test<EOF>\n");
  out.clear();
  // ABCD does not decipher, so the call fails and nothing is printed on out.
  EXPECT_EQ(RunConfigTool({u"decipher", u"ABCD"}, out, err), kToolFailed);
  EXPECT_EQ(out, "");
}

TEST_F(ConfigToolTest, BadUseAnswersTwoWithOneLine) {
  // Each case is a different bad use: no command, an unknown command, wrong argument counts, an
  // empty enciphered value, and init without servers, with too many entries, a separator inside an
  // address, an empty address or an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"get"},
      {"get", "a", "b"},
      {"set", "Key"},
      {"set", "Key", ""},
      {"init"},
      {"init", "--server"},
      {"init", "--stats", "http://bi.test"},
      {"init", "--server", "a", "--server", "b", "--server", "c", "--server", "d"},
      {"init", "--server", "a", "--player-auth", "1", "--player-auth", "2", "--player-auth", "3",
       "--player-auth", "4"},
      {"init", "--server", "a<EOF>b"},
      {"init", "--server", ""},
      {"init", "--server", "a", "--colour", "red"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c) joined += a + " ";
    EXPECT_EQ(Tool(c), kToolBadUse) << joined;
    // err holds exactly one line: its only newline is its last character.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << joined << ": " << err;
  }
  // None of the bad uses created the settings file.
  EXPECT_FALSE(FileExists(path));
}

TEST_F(ConfigToolTest, UnwritableFileFails) {
  // The folder config.ini is meant to go in does not exist, so every write fails.
  path += u".missing/config.ini";
  EXPECT_EQ(Tool({"set", "HomePage", "x", "--plain"}), kToolFailed);
  EXPECT_EQ(Tool({"init", "--server", "http://a.test"}), kToolFailed);
  // A failure always leaves a message on err.
  EXPECT_NE(err, "");
}

}  // namespace
}  // namespace kavrel
