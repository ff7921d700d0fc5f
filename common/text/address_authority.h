// The front of an address "scheme://[user@]host[:port][/path][?query][#frag]",
// as the statistics reporter and the updater's downloads take it apart; each
// decides itself which schemes it accepts and what it does with the rest.
// Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/platform/text.h"

namespace kavrel {

struct AddressAuthority {
  Text scheme;             // A-Z folded to a-z
  Text host;               // without the user part
  std::uint16_t port = 0;  // 0: the address names none
  // Where the authority ends and the path, query or fragment (if any) starts.
  std::size_t restStart = 0;
};

// False when no non-empty scheme comes before "://", the host is empty, or a
// port is named that is not 1 to 5 digits with a value from 1 to 65535.
bool SplitAddressAuthority(TextView address, AddressAuthority& parts);

}  // namespace kavrel
