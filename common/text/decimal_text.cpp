/*
 * Parses a signed decimal from UTF-16 text. It skips leading ASCII blanks and takes at most one
 * sign, then hands the rest to ReadDecimalDigits for the magnitude. It then clamps the result to
 * the signed range, and the 32-bit reader narrows the 64-bit result by clamping again.
 */
#include "common/text/decimal_text.h"

#include <algorithm>
#include <limits>

namespace kavrel {
namespace {

bool IsLeadingBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

std::int64_t ReadDecimalInt64(TextView text) {
  std::size_t at = 0;
  while (at < text.size() && IsLeadingBlank(text[at])) ++at;
  bool negative = false;
  // Blanks are skipped only before the sign, so "- 5" reaches the digit reader with a blank first
  // and yields 0.
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  std::uint64_t magnitude = 0;
  ReadDecimalDigits(text.substr(at), magnitude);
  // The negative range reaches one further than the positive one.
  constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
  if (!negative) return static_cast<std::int64_t>(std::min(magnitude, kLargest));
  // With a minus, a magnitude of exactly 9223372036854775808 or more gives the minimum here,
  // because negating it as int64 cannot be done.
  if (magnitude > kLargest) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

std::int32_t ReadDecimalInt32(TextView text) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(ReadDecimalInt64(text), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace kavrel
