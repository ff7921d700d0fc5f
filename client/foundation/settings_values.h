// Multi-part settings values: the server lists, the remembered login and the
// advertisement state keep their parts each followed by kSettingsSeparator
// ("a<EOF>b<EOF>"). One split and one join for all of them. Any thread; no
// state.
#pragma once

#include <vector>

#include "common/platform/text.h"

namespace kavrel {

// What becomes of the text after the last separator, which a value written
// by JoinSettingsValue never has: the lists and the remembered login drop
// it; the advertisement values ("time<EOF>page", or an address alone) keep
// it as their last part.
enum class UnendedPart { kDropped, kKept };

// The parts of `value` in order, each the text before its separator (empty
// parts included). With kKept, text after the last separator is one more
// part, unless it is empty.
std::vector<Text> SplitSettingsValue(TextView value, UnendedPart unended);

// Each part followed by the separator.
Text JoinSettingsValue(const std::vector<Text>& parts);

}  // namespace kavrel
