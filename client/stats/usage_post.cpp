/*
 * Builds the body of a statistics post and reads it back. The sender picks the oldest records that
 * fit a byte budget, joins them and puts their UTF-8 into Base64 before the form escaping. The
 * reader finds the mes field, percent-decodes it, turns "-" back into "+", checks the Base64 and
 * then the UTF-8, and splits on "^^". Each side spells out its own alphabet and separator, so a
 * change must be made on both sides.
 */
#include "client/stats/usage_post.h"

#include <algorithm>

#include "common/text/percent_escape.h"

namespace kavrel {

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Stops at count or at the vector's end, whichever comes first, so a count past the size joins
// every record; no separator comes before the first record.
Text JoinRecords(const std::vector<Text>& records, std::size_t count) {
  Text joined;
  for (std::size_t i = 0; i < count && i < records.size(); ++i) {
    if (i > 0) joined += kRecordSeparator;
    joined += records[i];
  }
  return joined;
}

std::size_t CountRecordsThatFit(const std::vector<Text>& records, std::size_t maxBytes) {
  const std::size_t separatorBytes = TextToUtf8(kRecordSeparator).size();
  std::size_t total = 0;
  std::size_t count = 0;
  for (const Text& record : records) {
    // The separator is counted for every record but the first, so the sum is the joined form's
    // byte size. With "aaaa", "bbbbbb", "c" and a limit of 11: 4 fits, then 6 + 2 brings the total
    // to 12, which is past 11, so the count is 1.
    const std::size_t bytes = TextToUtf8(record).size() + (count > 0 ? separatorBytes : 0);
    if (total + bytes > maxBytes) break;
    total += bytes;
    ++count;
  }
  // A first record that is over the limit on its own still goes, so erasing the counted records
  // always shrinks a non-empty queue.
  if (count == 0 && !records.empty()) count = 1;
  return count;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Alphabet[v >> 18 & 63];
    out += kBase64Alphabet[v >> 12 & 63];
    out += kBase64Alphabet[v >> 6 & 63];
    out += kBase64Alphabet[v & 63];
  }
  // One or two bytes left over sit high with zero bits below them; "=" fills each place that
  // carries no byte, so "f" gives "Zg==" and "fo" gives "Zm8=".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64Alphabet[v >> 18 & 63];
    out += kBase64Alphabet[v >> 12 & 63];
    out += rest == 2 ? kBase64Alphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string EncodePostBody(const Text& payload) {
  std::string base64 = Base64Encode(TextToUtf8(payload));
  std::replace(base64.begin(), base64.end(), '+', '-');
  return "mes=" + PercentEscape(base64, kServiceUnescaped);
}

// --- decoding, as the statistics server does ---

namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra;
    unsigned min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;  // sequence cut off at the end
    // The lead byte keeps only its payload bits: 0x1F, 0x0F or 0x07 for sequences of two, three or
    // four bytes.
    unsigned cp = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::string Base64Decode(std::string_view text, bool* ok) {
  std::string clean;
  for (char c : text)
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') clean += c;
  *ok = false;
  if (clean.size() % 4 != 0) return {};
  std::string out;
  for (size_t i = 0; i < clean.size(); i += 4) {
    bool last = i + 4 == clean.size();
    int pad = 0;
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = clean[i + k];
      int d;
      // Padding is taken only in the third and fourth places of the final group; it counts as zero
      // bits and drops one output byte per "=".
      if (c == '=' && last && k >= 2) {
        ++pad;
        d = 0;
      } else {
        if (pad) return {};  // data after padding
        d = Base64Value(c);
        if (d < 0) return {};
      }
      v = (v << 6) | static_cast<unsigned>(d);
    }
    out += static_cast<char>((v >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  *ok = true;
  return out;
}

std::optional<std::vector<std::string>> DecodePostBody(std::string_view body, std::string* error) {
  std::optional<std::string_view> field;
  for (size_t start = 0; start <= body.size();) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view pair = body.substr(start, end - start);
    // The first pair that starts with "mes=" wins; pairs with any other start are passed over.
    if (pair.substr(0, 4) == "mes=") {
      field = pair.substr(4);
      break;
    }
    start = end + 1;
  }
  if (!field) {
    *error = "no mes field";
    return std::nullopt;
  }
  std::string base64 = PercentDecode(*field);
  for (char& c : base64)
    if (c == '-') c = '+';
  bool ok = false;
  std::string utf8 = Base64Decode(base64, &ok);
  if (!ok) {
    *error = "the message is not Base64";
    return std::nullopt;
  }
  if (!IsUtf8(utf8)) {
    *error = "the message is not UTF-8";
    return std::nullopt;
  }
  std::vector<std::string> records;
  // An empty message gives no records, rather than the one empty record that the split below would
  // make.
  if (utf8.empty()) return records;
  for (size_t start = 0;;) {
    size_t sep = utf8.find("^^", start);
    records.push_back(
        utf8.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos) break;
    start = sep + 2;
  }
  return records;
}

}  // namespace kavrel
