// The node scanner and the small text helpers shared by indexing, text
// reading and the declared-charset search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/platform/text.h"
#include "common/xml/xml_chars.h"

namespace kavrel {
namespace xml {

enum NodeKind : int {
  kNodeEndTag = 0,
  kNodeElement = 1,
  kNodeText = 2,
  kNodeWhitespace = 4,
  kNodeCdata = 8,
  kNodeProcessingInstruction = 16,
  kNodeComment = 32,
  kNodeDocumentType = 64,
  kNodeError = -1,
  kNodeEndOfText = -2,
};

struct Node {
  int kind = kNodeEndOfText;
  std::size_t start = 0;
  std::size_t length = 0;
  bool empty = false;          // start tag ending in "/>"
  std::size_t nameLength = 0;  // start tags only: NameLengthAt(text, start + 1)
};

// Reads one node at a time. Syntax problems are appended to `log` when one
// is given (indexing passes the document's log; other scans pass none).
class NodeScanner {
 public:
  NodeScanner(TextView text, Text* log) : text_(text), log_(log) {}
  Node Next(std::size_t pos);

 private:
  Node Error(std::size_t start, std::size_t from, const char* record);
  Node Unterminated(std::size_t start, const char* type);
  std::size_t FindClose(std::size_t from, char16_t before1, char16_t before2) const;
  Node StartTag(std::size_t pos);
  Node DocumentType(std::size_t pos);

  TextView text_;
  Text* log_;
};

// Length of the name read from a tag at `pos`: up to the first name-end
// character, or that one character when the name starts with it.
inline std::size_t NameLengthAt(TextView text, std::size_t pos) {
  const std::size_t n = text.size();
  if (pos >= n) return 0;
  if (IsClass(text[pos], kNameEnd)) return 1;
  std::size_t i = pos + 1;
  while (i < n && !IsClass(text[i], kNameEnd)) ++i;
  return i - pos;
}

// A caller's name matches a tag's name when the tag name is a prefix of it
// and the caller's name ends there or at a delimiter. With `ignoreCase`,
// a-z and A-Z compare equal until an identical character above 127 is met.
bool NameMatchesIgnoringCase(TextView callerName, TextView tagName);
inline bool NameMatches(TextView callerName, TextView tagName, bool ignoreCase) {
  if (ignoreCase) return NameMatchesIgnoringCase(callerName, tagName);
  if (tagName.empty() || callerName.size() < tagName.size()) return false;
  for (std::size_t i = 0; i < tagName.size(); ++i)
    if (callerName[i] != tagName[i]) return false;
  return callerName.size() == tagName.size() || IsClass(callerName[tagName.size()], kNameDelimiter);
}

// Reads the next attribute of a tag from `pos` on and moves `pos` past it:
// `name` as written (empty for a stray character) and `value` raw (an
// attribute without "=" reads as its own name). False when "/", ">" or "?"
// comes first or the text ends.
bool NextRawAttribute(TextView text, std::size_t& pos, TextView& name, TextView& value);

// Finds attribute `name` in a tag whose name ends at `pos` and sets `value`
// to its raw text (an attribute without "=" reads as its own name). False
// when "/", ">" or "?" comes first or the text ends.
bool FindRawAttribute(TextView text, std::size_t pos, TextView name, bool ignoreCase,
                      TextView& value);

// Decodes the character references of `raw` into `out`, which must have
// room for raw.size() characters: a decoded text is never longer than the
// text it came from. Returns the number of characters written.
std::size_t DecodeReferences(TextView raw, char16_t* out);

// Text content as it reads: the decoded text nodes and the raw CDATA
// sections of `content`, in order, with all other markup left out. Writes at
// most content.size() characters to `out` and returns how many it wrote.
std::size_t DecodeContent(TextView content, char16_t* out);

// Trims (and collapses) whitespace as the document flags ask: in place in
// `data`, returning the part that remains.
TextView ApplyWhitespaceFlags(char16_t* data, std::size_t length, std::int32_t documentFlags);
// True when the flags ask for any whitespace handling.
bool HasWhitespaceFlags(std::int32_t documentFlags);

// An attribute value as it reads: `raw` decoded, with the whitespace flags
// applied.
Text DecodedValue(TextView raw, std::int32_t documentFlags);

// Code point of a named character reference (case of `name` ignored when
// no entry of the exact case exists), 0 when unknown.
std::uint32_t NamedReference(TextView name);

}  // namespace xml
}  // namespace kavrel
