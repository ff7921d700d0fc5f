// The automation methods the player control serves, by dispatch id, with the
// one argument each takes. The client's player host calls the first eleven
// (configuration, start, state query, address, channel name, play, stop);
// the diagnostics after them are for tests and benchmarks.
//
// Every method is invoked with DISPATCH_METHOD (a state query may also come
// as a property get). A call with named arguments, the wrong number of
// arguments or an argument of the wrong type is refused with the usual
// DISP_E_ code; an unknown id answers DISP_E_MEMBERNOTFOUND.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include <cstdint>
#include <string>

namespace kavrel::player {

enum DispatchId : DISPID {
  kDispIdlePage = 115,    // text: full path of the idle page ("...\logo.html")
  kDispLanguage = 61,     // text: "en_US", "ko_KR"
  kDispAuthAddress = 81,  // text: the authorisation address (kept, never logged)
  kDispUserId = 41,       // text: the signed-in user id (kept, never logged)
  kDispPassword = 51,     // text: the password (kept, never logged)
  kDispStart = 112,       // none: configuration is complete
  kDispState = 105,       // integer selector -> integer (1: ready; 2: busy playing)
  kDispAddress = 11,      // text: the stream address; empty clears it
  kDispChannelName = 21,  // text: the channel name; empty clears it
  kDispPlay = 100,        // none
  kDispStop = 101,        // none

  // Diagnostics.
  kDispPositionMs = 900,    // none -> playback position in milliseconds
  kDispFramesDrawn = 901,   // none -> frames drawn since the last play
  kDispPhase = 902,         // none -> player::Phase as a number
  kDispPresenter = 903,     // none -> "gdi" or "swapchain"
  kDispFirstFrameMs = 904,  // none -> milliseconds from play to the first frame drawn, -1 before it
  kDispRetiring = 905,      // none -> engines of this process still being let go of
  kDispEnginesHeld = 906,   // none -> engines let go of that the media stack still holds
};

enum class ArgKind { kNone, kText, kInteger };

// The argument a method takes; false for an unknown id.
bool ArgumentOf(DISPID id, ArgKind& kind);

// Reads the single argument of a call (or checks there is none) as `kind`
// asks. S_OK, DISP_E_NONAMEDARGS, DISP_E_BADPARAMCOUNT or
// DISP_E_TYPEMISMATCH (with `*argError` 0 when given).
HRESULT ReadArgument(const DISPPARAMS* params, ArgKind kind, std::u16string& text,
                     std::int32_t& number, UINT* argError);

}  // namespace kavrel::player
