#include "client/stats/server_address.h"

#include <utility>

#include "common/text/address_authority.h"

namespace kavrel {

bool ParseServerAddress(const Text& address, ServerAddress& parts) {
  parts = ServerAddress();
  AddressAuthority front;
  if (!SplitAddressAuthority(address, front)) return false;
  ServerAddress result;
  if (front.scheme == u"http") {
    result.serviceType = ServiceType::kHttp;
    result.port = 80;
  } else if (front.scheme == u"https") {
    result.serviceType = ServiceType::kHttps;
    result.port = 443;
  } else {
    return false;
  }
  if (front.port != 0) result.port = front.port;
  result.host = std::move(front.host);
  const std::size_t authorityEnd = front.restStart;
  // The path starts at the authority's end: "/", or a query or fragment
  // that then stands on the root.
  Text object(1, u'/');
  if (authorityEnd < address.size())
    object.append(address, address[authorityEnd] == u'/' ? authorityEnd + 1 : authorityEnd,
                  Text::npos);
  result.object = std::move(object);
  parts = result;
  return true;
}

}  // namespace kavrel
