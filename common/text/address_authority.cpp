/*
 * Splits an address into its lower-cased scheme, its host without any user part, an optional port
 * and the index where the rest begins, answering false when any part is missing or malformed.
 */
#include "common/text/address_authority.h"

#include <utility>

#include "common/platform/ascii.h"

namespace kavrel {
namespace {

bool ReadPort(TextView digits, std::uint16_t& port) {
  if (digits.empty() || digits.size() > 5) return false;
  std::uint64_t value = 0;
  // All characters must be digits; "00080" reads as 80, and "8o" fails because only one digit is
  // read.
  if (ReadDecimalDigits(digits, value) != digits.size()) return false;
  if (value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

bool SplitAddressAuthority(TextView address, AddressAuthority& parts) {
  // Cleared first so a failed split leaves default parts, with port 0.
  parts = AddressAuthority();
  const std::size_t schemeEnd = address.find(u"://");
  if (schemeEnd == TextView::npos || schemeEnd == 0) return false;
  const std::size_t authorityStart = schemeEnd + 3;
  // The authority runs to the first "/", "?" or "#", or to the end.
  std::size_t authorityEnd = address.find_first_of(u"/?#", authorityStart);
  if (authorityEnd == TextView::npos) authorityEnd = address.size();
  TextView authority = address.substr(authorityStart, authorityEnd - authorityStart);
  // The last "@" ends the user part, so "a@b@h" leaves "h" and a password holding ":" is dropped
  // before the port search.
  const std::size_t at = authority.rfind(u'@');
  if (at != TextView::npos) authority.remove_prefix(at + 1);
  AddressAuthority result;
  const std::size_t colon = authority.find(u':');
  if (colon != TextView::npos) {
    if (!ReadPort(authority.substr(colon + 1), result.port)) return false;
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return false;
  result.scheme = LowerAscii(address.substr(0, schemeEnd));
  result.host = Text(authority);
  result.restStart = authorityEnd;
  parts = std::move(result);
  return true;
}

}  // namespace kavrel
