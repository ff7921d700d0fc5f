// The client's version, kept in one place: the program's version resource,
// the upgrade check, the usage records and the support tool all read it, and
// the build takes its project version from the numbers below.
#pragma once

#define KAVREL_VERSION_MAJOR 1
#define KAVREL_VERSION_MINOR 5
#define KAVREL_VERSION_PATCH 0
#define KAVREL_VERSION_BUILD 5
#define KAVREL_VERSION_TEXT "1.5.0.5"

// The resource compiler reads only the numbers and the text above.
#ifndef RC_INVOKED
namespace kavrel {

constexpr char16_t kClientVersion[] = u"" KAVREL_VERSION_TEXT;

}  // namespace kavrel
#endif
