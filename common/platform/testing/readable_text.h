// Texts as UTF-8 for test expectations, so that a failure prints readable
// characters instead of UTF-16 code units. Test support only.
#pragma once

#include <string>
#include <vector>

#include "common/platform/text.h"

namespace kavrel {

inline std::string U8(const Text& text) { return TextToUtf8(text); }

inline std::vector<std::string> U8(const std::vector<Text>& texts) {
  std::vector<std::string> out;
  for (const Text& t : texts) out.push_back(TextToUtf8(t));
  return out;
}

}  // namespace kavrel
