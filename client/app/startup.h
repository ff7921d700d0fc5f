// The client's start: the single-instance rule and the run of the main
// window.
//
// A named marker "Kavrel" tells the first client from later starts. A later
// start hands over to the running client: the first top-level window
// carrying the property "Kavrel" is restored (or brought forward and
// flashed) and the later start ends silently; when no such window exists
// yet (the first client is still starting, or closing) the viewer is told
// "APP_SINGLE_INSTANCE". A marker that cannot be made: "APP_MUTEX_FAILED".
// User-interface thread.
#pragma once

#include <windows.h>

#include "common/platform/effects.h"

namespace kavrel {

constexpr char16_t kInstanceMarker[] = u"Kavrel";

// True when this process is the first client and goes on starting; false
// when it must end (after the hand-over or the message).
bool ClaimFirstInstance(const Effects& effects);

// The whole client after the instance check: skin folder, common controls,
// COM, the main window and the message loop. Answers the process's exit
// code. `instance` is the program module (its icons and resources).
int RunClient(HINSTANCE instance, const Effects& effects);

}  // namespace kavrel
