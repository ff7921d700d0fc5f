#include "updater/sha256.h"

namespace kavrel {
namespace {

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

std::string HexOfBytes(const unsigned char* bytes, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

bool IsSha256Hex(TextView text) {
  if (text.size() != kSha256HexLength) return false;
  for (char16_t c : text)
    if (!IsHexDigit(c)) return false;
  return true;
}

bool SameSha256Hex(TextView a, std::string_view b) {
  if (a.size() != b.size() || !IsSha256Hex(a)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace kavrel
