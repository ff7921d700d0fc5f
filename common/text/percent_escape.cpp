/*
 * Percent-escapes bytes with upper-case digits from AppendHexByte. It keeps ASCII letters, digits
 * and a caller-chosen punctuation set, and decodes whole escapes back.
 */
#include "common/text/percent_escape.h"

#include "common/platform/ascii.h"
#include "common/text/hex_text.h"

namespace kavrel {

void AppendPercentEscape(std::string& out, unsigned char byte) {
  out += '%';
  AppendHexByte(out, byte, HexCase::kUpper);
}

std::string PercentEscape(std::string_view bytes, std::string_view keptPunctuation) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || keptPunctuation.find(ch) != std::string_view::npos)
      out += ch;
    else
      AppendPercentEscape(out, c);
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // i + 2 < size requires both digits to be present. An incomplete or non-hex escape falls
    // through and copies the % literally, so "%G1" stays as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigitValue(text[i + 1]);
      const int low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Skipping both digits stops a decoded byte from starting a new escape, so "%2541" gives
        // "%41", not "A".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace kavrel
