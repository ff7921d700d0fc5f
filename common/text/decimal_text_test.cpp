#include "common/text/decimal_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace kavrel {
namespace {

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

// Each text read at both widths: the service's answers at 32 bits, remaining
// times, server time, catalogue and update-list numbers at 64.
TEST(DecimalTextTest, ReadsSignedNumbersLeniently) {
  const struct {
    const char16_t* text;
    std::int64_t as64;
    std::int32_t as32;
  } cases[] = {
      {u"", 0, 0},
      {u"abc", 0, 0},
      {u"-", 0, 0},
      {u"1", 1, 1},
      {u"  -5", -5, -5},
      {u"+7x", 7, 7},
      {u"-12x3", -12, -12},
      {u"\t\n42 3", 42, 42},
      {u"\v\f\r 259200000", 259200000, 259200000},
      {u"\u00A07", 0, 0},  // only ASCII white space leads
      {u"- 5", 0, 0},      // nor may it follow the sign
      {u"2147483647", 2147483647, kMax32},
      {u"2147483648", 2147483648, kMax32},
      {u"-2147483648", -2147483648LL, kMin32},
      {u"5000000000", 5000000000, kMax32},
      {u"20261211153000", 20261211153000, kMax32},
      {u"9223372036854775807", kMax64, kMax32},
      {u"9223372036854775808", kMax64, kMax32},
      {u"-9223372036854775808", kMin64, kMin32},
      {u"-9223372036854775809", kMin64, kMin32},
      {u"99999999999999999999", kMax64, kMax32},
      {u"-99999999999999999999", kMin64, kMin32},
      // Past 64 bits unsigned: a reader that wraps would see 4 here.
      {u"18446744073709551620", kMax64, kMax32},
      {u"-18446744073709551620", kMin64, kMin32},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDecimalInt64(c.text), c.as64) << TextToUtf8(c.text);
    EXPECT_EQ(ReadDecimalInt32(c.text), c.as32) << TextToUtf8(c.text);
  }
}

}  // namespace
}  // namespace kavrel
