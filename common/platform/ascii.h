// ASCII character rules of protocol text: digits, hexadecimal digits and
// letter case. Names, schemes, headers, versions and digests fold only A-Z;
// every other code unit stands for itself.
//
// Header only and constexpr, so every layer and the compiler itself (key
// digits checked at build time) use the same rules. Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/platform/text.h"

namespace kavrel {

constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other
// character. A plain char is taken as its byte, so bytes past 0x7F give -1.
constexpr int HexDigitValue(char16_t c) {
  return IsAsciiDigit(c)          ? c - u'0'
         : c >= u'a' && c <= u'f' ? c - u'a' + 10
         : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                  : -1;
}
constexpr int HexDigitValue(char c) {
  return HexDigitValue(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

constexpr char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

inline Text LowerAscii(TextView text) {
  Text lower(text);
  for (char16_t& c : lower) c = AsciiLower(c);
  return lower;
}
inline std::string LowerAscii(std::string_view bytes) {
  std::string lower(bytes);
  for (char& c : lower) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
  return lower;
}

// Equal but for the letter case of A-Z.
constexpr bool EqualsIgnoringAsciiCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The decimal digits at the start of `text` (no blanks, no sign) as `value`,
// which stays at the largest 64-bit value once it would pass it. Answers how
// many digits were read; with none, `value` is 0. (The signed readers are in
// common/text/decimal_text.h.)
constexpr std::size_t ReadDecimalDigits(TextView text, std::uint64_t& value) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  value = 0;
  std::size_t count = 0;
  for (; count < text.size() && IsAsciiDigit(text[count]); ++count) {
    const unsigned digit = text[count] - u'0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return count;
}

}  // namespace kavrel
