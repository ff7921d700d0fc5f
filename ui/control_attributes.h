// Helpers the controls share to read their skin attributes and fit their
// sizes; used only by the control sources of this folder.
#pragma once

#include <functional>

#include "ui/attributes.h"

namespace kavrel {

// Reads one attribute value into a setter when the value parses; false
// (and the setter not called) when it does not.
template <typename T, typename Parse, typename Set>
bool ApplyParsed(TextView value, Parse parse, Set set) {
  T v{};
  if (!parse(value, &v)) return false;
  set(v);
  return true;
}

inline bool ApplyInt(TextView value, const std::function<void(int)>& set) {
  return ApplyParsed<int>(value, ParseUiInt, set);
}
inline bool ApplyBool(TextView value, const std::function<void(bool)>& set) {
  return ApplyParsed<bool>(value, ParseUiBool, set);
}
inline bool ApplyColor(TextView value, const std::function<void(UiColor)>& set) {
  return ApplyParsed<UiColor>(value, ParseUiColor, set);
}
inline bool ApplyRect(TextView value, const std::function<void(const UiRect&)>& set) {
  return ApplyParsed<UiRect>(value, ParseUiRect, set);
}
inline bool ApplyImage(TextView value, const std::function<void(const UiImage&)>& set) {
  return ApplyParsed<UiImage>(value, ParseUiImage, set);
}

// A size kept within a control's minimum and maximum (0: no maximum), never
// negative.
inline int ClampToLimits(int v, int minimum, int maximum) {
  if (maximum > 0 && v > maximum) v = maximum;
  if (v < minimum) v = minimum;
  return v < 0 ? 0 : v;
}

}  // namespace kavrel
