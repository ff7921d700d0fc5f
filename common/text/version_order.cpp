/*
 * Orders version texts code unit by code unit with ASCII letters folded to lower case; when one is
 * a prefix of the other, the shorter sorts first.
 */
#include "common/text/version_order.h"

#include <algorithm>

#include "common/platform/ascii.h"

namespace kavrel {

int CompareVersionText(TextView a, TextView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace kavrel
