/*
 * Checks PercentEscape with empty, service and wider kept sets, including bytes 0 and above 127.
 * It checks PercentDecode on whole, partial and non-hex escapes, and ends with a round trip.
 */
#include "common/text/percent_escape.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(PercentEscapeTest, EscapesAllButLettersDigitsAndTheKeptPunctuation) {
  const struct {
    std::string bytes;
    std::string_view kept;
    std::string escaped;
  } cases[] = {
      {"azAZ09", "", "azAZ09"},
      {"a/b.c-d_e", kServiceUnescaped, "a/b.c%2Dd%5Fe"},
      {"a/b.c-d_e", "._-/", "a/b.c-d_e"},
      {"x y+z=%", kServiceUnescaped, "x%20y%2Bz%3D%25"},
      {std::string("\x00\x7F\x80\xFF", 4), "", "%00%7F%80%FF"},
      {"\xEC\x84\x9C", "", "%EC%84%9C"},  // UTF-8 bytes each escaped, upper-case digits
  };
  for (const auto& c : cases) EXPECT_EQ(PercentEscape(c.bytes, c.kept), c.escaped) << c.bytes;
}

TEST(PercentEscapeTest, DecodesOnlyWholeEscapes) {
  const struct {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"a%2Db%2fc+d", "a-b/c+d"},  // either case; "+" is no blank
      {"%41%42", "AB"},           {"100%", "100%"}, {"%4", "%4"},
      {"%G1%4", "%G1%4"},         {"%%41", "%A"},   {"my%20file.exe", "my file.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentDecode(c.text), c.decoded) << c.text;
  // Escaping everything and then decoding must return NUL, % and 0xFF unchanged, so the strings
  // are built with explicit lengths to keep the embedded NUL.
  EXPECT_EQ(PercentDecode(PercentEscape(std::string("\x00\x25\xFF", 3), "")),
            std::string("\x00\x25\xFF", 3));
}

}  // namespace
}  // namespace kavrel
