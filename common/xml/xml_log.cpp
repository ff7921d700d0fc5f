/*
 * Builds the result log as a run of empty XML elements and edits it in place. AppendLogRecord
 * writes one record from a LogRecord with its text value escaped, SetFirstRecordAttribute finds a
 * record by whole-word name and replaces or inserts one attribute, and CdataSection wraps text for
 * output.
 */
#include "common/xml/xml_log.h"

namespace kavrel {
namespace xml {
namespace {

// Widens each byte to one UTF-16 unit; callers pass ASCII names.
void AppendAscii(const char* s, Text& out) {
  while (*s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
}

void AppendNumber(std::int64_t value, Text& out) {
  AppendAscii(std::to_string(value).c_str(), out);
}

void AppendAttribute(const char* name, TextView value, Text& out) {
  out.push_back(u' ');
  AppendAscii(name, out);
  out.append(u"=\"");
  AppendEscaped(value, out);
  out.push_back(u'"');
}

bool IsNameEnd(char16_t c) { return c == u' ' || c == u'/' || c == u'>' || c == u'='; }

// Index of `name` as a whole word inside [from, to), or npos.
std::size_t FindWord(const Text& log, const Text& word, std::size_t from, std::size_t to) {
  for (std::size_t at = log.find(word, from); at != Text::npos && at + word.size() <= to;
       at = log.find(word, at + 1)) {
    // The match must be followed by a character that can end a name, so "<read" does not match
    // "<reader".
    if (at + word.size() < log.size() && IsNameEnd(log[at + word.size()])) return at;
  }
  return Text::npos;
}

}  // namespace

void AppendEscaped(TextView value, Text& out) {
  for (char16_t c : value) {
    switch (c) {
      case u'&': out.append(u"&amp;"); break;
      case u'<': out.append(u"&lt;"); break;
      case u'>': out.append(u"&gt;"); break;
      case u'"': out.append(u"&quot;"); break;
      case u'\'': out.append(u"&apos;"); break;
      default: out.push_back(c);
    }
  }
}

void AppendLogRecord(Text& log, const LogRecord& record) {
  // The limit is checked before appending, so one record may carry the log past it and every later
  // one is dropped; a record without a name is skipped.
  if (log.size() > kResultLogLimit || !record.name) return;
  log.push_back(u'<');
  AppendAscii(record.name, log);
  if (record.textName) AppendAttribute(record.textName, record.textValue, log);
  if (record.numberName) {
    log.push_back(u' ');
    AppendAscii(record.numberName, log);
    log.append(u"=\"");
    AppendNumber(record.number, log);
    log.push_back(u'"');
  }
  if (record.hasOffset2) {
    log.append(u" offset2=\"");
    AppendNumber(record.offset2, log);
    log.push_back(u'"');
  }
  log.append(u"/>");
}

// Finds the record's "/>" and looks for " attribute" only inside that record. An existing value is
// replaced up to its closing quote; otherwise the attribute is inserted right after the record
// name, so <read encoding="" length="7"/> becomes encoding="UTF-8".
bool SetFirstRecordAttribute(Text& log, const char* record, const char* attribute, TextView value) {
  Text open = u"<";
  AppendAscii(record, open);
  const std::size_t at = FindWord(log, open, 0, log.size());
  if (at == Text::npos) return false;
  const std::size_t end = log.find(u"/>", at);
  if (end == Text::npos) return false;
  Text name = u" ";
  AppendAscii(attribute, name);
  const std::size_t attr = FindWord(log, name, at, end);
  Text escaped;
  AppendEscaped(value, escaped);
  if (attr != Text::npos && log.compare(attr + name.size(), 2, u"=\"") == 0) {
    const std::size_t valueStart = attr + name.size() + 2;
    const std::size_t valueEnd = log.find(u'"', valueStart);
    log.replace(valueStart, valueEnd - valueStart, escaped);
  } else {
    Text added;
    AppendAttribute(attribute, value, added);
    log.insert(at + open.size(), added);
  }
  return true;
}

// Each "]]>" becomes "]]]]><![CDATA[>", which ends the section after "]]" and opens a new one
// before ">": "a]]>b" gives <![CDATA[a]]]]><![CDATA[>b]]>.
Text CdataSection(TextView text) {
  Text out = u"<![CDATA[";
  std::size_t i = 0;
  for (std::size_t at = text.find(u"]]>"); at != TextView::npos; at = text.find(u"]]>", i)) {
    out.append(text.substr(i, at - i));
    out.append(u"]]]]><![CDATA[>");
    i = at + 3;
  }
  out.append(text.substr(i));
  out.append(u"]]>");
  return out;
}

}  // namespace xml
}  // namespace kavrel
