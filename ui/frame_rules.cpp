/*
 * Decides a skinned window's non-client hit and rounded region without touching a window.
 * HitTestFrame checks sizing edges and corners first, then the caption strip, and otherwise
 * reports client.
 */
#include "ui/frame_rules.h"

#include <algorithm>

#include "ui/controls.h"

namespace kavrel {

FrameHit HitTestFrame(const FrameRules& rules, const FrameGeometry& g, UiPoint p,
                      const CControlUI* under) {
  const UiRect& r = g.client;
  // Edges win over the caption. With a left inset of 4 and client left 0, x from 0 to 3 is the
  // left edge.
  if (rules.sizable && !g.maximised) {
    const UiRect& box = g.sizeBox;
    bool left = p.x < r.left + box.left;
    bool right = p.x > r.right - box.right;
    if (p.y < r.top + box.top)
      return left ? FrameHit::TopLeft : right ? FrameHit::TopRight : FrameHit::Top;
    if (p.y > r.bottom - box.bottom)
      return left ? FrameHit::BottomLeft : right ? FrameHit::BottomRight : FrameHit::Bottom;
    if (left) return FrameHit::Left;
    if (right) return FrameHit::Right;
  }
  const UiRect& c = g.caption;
  // Caption left and right are insets from the client sides; its top and bottom are absolute y
  // values.
  bool inCaption =
      p.x >= r.left + c.left && p.x < r.right - c.right && p.y >= c.top && p.y < c.bottom;
  // With no control under the point, a click inside the caption still counts as client.
  if (inCaption && under) {
    TextView cls = under->GetClass();
    bool clickable = std::any_of(rules.clickableInCaption.begin(), rules.clickableInCaption.end(),
                                 [&](const Text& k) { return cls == k; });
    if (!clickable) return FrameHit::Caption;
  }
  return FrameHit::Client;
}

bool RoundRegionFor(bool minimised, UiSize roundCorner, UiSize windowSize, UiRect& region) {
  if (minimised || (roundCorner.cx == 0 && roundCorner.cy == 0)) return false;
  // The region is one pixel wider and taller than the window.
  region = UiRect{0, 0, windowSize.cx + 1, windowSize.cy + 1};
  return true;
}

}  // namespace kavrel
