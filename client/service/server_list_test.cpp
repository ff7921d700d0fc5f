/*
 * Checks ParseServerList case by case against separator-ended values, PlayerAuthEntry's
 * all-or-none rule over three entries, and ReadServerList reading back an enciphered value written
 * through the test settings file.
 */
#include "client/service/server_list.h"

#include <gtest/gtest.h>

#include "client/service/testing/service_test.h"

namespace kavrel {
namespace {

TEST(ServerListTest, ParsesUpToThreeSeparatorEndedEntries) {
  struct Case {
    const char16_t* value;
    std::vector<Text> servers;
  } cases[] = {
      {u"A<EOF>B<EOF>C<EOF>", {u"A", u"B", u"C"}},
      {u"A<EOF>B", {u"A"}},
      {u"A<EOF><EOF>C<EOF>", {u"A"}},
      {u"A<EOF>B<EOF>C<EOF>D<EOF>", {u"A", u"B", u"C"}},
      {u"http://x:8080<EOF>", {u"http://x:8080"}},
      {u"", {}},
      {u"A", {}},
      {u"<EOF>A<EOF>", {}},
  };
  // Each failure is labelled with its input in UTF-8, so the case that broke can be seen.
  for (const Case& c : cases) EXPECT_EQ(ParseServerList(c.value), c.servers) << TextToUtf8(c.value);
}

TEST(ServerListTest, PlayerAuthEntryNeedsThreeSeparators) {
  const Text full = u"P0<EOF><EOF>P2<EOF>";
  EXPECT_EQ(PlayerAuthEntry(full, 0), u"P0");
  // An empty middle entry still counts as one of the three, so index 2 stays reachable.
  EXPECT_EQ(PlayerAuthEntry(full, 1), u"");
  EXPECT_EQ(PlayerAuthEntry(full, 2), u"P2");
  EXPECT_EQ(PlayerAuthEntry(full, 3), u"");
  // Only two separators: the unended P2 is dropped, and so every index answers empty.
  EXPECT_EQ(PlayerAuthEntry(u"P0<EOF>P1<EOF>P2", 0), u"");
}

class ReadServerListTest : public ServiceTest {};

TEST_F(ReadServerListTest, ReadsTheEncipheredSetting) {
  // The write must succeed before the read-back can mean anything.
  ASSERT_NE(
      settings().WriteValue(u"ServerUrl", u"http://a<EOF>http://b<EOF>", ValueCoding::Enciphered),
      0);
  EXPECT_EQ(ReadServerList(settings()), (std::vector<Text>{u"http://a", u"http://b"}));
}

}  // namespace
}  // namespace kavrel
