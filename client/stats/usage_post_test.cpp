#include "client/stats/usage_post.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "common/platform/testing/readable_text.h"

namespace kavrel {
namespace {

TEST(UsagePostTest, Base64OfTheStandardVectors) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"\xFB\xFF", "+/8="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.in), c.out) << c.in;
    bool ok = false;
    EXPECT_EQ(Base64Decode(c.out, &ok), c.in);
    EXPECT_TRUE(ok) << c.out;
  }
}

// "~~~~~" encodes as "fn5+fn4=": the "+" travels as "-" and then, like the
// padding, as a percent escape.
TEST(UsagePostTest, PlusAndPaddingArriveEscaped) {
  EXPECT_EQ(EncodePostBody(u"~~~~~"), "mes=fn5%2Dfn4%3D");
  EXPECT_EQ(EncodePostBody(u""), "mes=");
}

// Only digits, letters, "/" and "." pass unescaped.
TEST(UsagePostTest, BodyHoldsOnlyTheSafeCharacters) {
  const std::string body = EncodePostBody(u"{\"채널\"}^^?>>?~~~ \xFF\xFE");
  for (std::size_t i = 4; i < body.size(); ++i) {
    const char c = body[i];
    const bool safe = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      c == '/' || c == '.' || c == '%';
    EXPECT_TRUE(safe) << "byte " << i << " of " << body;
  }
}

// What the server decodes is what the records were, Korean and separators
// included.
TEST(UsagePostTest, DecodingUndoesTheEncoding) {
  const std::vector<Text> records = {u"{{\"PC\"},{\"00006\"}}", u"{\"한국어 채널 😀\"}",
                                     u"{\"02008\",{\"240007\",\"3\"}}"};
  std::string error;
  auto decoded = DecodePostBody(EncodePostBody(JoinRecords(records, records.size())), &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(*decoded, U8(records));

  decoded = DecodePostBody(EncodePostBody(JoinRecords(records, 2)), &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->size(), 2u);

  EXPECT_FALSE(DecodePostBody("mes=%ZZ", &error));
  EXPECT_FALSE(DecodePostBody("mes=abc", &error));
  EXPECT_FALSE(DecodePostBody("data=Zm9v", &error));
}

// The batch of a post: the oldest records whose joined UTF-8 form fits,
// separators and multi-byte characters counted in bytes.
TEST(UsagePostTest, OldestRecordsThatFit) {
  const std::vector<Text> fourAndSix = {u"aaaa", u"bbbbbb", u"c"};
  const struct {
    std::size_t limit;
    std::size_t expected;
  } cases[] = {
      {100, 3},           // everything: 4 + 2 + 6 + 2 + 1 = 15 bytes
      {15, 3},            // exactly at the limit
      {14, 2},            // the last record would pass it
      {12, 2},  {11, 1},  // the second record with its separator needs 8 more bytes
      {2, 1},             // a record over the limit still goes, alone
  };
  for (const auto& c : cases)
    EXPECT_EQ(CountRecordsThatFit(fourAndSix, c.limit), c.expected) << c.limit;

  // "한" is three bytes of UTF-8.
  EXPECT_EQ(CountRecordsThatFit({u"한한", u"한"}, 8), 1u);
  EXPECT_EQ(CountRecordsThatFit({u"한한", u"한"}, 11), 2u);
  EXPECT_EQ(CountRecordsThatFit({}, 10), 0u);
}

// The statistics server's side, checked against an encoder written apart
// from the reporter's.
// The reporter's wire encoding, built by hand: Base64, "+" to "-", then
// percent escapes for everything but 0-9, a-z, A-Z, "/" and ".".
std::string EncodeLikeTheReporter(const std::string& utf8) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (size_t i = 0; i < utf8.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(utf8[i]) << 16;
    if (i + 1 < utf8.size()) v |= static_cast<unsigned char>(utf8[i + 1]) << 8;
    if (i + 2 < utf8.size()) v |= static_cast<unsigned char>(utf8[i + 2]);
    b64 += kAlphabet[(v >> 18) & 63];
    b64 += kAlphabet[(v >> 12) & 63];
    b64 += i + 1 < utf8.size() ? kAlphabet[(v >> 6) & 63] : '=';
    b64 += i + 2 < utf8.size() ? kAlphabet[v & 63] : '=';
  }
  std::string out;
  for (char c : b64) {
    if (c == '+') c = '-';
    if (isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.') {
      out += c;
    } else {
      char esc[4];
      snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
      out += esc;
    }
  }
  return "mes=" + out;
}

TEST(UsagePostDecodingTest, DecodesAHandBuiltPostIntoItsRecords) {
  const std::string first =
      R"({{"PC","00-1A-2B-3C-4D-5E","windows","","zh_CN","2026-12-11 10:00:00","1"},{"00006",{"240007","1.5.0.5","ko"}}})";
  // Korean names make bytes whose Base64 holds "+" (">>" and "~~" do too).
  const std::string second = "{\"02011\",{\"0\",\"240007\",\"1017\",\"뉴스 채널 >>~~?\"}}";
  std::string body = EncodeLikeTheReporter(first + "^^" + second + "^^x");
  ASSERT_NE(body.find("%2D"), std::string::npos) << "the case must exercise the \"-\" step";
  ASSERT_NE(body.find("%3D"), std::string::npos) << "the case must exercise padding";

  std::string error;
  auto records = DecodePostBody(body, &error);
  ASSERT_TRUE(records) << error;
  EXPECT_EQ(*records, (std::vector<std::string>{first, second, "x"}));
}

TEST(UsagePostDecodingTest, FindsTheFieldAmongOthersAndAcceptsAnEmptyMessage) {
  std::string error;
  auto records = DecodePostBody("a=1&" + EncodeLikeTheReporter("r1^^r2") + "&b=2", &error);
  ASSERT_TRUE(records) << error;
  EXPECT_EQ(*records, (std::vector<std::string>{"r1", "r2"}));
  auto none = DecodePostBody("mes=", &error);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(UsagePostDecodingTest, RejectsBrokenPosts) {
  const struct {
    const char* body;
    const char* why;
  } kCases[] = {
      {"", "no field"},
      {"message=YWJj", "no mes field"},
      {"mes=YWJ", "Base64 of a bad length"},
      {"mes=YW*j", "a character outside the alphabet"},
      {"mes=YQ%3D%3DYWJj", "data after the padding"},
      {"mes=%2F%2F%2F%2F", "bytes that are not UTF-8"},
      {"mes=7aCA", "an encoded surrogate"},
      {"mes=4oI%3D", "a UTF-8 sequence cut off"},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_FALSE(DecodePostBody(c.body, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
}

TEST(UsagePostDecodingTest, Base64SkipsLineBreaks) {
  bool ok = false;
  EXPECT_EQ(Base64Decode("SGk=\r\n", &ok), "Hi");
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace kavrel
