/*
 * Converts between bytes and two-digit hexadecimal text; BytesToHex appends through AppendHexByte,
 * and HexToBytes reads digit pairs until one fails.
 */
#include "common/text/hex_text.h"

#include "common/platform/ascii.h"

namespace kavrel {

void AppendHexByte(std::string& out, unsigned char byte, HexCase letters) {
  const char* digits = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

std::string BytesToHex(std::string_view bytes, HexCase letters) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) AppendHexByte(hex, static_cast<unsigned char>(c), letters);
  return hex;
}

bool HexToBytes(std::string_view digits, std::string& bytes) {
  bytes.clear();
  bytes.reserve(digits.size() / 2);
  std::size_t i = 0;
  // Stopping while i + 1 < size drops an odd last digit. That leaves i short of the size, so the
  // call returns false, as for "414".
  for (; i + 1 < digits.size(); i += 2) {
    const int high = HexDigitValue(digits[i]), low = HexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) break;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return i == digits.size();
}

}  // namespace kavrel
