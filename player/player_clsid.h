// The class identifier of Kavrel's stream player control, the in-process COM
// server kavrel_player.dll. The client's player host creates the control by
// this identifier unless configured otherwise.
#pragma once

#include <guiddef.h>

namespace kavrel::player {

// {B7E66DC5-7AB6-43B3-A9F0-784BCB9B6393}
inline constexpr GUID kPlayerClsid = {
    0xb7e66dc5, 0x7ab6, 0x43b3, {0xa9, 0xf0, 0x78, 0x4b, 0xcb, 0x9b, 0x63, 0x93}};
inline constexpr char16_t kPlayerClsidText[] = u"{B7E66DC5-7AB6-43B3-A9F0-784BCB9B6393}";
inline constexpr char16_t kPlayerProgId[] = u"Kavrel.Player.1";

}  // namespace kavrel::player
