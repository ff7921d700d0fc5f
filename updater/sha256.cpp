/*
 * Hexadecimal helpers for digests: lower-case formatting of raw digest bytes, plus a check and a
 * case-blind comparison of 64-digit hex text.
 */
#include "updater/sha256.h"

#include "common/platform/ascii.h"
#include "common/text/hex_text.h"

namespace kavrel {

std::string HexOfBytes(const unsigned char* bytes, std::size_t size) {
  return BytesToHex(std::string_view(reinterpret_cast<const char*>(bytes), size), HexCase::kLower);
}

bool IsSha256Hex(TextView text) {
  if (text.size() != kSha256HexLength) return false;
  for (char16_t c : text)
    if (HexDigitValue(c) < 0) return false;
  return true;
}

bool SameSha256Hex(TextView a, std::string_view b) {
  if (a.size() != b.size() || !IsSha256Hex(a)) return false;
  // Each byte of b is widened through unsigned char, so a byte above 0x7F is not sign-extended.
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace kavrel
