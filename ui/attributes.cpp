/*
 * Parses skin attribute text into integers, booleans, rectangles, sizes, colours, pictures,
 * integer lists and alignment flags. Each parser trims spaces, tabs, carriage returns and
 * newlines, then reads the whole text and writes its output only on success. ParseUiInt does the
 * number reading: rectangles, sizes and lists split on commas and pass each part to it, so the
 * same sign, space and magnitude rules apply everywhere.
 */
#include "ui/attributes.h"

#include <vector>

#include "common/platform/ascii.h"

namespace kavrel {
namespace {

// v is checked after every digit, so it never gets past 10 × 1000000 + 9 before being refused and
// fits in a long. "1000001" fails on its seventh digit; -1000000 is accepted.
constexpr long kMaxMagnitude = 1000000;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

TextView Trim(TextView t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// Splits on commas; answers false unless exactly `count` integers are read.
bool ParseInts(TextView text, int* out, size_t count) {
  // Values go into a local vector first so that `out` is left untouched on failure. For example,
  // "1,2,3,4,5" with count 4 stops at the fifth value.
  std::vector<int> values;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(u',', start);
    TextView part = text.substr(start, comma == TextView::npos ? TextView::npos : comma - start);
    int v = 0;
    // An empty part, such as in "1,,3,4" or after a trailing comma, fails here because ParseUiInt
    // refuses empty text.
    if (!ParseUiInt(part, &v)) return false;
    values.push_back(v);
    if (values.size() > count) return false;
    if (comma == TextView::npos) break;
    start = comma + 1;
  }
  if (values.size() != count) return false;
  for (size_t i = 0; i < count; ++i) out[i] = values[i];
  return true;
}

}  // namespace

bool ParseUiInt(TextView text, int* value) {
  text = Trim(text);
  if (text.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (text[0] == u'-' || text[0] == u'+') {
    negative = text[0] == u'-';
    i = 1;
  }
  // A lone sign, such as "-", has no digits and is refused.
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    if (v > kMaxMagnitude) return false;
  }
  *value = static_cast<int>(negative ? -v : v);
  return true;
}

bool ParseUiBool(TextView text, bool* value) {
  text = Trim(text);
  // Only "1" and "0" are compared exactly; the words are compared ignoring ASCII case, so "TRUE"
  // reads as true.
  if (EqualsIgnoringAsciiCase(text, u"true") || text == u"1") {
    *value = true;
    return true;
  }
  if (EqualsIgnoringAsciiCase(text, u"false") || text == u"0") {
    *value = false;
    return true;
  }
  return false;
}

bool ParseUiRect(TextView text, UiRect* value) {
  int v[4];
  if (!ParseInts(text, v, 4)) return false;
  *value = UiRect{v[0], v[1], v[2], v[3]};
  return true;
}

bool ParseUiSize(TextView text, UiSize* value) {
  int v[2];
  if (!ParseInts(text, v, 2)) return false;
  *value = UiSize{v[0], v[1]};
  return true;
}

bool ParseUiColor(TextView text, UiColor* value) {
  text = Trim(text);
  if (!text.empty() && text[0] == u'#') {
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == u'0' && AsciiLower(text[1]) == u'x') {
    text.remove_prefix(2);
  }
  if (text.size() != 6 && text.size() != 8) return false;
  UiColor c = 0;
  for (char16_t ch : text) {
    int d = HexDigitValue(ch);
    if (d < 0) return false;
    // Each hex digit shifts in 4 bits, so eight digits fill all 32 bits with alpha first.
    c = (c << 4) | static_cast<UiColor>(d);
  }
  // Six digits get an opaque alpha: "#102030" becomes 0xFF102030. Eight digits are kept as given,
  // so "00000000" is fully transparent.
  if (text.size() == 6) c |= 0xFF000000u;
  *value = c;
  return true;
}

bool ParseUiImage(TextView text, UiImage* value) {
  TextView t = Trim(text);
  if (t.empty()) return false;
  // Text without any '=' is taken as a bare file name, with both rectangles left at their
  // defaults.
  if (t.find(u'=') == TextView::npos) {
    *value = UiImage{Text(t), UiRect{}, UiRect{}};
    return true;
  }
  // The picture is built locally and copied out only at the end, so any failure leaves `value` as
  // it was.
  UiImage image;
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && IsSpace(t[i])) ++i;
    size_t eq = t.find(u'=', i);
    // Text after the last pair that contains no '=' is ignored.
    if (eq == TextView::npos) break;
    TextView key = Trim(t.substr(i, eq - i));
    size_t q = eq + 1;
    while (q < t.size() && IsSpace(t[q])) ++q;
    if (q >= t.size() || (t[q] != u'\'' && t[q] != u'"')) return false;
    char16_t quote = t[q];
    // The value ends at the next matching quote; there is no escaping, so a value cannot contain
    // its own quote character.
    size_t end = t.find(quote, q + 1);
    if (end == TextView::npos) return false;
    TextView val = t.substr(q + 1, end - q - 1);
    if (EqualsIgnoringAsciiCase(key, u"file")) {
      image.file = Text(val);
    } else if (EqualsIgnoringAsciiCase(key, u"source")) {
      if (!ParseUiRect(val, &image.source)) return false;
    } else if (EqualsIgnoringAsciiCase(key, u"corner")) {
      if (!ParseUiRect(val, &image.corner)) return false;
    }
    i = end + 1;
  }
  // A pair list without a file key, such as "source='0,0,1,1'", is refused.
  if (image.file.empty()) return false;
  *value = image;
  return true;
}

bool ParseUiIntList(TextView text, std::vector<int>* values) {
  std::vector<int> read;
  size_t start = 0;
  // Using <= lets the loop read the empty part after a trailing comma, so "80," is rejected rather
  // than accepted as {80}.
  while (start <= text.size()) {
    const size_t comma = text.find(u',', start);
    const size_t length = comma == TextView::npos ? TextView::npos : comma - start;
    int v = 0;
    // Negative entries are refused, so "80,-1" fails and `values` is left untouched.
    if (!ParseUiInt(text.substr(start, length), &v) || v < 0) return false;
    read.push_back(v);
    if (comma == TextView::npos) break;
    start = comma + 1;
  }
  *values = read;
  return true;
}

bool ParseUiAlign(TextView text, unsigned* flags) {
  text = Trim(text);
  unsigned horizontal;
  if (EqualsIgnoringAsciiCase(text, u"left")) {
    horizontal = kAlignLeft;
  } else if (EqualsIgnoringAsciiCase(text, u"center")) {
    horizontal = kAlignCenter;
  } else if (EqualsIgnoringAsciiCase(text, u"right")) {
    horizontal = kAlignRight;
  } else {
    return false;
  }
  *flags = (*flags & ~unsigned(kAlignCenter | kAlignRight)) | horizontal;
  return true;
}

}  // namespace kavrel
