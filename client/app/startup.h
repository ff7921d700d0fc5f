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
#include "common/platform/text.h"

namespace kavrel {

constexpr char16_t kInstanceMarker[] = u"Kavrel";

// Settles a replacement of installed files that a crash interrupted (the
// updater's journal in the update folder), finishing it forward or rolling
// it back, so this start runs a whole old or a whole new installation.
// `programFolder` ends in a separator, as ProgramFolder() answers it.
// False when the updater is replacing the installation right now: this
// start must end without touching anything, since the updater starts the
// client itself once the new files are in place.
bool SettleInterruptedUpdate(const Text& programFolder);

// True when this process is the first client and goes on starting; false
// when it must end (after the hand-over or the message).
bool ClaimFirstInstance(const Effects& effects);

// The whole client: the settling of an interrupted update (before anything
// else, a later start included), the instance check, skin folder, common controls,
// COM, the main window and the message loop. Answers the process's exit
// code. `instance` is the program module (its icons and resources).
int RunClient(HINSTANCE instance, const Effects& effects);

}  // namespace kavrel
