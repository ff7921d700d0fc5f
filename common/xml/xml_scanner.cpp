/*
 * Splits markup text into nodes and decodes their text. NodeScanner::Next reads one node at a
 * given offset and returns its kind and span; callers advance to start + length and call again
 * until kNodeEndOfText, as DecodeContent does. Syntax problems become kNodeError nodes and are
 * logged only when the scanner was given a log. Either the bad tag is skipped through the next ">"
 * or the rest of the text is consumed. DecodeReferences expands character references into a
 * caller-supplied buffer, through ReferenceValue and NamedReference. The whitespace helpers trim
 * and collapse in place, and the attribute helpers walk the raw text inside a tag.
 */
#include "common/xml/xml_scanner.h"

#include "common/platform/ascii.h"
#include "common/xml/xml_chars.h"
#include "common/xml/xml_document.h"
#include "common/xml/xml_log.h"

namespace kavrel {
namespace xml {
namespace {

// Returned by FindClose when no matching ">" exists.
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

bool IsWs(char16_t c) { return IsClass(c, kWhitespace); }

}  // namespace

// Logs `record` with the node's start offset, then makes the error node reach through the first
// ">" at or after `from`, so the next scan resumes past the bad tag. For example, "<!x>a" gives an
// error node of length 4, and scanning resumes at "a".
Node NodeScanner::Error(std::size_t start, std::size_t from, const char* record) {
  if (log_) {
    LogRecord r;
    r.name = record;
    r.numberName = "offset";
    r.number = static_cast<std::int64_t>(start);
    AppendLogRecord(*log_, r);
  }
  // Skip to the next ">" (inclusive) or the end of the text.
  std::size_t end = text_.find(u'>', from);
  end = end == TextView::npos ? text_.size() : end + 1;
  return Node{kNodeError, start, end - start, false};
}

// The error node runs to the end of the text, so the caller's next call returns kNodeEndOfText.
Node NodeScanner::Unterminated(std::size_t start, const char* type) {
  if (log_) {
    LogRecord r;
    r.name = "unterminated_tag_syntax";
    r.textName = "type";
    r.textValue = AsciiToText(type);
    r.numberName = "offset";
    r.number = static_cast<std::int64_t>(start);
    AppendLogRecord(*log_, r);
  }
  return Node{kNodeError, start, text_.size() - start, false};
}

// Index just past the first ">" at or after `from` whose two preceding
// characters are `before1 before2` (before1 may be 0 for a one-character
// marker). The preceding characters are taken from anywhere in the text, so
// "<!-->" closes at its own ">".
std::size_t NodeScanner::FindClose(std::size_t from, char16_t before1, char16_t before2) const {
  for (std::size_t i = text_.find(u'>', from); i != TextView::npos; i = text_.find(u'>', i + 1)) {
    // The `i < 1` test keeps a ">" at offset 0 from reading before the text.
    if (i < 1 || text_[i - 1] != before2) continue;
    if (before1 && (i < 2 || text_[i - 2] != before1)) continue;
    return i + 1;
  }
  return kNotFound;
}

// Scans after the tag name for the closing ">". It tracks whether an "=" was just seen and whether
// an unquoted value is being read, so a ">" inside a quoted value does not end the tag.
Node NodeScanner::StartTag(std::size_t pos) {
  const std::size_t n = text_.size();
  bool afterEquals = false;
  bool inUnquoted = false;
  // The tag name holds none of the characters the loop below reacts to, so
  // measuring it first leaves the loop in its starting state.
  const std::size_t nameLength = NameLengthAt(text_, pos + 1);
  for (std::size_t i = pos + 1 + nameLength; i < n; ++i) {
    const char16_t c = text_[i];
    if (inUnquoted) {
      // A ">" inside an unquoted value ends the tag, but the tag is never marked empty there. In
      // "a=b/>" the "/" belongs to the value.
      if (c == u'>') return Node{kNodeElement, pos, i + 1 - pos, false, nameLength};
      if (IsWs(c)) inUnquoted = false;
      continue;
    }
    // A "/" right before ">" marks a self-closing tag: in "<br/>" the ">" is at 4 and the "/" is
    // at 3.
    if (c == u'>') return Node{kNodeElement, pos, i + 1 - pos, text_[i - 1] == u'/', nameLength};
    if (c == u'=') {
      afterEquals = true;
    } else if (afterEquals && (c == u'"' || c == u'\'')) {
      const std::size_t close = text_.find(c, i + 1);
      // A value with no closing quote makes the whole start tag unterminated.
      if (close == TextView::npos) break;
      i = close;
      afterEquals = false;
    } else if (!IsWs(c)) {
      // A non-space character right after "=" starts an unquoted value. Any other non-space
      // character, such as part of an attribute name, clears the pending "=".
      inUnquoted = afterEquals;
      afterEquals = false;
    }
  }
  return Unterminated(pos, "start_tag");
}

// Starts after "<!" and ends at the first ">" that is outside quoted literals, comments and markup
// declarations of an internal subset.
Node NodeScanner::DocumentType(std::size_t pos) {
  const std::size_t n = text_.size();
  std::size_t i = pos + 2;
  while (i < n) {
    const char16_t c = text_[i];
    if (c == u'>') return Node{kNodeDocumentType, pos, i + 1 - pos, false};
    if (c == u'"' || c == u'\'') {
      const std::size_t close = text_.find(c, i + 1);
      if (close == TextView::npos) break;
      // A quoted literal is skipped whole, so a ">" inside it does not close the document type.
      i = close + 1;
      continue;
    }
    if (c == u'<' && i + 1 < n && text_[i + 1] == u'!') {
      const char16_t k = i + 2 < n ? text_[i + 2] : 0;
      // FindClose starts at the first "-", so "<!-->" inside the subset closes at its own ">", as
      // at top level.
      if (k == u'-') {
        const std::size_t end = FindClose(i + 2, u'-', u'-');
        if (end == kNotFound) break;
        i = end;
        continue;
      }
      // A declaration whose keyword begins with A, E or N is skipped up to its own unquoted ">";
      // any other "<!" is logged and stepped over.
      if (k == u'A' || k == u'E' || k == u'N') {
        // A markup declaration: ends at its own ">" outside quotes.
        std::size_t j = i + 3;
        bool closed = false;
        while (j < n) {
          const char16_t d = text_[j];
          if (d == u'>') {
            closed = true;
            break;
          }
          if (d == u'"' || d == u'\'') {
            const std::size_t close = text_.find(d, j + 1);
            if (close == TextView::npos) break;
            // Points at the closing quote; the `++j` below then moves past it.
            j = close;
          }
          ++j;
        }
        // An unclosed declaration or quote inside it makes the whole document type unterminated.
        if (!closed) break;
        i = j + 1;
        continue;
      }
      // The record carries the document type's own offset, not the offset of the "<!" that caused
      // it, and scanning then carries on.
      if (log_) {
        LogRecord r;
        r.name = "doctype_tag_syntax";
        r.numberName = "offset";
        r.number = static_cast<std::int64_t>(pos);
        AppendLogRecord(*log_, r);
      }
      i += 2;
      continue;
    }
    ++i;
  }
  return Unterminated(pos, "document_type");
}

Node NodeScanner::Next(std::size_t pos) {
  const std::size_t n = text_.size();
  // The end-of-text node sits at the end with length 0, so a caller loop that advances by start +
  // length stops there.
  if (pos >= n) return Node{kNodeEndOfText, n, 0, false};
  if (text_[pos] != u'<') {
    std::size_t end = text_.find(u'<', pos);
    if (end == TextView::npos) end = n;
    // A run of text is whitespace only when every character up to the next "<" (or the end) is
    // whitespace.
    int kind = kNodeWhitespace;
    for (std::size_t i = pos; i < end; ++i) {
      if (!IsWs(text_[i])) {
        kind = kNodeText;
        break;
      }
    }
    return Node{kind, pos, end - pos, false};
  }
  // A "<" as the last character cannot start any tag.
  if (pos + 1 >= n) return Unterminated(pos, "tag");
  const char16_t c1 = text_[pos + 1];
  if (c1 == u'/') {
    // An end tag closes at the first ">", with no regard for quotes.
    const std::size_t close = text_.find(u'>', pos + 2);
    if (close == TextView::npos) return Unterminated(pos, "end_tag");
    return Node{kNodeEndTag, pos, close + 1 - pos, false};
  }
  if (c1 == u'?') {
    // The search starts at the "?" itself, so "<?>" already closes: its ">" follows the "?" at pos
    // + 1.
    const std::size_t end = FindClose(pos + 1, 0, u'?');
    if (end == kNotFound) return Unterminated(pos, "processing_instruction");
    return Node{kNodeProcessingInstruction, pos, end - pos, false};
  }
  if (c1 == u'!') {
    if (pos + 2 >= n) return Unterminated(pos, "tag");
    const char16_t c2 = text_[pos + 2];
    if (c2 == u'-') {
      if (pos + 3 >= n) return Unterminated(pos, "comment");
      // "<!-" followed by anything other than "-" is logged, and the node is skipped through the
      // next ">" from pos + 3.
      if (text_[pos + 3] != u'-') return Error(pos, pos + 3, "comment_tag_syntax");
      const std::size_t end = FindClose(pos + 2, u'-', u'-');
      if (end == kNotFound) return Unterminated(pos, "comment");
      return Node{kNodeComment, pos, end - pos, false};
    }
    if (c2 == u'[') {
      if (pos + 3 >= n) return Unterminated(pos, "cdata_section");
      // Only the "C" is checked; the rest of "CDATA[" is taken as written.
      if (text_[pos + 3] != u'C') return Error(pos, pos + 3, "cdata_section_syntax");
      const std::size_t end = FindClose(pos + 3, u']', u']');
      if (end == kNotFound) return Unterminated(pos, "cdata_section");
      return Node{kNodeCdata, pos, end - pos, false};
    }
    // Any "<!D" is read as a document type; the rest of its keyword is not checked.
    if (c2 == u'D') return DocumentType(pos);
    return Error(pos, pos + 2, "exclamation_tag_syntax");
  }
  if (IsClass(c1, kNameStart)) return StartTag(pos);
  return Error(pos, pos + 1, "first_tag_syntax");
}

bool NameMatchesIgnoringCase(TextView callerName, TextView tagName) {
  if (tagName.empty() || callerName.size() < tagName.size()) return false;
  bool exact = false;
  for (std::size_t i = 0; i < tagName.size(); ++i) {
    const char16_t a = callerName[i];
    const char16_t b = tagName[i];
    if (a == b) {
      // Once an identical character above 127 has been met, the remaining characters must match
      // exactly, with no case folding.
      if (a > 127) exact = true;
      continue;
    }
    if (exact || FoldAsciiUpper(a) != FoldAsciiUpper(b)) return false;
  }
  // The tag name must also end the caller's name or be followed there by a delimiter. For example,
  // caller "ab" does not match tag "a" unless "b" is in kNameDelimiter.
  return callerName.size() == tagName.size() || IsClass(callerName[tagName.size()], kNameDelimiter);
}

namespace {

// Longest reference body read after "&", and also the longest name NamedReference accepts.
constexpr std::size_t kMaxReferenceRead = 9;

// Code point of a folded reference body, 0 when it is not a valid one.
std::uint32_t ReferenceValue(TextView folded, TextView original) {
  if (folded.empty()) return 0;
  if (folded[0] != u'#') return NamedReference(original);
  std::uint32_t value = 0;
  std::size_t i = 1;
  const bool hex = folded.size() > 1 && folded[1] == u'x';
  if (hex) i = 2;
  // "&#;" and "&#x;" have no digits and give 0.
  if (i >= folded.size()) return 0;
  for (; i < folded.size(); ++i) {
    const int d =
        hex ? HexDigitValue(folded[i]) : (IsAsciiDigit(folded[i]) ? folded[i] - u'0' : -1);
    if (d < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    // Checking after every digit keeps the value at most 0x10FFFF before the next multiplication,
    // so it never wraps. A value of 0, as in "&#0;", is indistinguishable from failure, so the
    // caller leaves it as written.
    if (value > 0x10FFFF) return 0;
  }
  // A lone surrogate would corrupt the UTF-16 text.
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  return value;
}

}  // namespace

// Copies each run up to the next "&" unchanged. After an "&" it reads at most nine ASCII
// characters and then needs a ";"; only a body that decodes to a non-zero code point is replaced.
std::size_t DecodeReferences(TextView raw, char16_t* out) {
  char16_t* const begin = out;
  std::size_t i = 0;
  while (i < raw.size()) {
    std::size_t amp = i;
    while (amp < raw.size() && raw[amp] != u'&') ++amp;
    std::char_traits<char16_t>::copy(out, raw.data() + i, amp - i);
    out += amp - i;
    if (amp == raw.size()) break;
    char16_t folded[kMaxReferenceRead];
    std::size_t len = 0;
    bool terminated = false;
    // Up to nine characters form the body; the ";" may come right after them.
    for (std::size_t j = amp + 1; j < raw.size() && j <= amp + 1 + kMaxReferenceRead; ++j) {
      const char16_t c = raw[j];
      // A non-ASCII character ends the body without a ";", so the "&" stays literal.
      if (c >= 128) break;
      if (c == u';') {
        terminated = true;
        break;
      }
      // A tenth character that is not ";" means the body is too long.
      if (len == kMaxReferenceRead) break;
      folded[len++] = AsciiLower(c);
    }
    std::uint32_t cp = 0;
    if (terminated) cp = ReferenceValue(TextView(folded, len), raw.substr(amp + 1, len));
    // Not a reference: only the "&" is written, and scanning resumes right after it, so the body's
    // characters are copied as plain text on the next pass.
    if (cp == 0) {
      *out++ = u'&';
      i = amp + 1;
      continue;
    }
    // A reference takes at least four characters ("&lt;") and gives one, or
    // two for a code point above 0xFFFF, which takes at least nine.
    if (cp > 0xFFFF) {
      // Splits into a surrogate pair. For U+1F600, 0x1F600 - 0x10000 = 0xF600, giving high 0xD800
      // + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
    // Skips the "&", the body and the ";".
    i = amp + 1 + len + 1;
  }
  return static_cast<std::size_t>(out - begin);
}

std::size_t DecodeContent(TextView content, char16_t* out) {
  // Without any "<" the whole content is one text run and needs no scanning.
  if (content.find(u'<') == TextView::npos) return DecodeReferences(content, out);
  std::size_t written = 0;
  // No log is passed, so syntax problems in the content are not recorded here; error nodes and all
  // other markup are simply dropped.
  NodeScanner scanner(content, nullptr);
  for (std::size_t pos = 0;;) {
    const Node node = scanner.Next(pos);
    if (node.kind == kNodeEndOfText) break;
    // Moving to the node's end before testing its kind lets every kind, including skipped ones,
    // advance the scan.
    pos = node.start + node.length;
    if (node.kind == kNodeText) {
      written += DecodeReferences(content.substr(node.start, node.length), out + written);
    } else if (node.kind == kNodeCdata && node.length >= 12) {
      // Between "<![CDATA[" and "]]>".
      std::char_traits<char16_t>::copy(out + written, content.data() + node.start + 9,
                                       node.length - 12);
      // 12 is the 9 characters of "<![CDATA[" plus the 3 of "]]>". Shorter CDATA nodes, such as
      // "<![C]]>", contribute nothing.
      written += node.length - 12;
    }
  }
  return written;
}

bool HasWhitespaceFlags(std::int32_t documentFlags) {
  return (documentFlags &
          (XmlDocument::kFlagTrimWhitespace | XmlDocument::kFlagCollapseWhitespace)) != 0;
}

// Trims leading and trailing whitespace, then optionally collapses runs. It writes only to
// positions at or before the one being read, so working in place is possible.
TextView ApplyWhitespaceFlags(char16_t* data, std::size_t length, std::int32_t documentFlags) {
  if (!HasWhitespaceFlags(documentFlags)) return TextView(data, length);
  std::size_t begin = 0, end = length;
  while (begin < end && IsWs(data[begin])) ++begin;
  while (end > begin && IsWs(data[end - 1])) --end;
  if (!(documentFlags & XmlDocument::kFlagCollapseWhitespace))
    return TextView(data + begin, end - begin);
  // Each run of whitespace becomes one space, written over the text itself.
  std::size_t out = begin;
  for (std::size_t i = begin; i < end; ++i) {
    if (!IsWs(data[i])) {
      data[out++] = data[i];
    } else if (data[out - 1] != u' ') {
      data[out++] = u' ';
    }
  }
  return TextView(data + begin, out - begin);
}

Text DecodedValue(TextView raw, std::int32_t documentFlags) {
  // Decoding never makes text longer, so raw.size() characters are enough for the buffer.
  Text out(raw.size(), u'\0');
  out.resize(DecodeReferences(raw, &out[0]));
  if (HasWhitespaceFlags(documentFlags))
    out = Text(ApplyWhitespaceFlags(&out[0], out.size(), documentFlags));
  return out;
}

}  // namespace xml
}  // namespace kavrel

namespace kavrel {
namespace xml {

// Skips leading whitespace, reads a name up to a kAttrNameEnd character, and then reads an
// optional "=" value, quoted or not.
bool NextRawAttribute(TextView t, std::size_t& pos, TextView& name, TextView& value) {
  const std::size_t n = t.size();
  while (pos < n && IsWs(t[pos])) ++pos;
  if (pos >= n) return false;
  const char16_t c = t[pos];
  if (c == u'/' || c == u'>' || c == u'?') return false;
  const std::size_t nameStart = pos;
  while (pos < n && !IsClass(t[pos], kAttrNameEnd)) ++pos;
  name = t.substr(nameStart, pos - nameStart);
  while (pos < n && IsWs(t[pos])) ++pos;
  // An attribute with no "=" keeps its own name as its value.
  value = name;
  if (pos < n && t[pos] == u'=') {
    ++pos;
    while (pos < n && IsWs(t[pos])) ++pos;
    if (pos < n && (t[pos] == u'"' || t[pos] == u'\'')) {
      const char16_t quote = t[pos++];
      std::size_t close = t.find(quote, pos);
      // A missing closing quote makes the value run to the end of the text, and `pos` stops at the
      // end.
      if (close == TextView::npos) close = n;
      value = t.substr(pos, close - pos);
      pos = close < n ? close + 1 : n;
    } else {
      const std::size_t valueStart = pos;
      while (pos < n && !IsClass(t[pos], kUnquotedEnd)) ++pos;
      value = t.substr(valueStart, pos - valueStart);
    }
  }
  // Guarantees progress on each call, so a loop such as the one in FindRawAttribute always ends.
  if (pos == nameStart) ++pos;  // nothing consumed: step over the character
  return true;
}

// Reads attributes in order from `pos` and returns the first whose name matches; any later
// attribute with the same name is ignored.
bool FindRawAttribute(TextView t, std::size_t pos, TextView name, bool ignoreCase,
                      TextView& value) {
  if (name.empty()) return false;
  TextView attrName, found;
  while (NextRawAttribute(t, pos, attrName, found)) {
    if (NameMatches(name, attrName, ignoreCase)) {
      value = found;
      return true;
    }
  }
  return false;
}

}  // namespace xml
}  // namespace kavrel
