#include "client/app_rules/size_modes.h"

namespace kavrel {

ModeChange EnterCompactMode(SizeModeState& s, LayoutConstants& k, bool maximised,
                            UiSize windowSize) {
  ModeChange change;
  // Hiding a hidden panel again would raise the minimum width to the full
  // one while the window stays narrow.
  if (!s.PanelShown) return change;
  change.changed = true;
  s.PanelShown = 0;
  change.minSize = UiSize{k.NormalMinWidth - k.PanelWidth, k.MinHeight};
  if (!maximised) {
    change.resize = true;
    change.newSize = UiSize{windowSize.cx - k.PanelWidth, windowSize.cy};
  }
  k.PanelWidth = 0;
  return change;
}

ModeChange EnterNormalMode(SizeModeState& s, LayoutConstants& k, bool maximised,
                           UiSize windowSize) {
  ModeChange change;
  // Showing a shown panel again would widen the window once more.
  if (s.PanelShown) return change;
  change.changed = true;
  s.PanelShown = 1;
  k.PanelWidth = k.FullPanelWidth;
  change.minSize = UiSize{k.NormalMinWidth, k.MinHeight};
  if (!maximised) {
    change.resize = true;
    change.newSize = UiSize{windowSize.cx + k.PanelWidth, windowSize.cy};
  }
  return change;
}

void SaveClientSize(SizeModeState& s, UiSize clientSize) { s.SavedClientSize = clientSize; }

void NoteMaximised(SizeModeState& s) { s.PanelShownAtMaximize = s.PanelShown; }

bool SizeAfterRestore(const SizeModeState& s, const LayoutConstants& k, UiSize& size) {
  if (!s.PanelShownAtMaximize && s.PanelShown) {
    size = UiSize{s.SavedClientSize.cx + k.FullPanelWidth, s.SavedClientSize.cy};
    return true;
  }
  if (s.PanelShownAtMaximize && !s.PanelShown) {
    size = UiSize{s.SavedClientSize.cx - k.FullPanelWidth, s.SavedClientSize.cy};
    return true;
  }
  return false;
}

}  // namespace kavrel
