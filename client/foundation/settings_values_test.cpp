/*
 * Checks the split against a table of values, each with its expected parts for both unended modes,
 * then checks that a join ends every part with the separator and that splitting the joined text in
 * either mode restores the list.
 */
#include "client/foundation/settings_values.h"

#include <gtest/gtest.h>

#include "common/platform/testing/readable_text.h"

namespace kavrel {
namespace {

TEST(SettingsValuesTest, SplitsAtEachSeparator) {
  using Parts = std::vector<std::string>;
  const struct {
    const char16_t* value;
    Parts dropped;  // UnendedPart::kDropped
    Parts kept;     // UnendedPart::kKept
  } cases[] = {
      {u"", {}, {}},
      {u"a<EOF>b<EOF>", {"a", "b"}, {"a", "b"}},
      {u"a<EOF>b", {"a"}, {"a", "b"}},  // final separator missing
      {u"address", {}, {"address"}},
      {u"<EOF>", {""}, {""}},
      {u"<EOF><EOF>", {"", ""}, {"", ""}},
      {u"a<EOF><EOF>c<EOF>", {"a", "", "c"}, {"a", "", "c"}},
      {u"<EOF>page", {""}, {"", "page"}},
      {u"a<EOF", {}, {"a<EOF"}},  // a separator cut short is text
      {u"a<EOF><EOF>>", {"a", ""}, {"a", "", ">"}},
  };
  // Each value is split both ways; the expectations differ only where text follows the last
  // separator, as "a<EOF>b" giving {"a"} dropped and {"a", "b"} kept.
  for (const auto& c : cases) {
    EXPECT_EQ(U8(SplitSettingsValue(c.value, UnendedPart::kDropped)), c.dropped) << U8(c.value);
    EXPECT_EQ(U8(SplitSettingsValue(c.value, UnendedPart::kKept)), c.kept) << U8(c.value);
  }
}

TEST(SettingsValuesTest, JoinEndsEveryPartAndSplitsBack) {
  const struct {
    std::vector<Text> parts;
    const char16_t* value;
  } cases[] = {
      {{}, u""},
      {{u""}, u"<EOF>"},
      {{u"", u""}, u"<EOF><EOF>"},
      {{u"http://a/", u"", u"\uC11C\uBC84"}, u"http://a/<EOF><EOF>\uC11C\uBC84<EOF>"},
  };
  // A joined value always ends in a separator, so both modes must return the same parts; the empty
  // list joins to the empty text, which splits to no parts.
  for (const auto& c : cases) {
    EXPECT_EQ(U8(JoinSettingsValue(c.parts)), U8(c.value));
    for (const UnendedPart unended : {UnendedPart::kDropped, UnendedPart::kKept})
      EXPECT_EQ(U8(SplitSettingsValue(c.value, unended)), U8(c.parts)) << U8(c.value);
  }
}

}  // namespace
}  // namespace kavrel
