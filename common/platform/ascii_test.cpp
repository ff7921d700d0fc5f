#include "common/platform/ascii.h"

#include <gtest/gtest.h>

#include <limits>

namespace kavrel {
namespace {

TEST(AsciiTest, HexDigitValues) {
  const struct {
    char16_t c;
    int value;
  } cases[] = {
      {u'0', 0},    {u'9', 9},   {u'a', 10}, {u'f', 15},   {u'A', 10}, {u'F', 15},
      {u'/', -1},   {u':', -1},  {u'@', -1}, {u'G', -1},   {u'`', -1}, {u'g', -1},
      {u' ', -1},   {u'\0', -1}, {u'x', -1}, {0xFF10, -1},  // a full-width zero is no digit
      {0x0130, -1},  // nor is a letter whose low byte would be '0'
  };
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << int(c.c);
  // A plain char is its byte: 0xC1 is no 'A' however char is signed.
  EXPECT_EQ(HexDigitValue('b'), 11);
  EXPECT_EQ(HexDigitValue(static_cast<char>(0xC1)), -1);
  EXPECT_EQ(HexDigitValue(static_cast<char>(0xB0)), -1);
}

TEST(AsciiTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(LowerAscii(u"HTTP://Host.TEST/@[Z]`{a}"), u"http://host.test/@[z]`{a}");
  EXPECT_EQ(LowerAscii(u"\u00C4\u0130K"), u"\u00C4\u0130k");  // Ä and İ stay
  // Bytes alike: a byte past 0x7F stays whatever the locale.
  EXPECT_EQ(LowerAscii("Range: BYTES=@[Z]\xC4\xE4"), "range: bytes=@[z]\xC4\xE4");
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool equal;
  } cases[] = {
      {u"", u"", true},
      {u"Content-Type", u"content-type", true},
      {u"SYSTEMDIR", u"SystemDir", true},
      {u"abc", u"abcd", false},
      {u"@", u"`", false},  // one below 'A' and one below 'a'
      {u"[", u"{", false},  // one past 'Z' and one past 'z'
      {u"\u00C4", u"\u00E4", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal)
        << TextToUtf8(c.a) << " / " << TextToUtf8(c.b);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal)
        << TextToUtf8(c.b) << " / " << TextToUtf8(c.a);
  }
}

TEST(AsciiTest, ReadsLeadingDecimalDigitsSaturating) {
  constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char16_t* text;
    std::size_t digits;
    std::uint64_t value;
  } cases[] = {
      {u"", 0, 0},
      {u"x1", 0, 0},
      {u" 1", 0, 0},
      {u"+1", 0, 0},
      {u"12ab3", 2, 12},
      {u"42949672961", 11, 42949672961u},
      {u"18446744073709551615", 20, kSaturated},
      {u"18446744073709551616", 20, kSaturated},
      {u"18446744073709551620\r\n", 20, kSaturated},
      {u"000000000000000000000000012", 27, 12},
  };
  for (const auto& c : cases) {
    std::uint64_t value = 99;
    EXPECT_EQ(ReadDecimalDigits(c.text, value), c.digits) << TextToUtf8(c.text);
    EXPECT_EQ(value, c.value) << TextToUtf8(c.text);
  }
}

}  // namespace
}  // namespace kavrel
