#include "common/text/hex_text.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(HexTextTest, WritesTwoDigitsPerByte) {
  const std::string bytes("\x00\x01\x7F\x80\xAB\xFF", 6);
  EXPECT_EQ(BytesToHex(bytes, HexCase::kUpper), "00017F80ABFF");
  EXPECT_EQ(BytesToHex(bytes, HexCase::kLower), "00017f80abff");
  EXPECT_EQ(BytesToHex("", HexCase::kUpper), "");
  std::string out = "\\x";
  AppendHexByte(out, 0x0C, HexCase::kLower);
  EXPECT_EQ(out, "\\x0c");
}

TEST(HexTextTest, ReadsLeadingPairsOfDigits) {
  const struct {
    const char* digits;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"", "", true},          {"00017f80ABff", std::string("\x00\x01\x7F\x80\xAB\xFF", 6), true},
      {"4142G3", "AB", false},  // stops at the first pair that is not two digits
      {"41 42", "A", false},   {"414", "A", false},  // an odd digit at the end is left over
      {"x41", "", false},
  };
  for (const auto& c : cases) {
    std::string bytes = "stale";
    EXPECT_EQ(HexToBytes(c.digits, bytes), c.whole) << c.digits;
    EXPECT_EQ(bytes, c.bytes) << c.digits;
  }
}

}  // namespace
}  // namespace kavrel
