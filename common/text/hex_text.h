// Bytes written as hexadecimal text: cipher output, digests, traces.
// (The value of one digit is HexDigitValue in common/platform/ascii.h.)
// Any thread; no state.
#pragma once

#include <string>
#include <string_view>

namespace kavrel {

enum class HexCase { kUpper, kLower };

// Two digits for `byte`, high half first, appended to `out`.
void AppendHexByte(std::string& out, unsigned char byte, HexCase letters);

// Two digits for each byte.
std::string BytesToHex(std::string_view bytes, HexCase letters);

// The bytes that the leading pairs of hexadecimal digits (either case) of
// `digits` spell, up to the first pair that is not two digits. True when
// that was all of `digits`.
bool HexToBytes(std::string_view digits, std::string& bytes);

}  // namespace kavrel
