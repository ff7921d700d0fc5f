/*
 * Splits and joins multi-part settings values; splitting a joined value gives its parts back in
 * either mode.
 */
#include "client/foundation/settings_values.h"

#include "client/foundation/settings_keys.h"

namespace kavrel {

std::vector<Text> SplitSettingsValue(TextView value, UnendedPart unended) {
  std::vector<Text> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = value.find(kSettingsSeparator, from);
    if (end == TextView::npos) break;
    parts.emplace_back(value.substr(from, end - from));
    from = end + kSettingsSeparatorLength;
  }
  // Trailing text counts only when kept and non-empty: "<EOF>page" gives "", "page", but "a<EOF>"
  // only "a".
  if (unended == UnendedPart::kKept && from < value.size()) parts.emplace_back(value.substr(from));
  return parts;
}

Text JoinSettingsValue(const std::vector<Text>& parts) {
  Text value;
  for (const Text& part : parts) {
    value += part;
    value += kSettingsSeparator;
  }
  return value;
}

}  // namespace kavrel
