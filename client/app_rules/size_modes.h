// The main window's size modes as decisions: compact (side panel hidden) and
// normal, and what maximising and restoring do to the window's size so that
// the panel's width is given back or taken away when the mode changed while
// the window was maximised. The window applies the answers (button
// visibility, minimum size, window size).
#pragma once

#include "client/app_rules/main_layout.h"
#include "ui/geometry.h"

namespace kavrel {

struct SizeModeState {
  int PanelShown = 1;
  int PanelShownAtMaximize = 1;
  UiSize SavedClientSize{936, 529};
};

// What a change of mode asks of the window.
struct ModeChange {
  bool changed = false;  // false: the window is already in that mode; nothing to do
  UiSize minSize;        // the new minimum window size
  bool resize = false;   // set the window size to newSize (keeping left and top)
  UiSize newSize;
};

// Compact mode: the panel hidden, its width given up by the window unless it
// is maximised; `k.PanelWidth` becomes 0.
ModeChange EnterCompactMode(SizeModeState& s, LayoutConstants& k, bool maximised,
                            UiSize windowSize);
// Normal mode: the panel shown again at its full width, the window widened
// by it unless maximised.
ModeChange EnterNormalMode(SizeModeState& s, LayoutConstants& k, bool maximised, UiSize windowSize);

// Before the window is maximised by the client (or a caption double click
// while not maximised): the size to come back to.
void SaveClientSize(SizeModeState& s, UiSize clientSize);
// After the window became maximised, in any way.
void NoteMaximised(SizeModeState& s);
// After the window became restored, in any way: true with the size the
// window must take when the mode changed while it was maximised.
bool SizeAfterRestore(const SizeModeState& s, const LayoutConstants& k, UiSize& size);

}  // namespace kavrel
