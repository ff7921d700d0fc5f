// Decimal numbers read out of protocol text: service answers, catalogue
// fields, update lists and HTTP headers.
//
// The readers are lenient the way the service's own writers expect: they
// take what they can and never fail. Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/platform/ascii.h"  // ReadDecimalDigits, the unsigned reader
#include "common/platform/text.h"

namespace kavrel {

// A signed number: leading white space (space, tab, line feed, vertical tab,
// form feed, carriage return), an optional sign, then the digits up to the
// first other character. No digits give 0; a value beyond the range gives
// the nearest limit.
std::int64_t ReadDecimalInt64(TextView text);
std::int32_t ReadDecimalInt32(TextView text);

}  // namespace kavrel
