// ASCII character rules of protocol text: digits, hexadecimal digits and
// letter case. Names, schemes, headers, versions and digests fold only A-Z;
// every other code unit stands for itself.
//
// Header only and constexpr, so every layer and the compiler itself (key
// digits checked at build time) use the same rules. Any thread; no state.
#pragma once

#include <cstddef>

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

// Equal but for the letter case of A-Z.
constexpr bool EqualsIgnoringAsciiCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace kavrel
