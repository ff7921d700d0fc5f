// One table of profile-file cases. The same table runs against our Linux
// implementation and, in the Windows build under Wine, against the system's
// own profile functions, so the two cannot drift apart.
#include "common/platform/profile_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/platform/code_page.h"
#include "common/platform/files.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

// Which write a case performs before its reads; kNone leaves the file as it was seeded.
enum class Op { kNone, kSet, kRemove };

// One GetProfileText call and the exact text it must return.
struct Read {
  const char* section;
  const char* key;
  const char* fallback;
  std::string expected;
};

// One table row: the file is seeded with initial, then op is applied with section, key and value.
// After that, every read is checked, and keptLines, when not empty, must appear in that order
// among the file's lines.
struct ProfileCase {
  const char* name;
  const char* initial;  // file contents (ASCII); nullptr: no file
  Op op;
  const char* section;
  const char* key;
  const char* value;
  // Expected return of SetProfileText or RemoveProfileKey; not looked at for kNone.
  bool opResult;
  std::vector<Read> reads;
  std::vector<std::string> keptLines;  // must still be in the file, in this order
};

// kLong exceeds what a read returns; kCut, 1023 characters, is the cut value the LongValueCut case
// expects back.
const std::string kLong(1500, 'x');
const std::string kCut(1023, 'x');
const std::string kLongFile = "[KAVREL]\r\nlong=" + kLong + "\r\n";

// The LongValueCut row holds kLongFile.c_str(), which stays valid because kLongFile is a
// namespace-scope constant living for the whole run.
const std::vector<ProfileCase>& Cases() {
  // clang-format off
  static const std::vector<ProfileCase> cases = {
      {"MissingFile", nullptr, Op::kNone, "", "", "", true, {{"KAVREL", "a", "dflt", "dflt"}}, {}},
      {"MissingSectionAndKey", "[OTHER]\r\na=1\r\n[KAVREL]\r\nb=2\r\n", Op::kNone, "", "", "", true,
       {{"KAVREL", "a", "dflt", "dflt"}, {"NOPE", "b", "", ""}, {"KAVREL", "b", "", "2"}}, {}},
      {"EmptyValueIsNotMissing", "[KAVREL]\r\na=\r\n", Op::kNone, "", "", "", true,
       {{"KAVREL", "a", "dflt", ""}}, {}},
      {"NamesIgnoreCase", "[kavrel]\r\nServerUrl=x<EOF>\r\n", Op::kNone, "", "", "", true,
       {{"KAVREL", "serverurl", "", "x<EOF>"}}, {}},
      {"BlanksAndQuotesStripped", "[KAVREL]\r\n  a  =  one two  \r\nq=\"in quotes\"\r\n", Op::kNone, "", "", "", true,
       {{"KAVREL", "a", "", "one two"}, {"KAVREL", "q", "", "in quotes"}}, {}},
      {"FallbackLosesTrailingBlanks", "[KAVREL]\r\n", Op::kNone, "", "", "", true,
       {{"KAVREL", "a", "dflt  ", "dflt"}}, {}},
      {"CommentIsNoKey", "[KAVREL]\r\n;a=1\r\n", Op::kNone, "", "", "", true, {{"KAVREL", "a", "d", "d"}}, {}},
      {"FirstOfTwoKeysWins", "[KAVREL]\r\na=1\r\nA=2\r\n", Op::kNone, "", "", "", true, {{"KAVREL", "a", "", "1"}}, {}},
      {"KeyWithoutEquals", "[KAVREL]\r\na\r\n", Op::kNone, "", "", "", true, {{"KAVREL", "a", "d", "d"}}, {}},
      {"LineFeedOnly", "[A]\nk=1\n[KAVREL]\nk=2\n", Op::kNone, "", "", "", true,
       {{"KAVREL", "k", "", "2"}, {"A", "k", "", "1"}}, {}},
      {"LongValueCut", kLongFile.c_str(), Op::kNone, "", "", "", true, {{"KAVREL", "long", "", kCut}}, {}},
      {"SetCreatesFile", nullptr, Op::kSet, "KAVREL", "a", "v", true, {{"KAVREL", "a", "", "v"}}, {}},
      {"SetReplacesKeepingOtherLines",
       "; head\r\n\r\n[KAVREL]\r\na=old\r\n; note\r\n\r\n[OTHER]\r\nb=2\r\n", Op::kSet, "KAVREL", "a", "new", true,
       {{"KAVREL", "a", "", "new"}, {"OTHER", "b", "", "2"}},
       {"; head", "", "[KAVREL]", "a=new", "; note", "", "[OTHER]", "b=2"}},
      {"SetAddsKeyToSection", "[KAVREL]\r\na=1\r\n\r\n[OTHER]\r\nb=2\r\n", Op::kSet, "KAVREL", "c", "3", true,
       {{"KAVREL", "c", "", "3"}, {"KAVREL", "a", "", "1"}, {"OTHER", "b", "", "2"}},
       {"[KAVREL]", "a=1", "c=3", "[OTHER]", "b=2"}},
      {"SetAddsSection", "; only a comment\r\n[OTHER]\r\nb=2\r\n", Op::kSet, "KAVREL", "a", "1", true,
       {{"KAVREL", "a", "", "1"}, {"OTHER", "b", "", "2"}}, {"; only a comment", "[OTHER]", "b=2", "[KAVREL]", "a=1"}},
      {"SetEmptyValue", "[KAVREL]\r\na=1\r\n", Op::kSet, "KAVREL", "a", "", true, {{"KAVREL", "a", "dflt", ""}}, {}},
      {"RemoveKeepsOtherLines", "[KAVREL]\r\na=1\r\n; keep\r\nb=2\r\n", Op::kRemove, "KAVREL", "a", "", true,
       {{"KAVREL", "a", "gone", "gone"}, {"KAVREL", "b", "", "2"}}, {"[KAVREL]", "; keep", "b=2"}},
      {"RemoveMissingKey", "[KAVREL]\r\nb=2\r\n", Op::kRemove, "KAVREL", "a", "", true, {{"KAVREL", "b", "", "2"}}, {}},
  };
  // clang-format on
  return cases;
}

// Splits at '\n' and drops one trailing '\r' per line, so CRLF and LF files compare alike. A final
// line feed adds no empty line: "a\r\nb\r\n" gives start 0 to "a", start 3 to "b", then start 6
// equals the size and the loop stops.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Windows keeps blank lines when it writes a key; our implementation does
// too. Wine, on which the Windows build is tested, rewrites the file without
// them, so there only the other lines are checked.
#ifdef _WIN32
constexpr bool kBlankLinesChecked = false;
#else
constexpr bool kBlankLinesChecked = true;
#endif

// True when `wanted` appears in `lines` in order (other lines may sit between).
bool InOrder(const std::vector<std::string>& lines, std::vector<std::string> wanted) {
  // Under Wine, empty wanted entries are dropped, so only the non-blank lines must appear.
  if (!kBlankLinesChecked) {
    std::vector<std::string> kept;
    for (const std::string& w : wanted)
      if (!w.empty()) kept.push_back(w);
    wanted = kept;
  }
  // Greedy subsequence match: each file line can advance at most one wanted entry. So {"a","c"} is
  // found in {"a","b","c"}, but {"c","a"} is not.
  size_t at = 0;
  for (const std::string& line : lines)
    if (at < wanted.size() && line == wanted[at]) ++at;
  return at == wanted.size();
}

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ProfileFileTable : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileFileTable, BehavesAsTheSystemDoes) {
  const ProfileCase& c = GetParam();
  // Each case gets a fresh folder of its own, so no file carries over from one case to the next.
  ScopedTempFolder scratch("kavrel_profile");
  const Text path = scratch.File("config.ini");
  // A null initial leaves the file absent, as MissingFile and SetCreatesFile require.
  if (c.initial) {
    ASSERT_TRUE(WriteFileBytes(path, c.initial));
  }

  const Text section = AsciiToText(c.section), key = AsciiToText(c.key);
  // EXPECT rather than ASSERT: a wrong operation result is reported, but the reads still run.
  if (c.op == Op::kSet) {
    EXPECT_EQ(SetProfileText(path, section, key, AsciiToText(c.value)), c.opResult);
  } else if (c.op == Op::kRemove) {
    EXPECT_EQ(RemoveProfileKey(path, section, key), c.opResult);
  }

  for (const Read& r : c.reads) {
    EXPECT_EQ(
        GetProfileText(path, AsciiToText(r.section), AsciiToText(r.key), AsciiToText(r.fallback)),
        AsciiToText(r.expected))
        << "[" << r.section << "] " << r.key;
  }
  // Rows without keptLines never read the file back, so a case may legitimately end with no file
  // at all.
  if (!c.keptLines.empty()) {
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_TRUE(InOrder(Lines(bytes), c.keptLines)) << bytes;
  }
}

// Each row's name becomes its test name, so names must be unique and made only of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileFileTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                           return std::string(info.param.name);
                         });

// A file that starts with the UTF-16LE byte-order mark holds any character,
// and a write keeps it in that form.
TEST(ProfileFileTest, UnicodeFileKeepsItsEncoding) {
  ScopedTempFolder scratch("kavrel_profile");
  const Text path = scratch.File("unicode.ini");
  // Hangul and an accented letter cannot both fit one single-byte code page, so this value
  // survives only if the UTF-16 form is kept.
  const Text value = u"채널 \u00e9";
  // The byte-order mark is written by hand ahead of the UTF-16LE bytes of the text.
  ASSERT_TRUE(WriteFileBytes(
      path, "\xFF\xFE" + TextToBytes(u"[KAVREL]\r\nname=" + value + u"\r\n", kCodePageUtf16Le)));
  EXPECT_EQ(GetProfileText(path, u"KAVREL", u"name", u""), value);
  // Adding a second key makes the file be written; the reads after it check that the new key and
  // the old one both come back intact.
  ASSERT_TRUE(SetProfileText(path, u"KAVREL", u"other", value + u"2"));
  EXPECT_EQ(GetProfileText(path, u"KAVREL", u"other", u""), value + u"2");
  EXPECT_EQ(GetProfileText(path, u"KAVREL", u"name", u""), value);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  // The written file must still start with the UTF-16LE mark.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
}

// SetProfileText does not create the missing folder, so the write must report false.
TEST(ProfileFileTest, WriteIntoMissingFolderFails) {
  ScopedTempFolder scratch("kavrel_profile");
  EXPECT_FALSE(SetProfileText(scratch.File("no_such_folder/config.ini"), u"KAVREL", u"a", u"1"));
}

}  // namespace
}  // namespace kavrel
