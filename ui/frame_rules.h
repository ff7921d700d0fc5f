// The non-client rules every skinned window shares, as decisions without a
// window: which part of the frame a point is over (sizing edges from the
// skin's size-box insets, the caption strip for dragging) and whether and
// where a window gets its rounded region. The Windows base window
// (skinned_window.h) answers WM_NCHITTEST and WM_SIZE with these.
#pragma once

#include <initializer_list>
#include <vector>

#include "common/platform/text.h"
#include "ui/geometry.h"

namespace kavrel {

class CControlUI;

// The system's hit-test codes for the parts a skinned window reports.
enum class FrameHit : int {
  Client = 1,
  Caption = 2,
  Left = 10,
  Right = 11,
  Top = 12,
  TopLeft = 13,
  TopRight = 14,
  Bottom = 15,
  BottomLeft = 16,
  BottomRight = 17,
};

struct FrameRules {
  // Sizing edges from the skin's size-box insets while not maximised.
  bool sizable = true;
  // Control classes that keep their clicks in the caption strip (a drag does
  // not start over them). The main window: buttons, options and texts.
  std::vector<Text> clickableInCaption = {u"ButtonUI", u"OptionUI", u"TextUI"};
};

struct FrameGeometry {
  UiRect client;   // the client rectangle
  UiRect sizeBox;  // the skin's size-box insets
  UiRect caption;  // the skin's caption: left and right insets, top and bottom absolute
  bool maximised = false;
};

// Where `p` (client coordinates) lies: a sizing edge or corner (only when
// sizable and not maximised), the caption when a control that is not
// clickable in the caption lies under it inside the caption rectangle, the
// client area otherwise. `under` is the control under the point, or null.
FrameHit HitTestFrame(const FrameRules& rules, const FrameGeometry& g, UiPoint p,
                      const CControlUI* under);

// The rounded window region for a window of `windowSize`: the rectangle
// (0, 0)-(width + 1, height + 1) with the skin's corner ellipse. False (no
// region, and no absolute layout in the main window) when the window is
// minimised or the skin has no round corners.
bool RoundRegionFor(bool minimised, UiSize roundCorner, UiSize windowSize, UiRect& region);

}  // namespace kavrel
