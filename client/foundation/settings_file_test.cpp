#include "client/foundation/settings_file.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  ScopedTempFolder folder{"kavrel_settings"};
  Text path = folder.File("config.ini");
};

TEST_F(SettingsFileTest, MissingFileOrKeyReadsEmptyInBothForms) {
  SettingsFile settings(path);
  EXPECT_EQ(settings.ReadValue(u"ServerUrl", ValueCoding::Enciphered), u"");
  EXPECT_EQ(settings.ReadValue(u"ServerUrl", ValueCoding::Plain), u"");
  ASSERT_NE(settings.WriteValue(u"HomePage", u"http://home.test/", ValueCoding::Plain), 0);
  EXPECT_EQ(settings.ReadValue(u"ServerUrl", ValueCoding::Enciphered), u"");
  EXPECT_EQ(settings.ReadValue(u"ServerUrl", ValueCoding::Plain), u"");
}

// A value reads back in the coding it was written in, and the file holds it
// as written (Plain) or as its cipher text (Enciphered), so a call that
// swapped the codings of a write or of a read shows here.
TEST_F(SettingsFileTest, ReadAfterWriteInEachCoding) {
  struct Case {
    ValueCoding coding;
    const char16_t* value;
  } const cases[] = {
      {ValueCoding::Plain, u"http://home.test/"},
      {ValueCoding::Plain, u""},
      // Looks like a cipher text, but was written plain: read as it stands.
      {ValueCoding::Plain, u"00112233445566778899AABBCCDDEEFF"},
      {ValueCoding::Enciphered, u"viewer<EOF>secret<EOF>"},
      {ValueCoding::Enciphered, u"x"},
  };
  SettingsFile settings(path);
  for (const Case& c : cases) {
    const bool plain = c.coding == ValueCoding::Plain;
    SCOPED_TRACE(TextToUtf8(c.value) + (plain ? " plain" : " enciphered"));
    ASSERT_NE(settings.WriteValue(u"Key", c.value, c.coding), 0);
    EXPECT_EQ(settings.ReadValue(u"Key", c.coding), c.value);
    const Text stored = GetProfileText(path, u"KAVREL", u"Key", u"absent");
    if (plain) {
      EXPECT_EQ(stored, c.value);
    } else {
      EXPECT_NE(stored, c.value);
      EXPECT_EQ(stored, settings.Encipher(c.value));
    }
  }
}

TEST_F(SettingsFileTest, EncipheredAndPlainValues) {
  SettingsFile settings(path);
  ASSERT_NE(settings.WriteValue(u"UserInfo", u"viewer<EOF>secret<EOF>", ValueCoding::Enciphered),
            0);
  EXPECT_EQ(settings.ReadValue(u"UserInfo", ValueCoding::Enciphered), u"viewer<EOF>secret<EOF>");
  const Text stored = settings.ReadValue(u"UserInfo", ValueCoding::Plain);
  EXPECT_EQ(stored, settings.Encipher(u"viewer<EOF>secret<EOF>"));
  EXPECT_EQ(GetProfileText(path, u"KAVREL", u"UserInfo", u""), stored);

  ASSERT_NE(settings.WriteValue(u"HomePage", u"http://home.test/", ValueCoding::Plain), 0);
  EXPECT_EQ(settings.ReadValue(u"HomePage", ValueCoding::Plain), u"http://home.test/");
  EXPECT_EQ(settings.ReadValue(u"HomePage", ValueCoding::Enciphered), u"");  // not a cipher text
}

TEST_F(SettingsFileTest, EmptyValueEncipheredWritesNothingPlainClears) {
  SettingsFile settings(path);
  ASSERT_NE(settings.WriteValue(u"logincode", u"uuid-1", ValueCoding::Enciphered), 0);
  EXPECT_EQ(settings.WriteValue(u"logincode", u"", ValueCoding::Enciphered), 0);
  EXPECT_EQ(settings.ReadValue(u"logincode", ValueCoding::Enciphered), u"uuid-1");
  ASSERT_NE(settings.WriteValue(u"logincode", u"", ValueCoding::Plain), 0);
  EXPECT_EQ(GetProfileText(path, u"KAVREL", u"logincode", u"absent"), u"");
  EXPECT_EQ(settings.ReadValue(u"logincode", ValueCoding::Enciphered), u"");
}

TEST_F(SettingsFileTest, ValueLimits) {
  SettingsFile settings(path);
  const Text longest(496, u'v');
  ASSERT_NE(settings.WriteValue(u"AdTime", longest, ValueCoding::Enciphered), 0);
  EXPECT_EQ(settings.ReadValue(u"AdTime", ValueCoding::Enciphered), longest);
  // One block more would not read back: the stored value stays.
  EXPECT_EQ(settings.WriteValue(u"AdTime", Text(497, u'w'), ValueCoding::Enciphered), 0);
  EXPECT_EQ(settings.ReadValue(u"AdTime", ValueCoding::Enciphered), longest);
  ASSERT_NE(settings.WriteValue(u"ClientPage", Text(1500, u'p'), ValueCoding::Plain), 0);
  EXPECT_EQ(settings.ReadValue(u"ClientPage", ValueCoding::Plain), Text(1023, u'p'));
}

TEST_F(SettingsFileTest, RefusedWriteAnswersZero) {
  SettingsFile settings(path + u".missing/config.ini");
  EXPECT_EQ(settings.WriteValue(u"HomePage", u"x", ValueCoding::Plain), 0);
  EXPECT_EQ(settings.WriteValue(u"UserInfo", u"x", ValueCoding::Enciphered), 0);
}

// Workers and the main thread write different keys at once; the lock keeps
// every write (a lost update would drop a key).
TEST_F(SettingsFileTest, ConcurrentWritersLoseNothing) {
  SettingsFile settings(path);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&settings, t] {
      for (int i = 0; i < 10; ++i) {
        const Text key = AsciiToText("k" + std::to_string(t) + "_" + std::to_string(i));
        settings.WriteValue(key, key, ValueCoding::Enciphered);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 10; ++i) {
      const Text key = AsciiToText("k" + std::to_string(t) + "_" + std::to_string(i));
      EXPECT_EQ(settings.ReadValue(key, ValueCoding::Enciphered), key);
    }
}

}  // namespace
}  // namespace kavrel
