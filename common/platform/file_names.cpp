// The name rules of the files seam: the same in every build.
#include "common/platform/ascii.h"
#include "common/platform/files.h"

namespace kavrel {
namespace {

// Both separators count in every build, so a name read on one platform splits the same way on
// another.
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

bool IsForbiddenInFileName(char16_t c) {
  return c < 0x20 || c == 0x7F || IsSeparator(c) || c == u'<' || c == u'>' || c == u':' ||
         c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

bool IsReservedDeviceName(TextView name) {
  // The stem is the text before the first dot: "con.txt" gives "con", "nul" stays whole, ".txt"
  // gives an empty stem.
  const TextView stem = name.substr(0, name.find(u'.'));
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
    if (EqualsIgnoringAsciiCase(stem, device)) return true;
  // Four characters: COM or LPT in any case and one digit, so "com0" and "LPT9.log" are caught but
  // "COM10" is not.
  return stem.size() == 4 &&
         (EqualsIgnoringAsciiCase(stem.substr(0, 3), u"COM") ||
          EqualsIgnoringAsciiCase(stem.substr(0, 3), u"LPT")) &&
         IsAsciiDigit(stem[3]);
}

bool IsSafeFileName(TextView name) {
  // A trailing dot or blank is refused before the characters are scanned, so "..", "..." and "a."
  // all fail.
  if (name.empty() || name.back() == u'.' || name.back() == u' ') return false;
  for (char16_t c : name)
    if (IsForbiddenInFileName(c)) return false;
  return !IsReservedDeviceName(name);
}

bool IsSafeRelativePath(TextView path) {
  if (path.empty()) return true;
  // A leading separator is refused here; a drive such as "C:" fails later on its forbidden ':'.
  if (IsSeparator(path.front())) return false;
  std::size_t start = 0;
  // The <= lets the part after the last separator be checked too; start moves past the end when
  // the path is done. "a//b/" checks "a" and "b" and skips the two empty parts.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const TextView part = path.substr(start, end - start);
    if (!part.empty() && !IsSafeFileName(part)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace kavrel
