/*
 * Checks SplitAddressAuthority against a table of good and bad addresses, covering scheme folding,
 * user parts, port limits and where the rest starts.
 */
#include "common/text/address_authority.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(AddressAuthorityTest, SplitsSchemeHostPortAndTheRest) {
  const struct {
    const char16_t* address;
    bool split;
    const char16_t* scheme;
    const char16_t* host;
    unsigned port;
    const char16_t* rest;
  } cases[] = {
      {u"http://h", true, u"http", u"h", 0, u""},
      {u"HTTPS://Stats.Test:8443/in?x#y", true, u"https", u"Stats.Test", 8443, u"/in?x#y"},
      {u"ftp://u:pw@h:21/f", true, u"ftp", u"h", 21, u"/f"},  // the last "@" ends the user part
      {u"http://a@b@h?q", true, u"http", u"h", 0, u"?q"},
      {u"http://h#f", true, u"http", u"h", 0, u"#f"},
      {u"http://h:1/", true, u"http", u"h", 1, u"/"},
      {u"http://h:65535", true, u"http", u"h", 65535, u""},
      {u"http://h:00080/", true, u"http", u"h", 80, u"/"},
      {u"no scheme", false},
      {u"://h/", false},
      {u"http:///x", false},
      {u"http://u@:80/", false},
      {u"http://h:/", false},
      {u"http://h:0/", false},
      {u"http://h:65536/", false},
      {u"http://h:000080/", false},  // six digits
      {u"http://h:8o/", false},
      {u"http://h:+80/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.address));
    AddressAuthority parts;
    // Preset to a non-zero port so a failed split can be seen to reset it.
    parts.port = 7;
    ASSERT_EQ(SplitAddressAuthority(c.address, parts), c.split);
    if (!c.split) {
      EXPECT_EQ(parts.port, 0) << "a failed split leaves nothing behind";
      continue;
    }
    EXPECT_EQ(TextToUtf8(parts.scheme), TextToUtf8(c.scheme));
    EXPECT_EQ(TextToUtf8(parts.host), TextToUtf8(c.host));
    EXPECT_EQ(parts.port, c.port);
    // The rest is the original address from restStart onward, so a wrong index shows as a
    // different tail.
    EXPECT_EQ(TextToUtf8(TextView(c.address).substr(parts.restStart)), TextToUtf8(c.rest));
  }
}

}  // namespace
}  // namespace kavrel
