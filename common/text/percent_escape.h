// Percent escapes of bytes in request addresses and form bodies: "%XY" with
// upper-case digits. Callers choose which bytes stand unescaped, since each
// server expects its own set. Any thread; no state.
#pragma once

#include <string>
#include <string_view>

namespace kavrel {

// "%XY" for `byte`, appended to `out`.
void AppendPercentEscape(std::string& out, unsigned char byte);

// `bytes` with every byte escaped except ASCII letters and digits and the
// characters of `keptPunctuation`.
std::string PercentEscape(std::string_view bytes, std::string_view keptPunctuation);

// The punctuation left standing in the values the client sends the service
// and its statistics server (the login cookie, the statistics form body).
inline constexpr std::string_view kServiceUnescaped = "/.";

// Each "%" followed by two hexadecimal digits (either case) becomes the byte
// they spell; any other "%" stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace kavrel
