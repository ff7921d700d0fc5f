/*
 * Keeps a scroll position clamped to 0..range and draws a proportional thumb down the bar's height
 * in the thumb colour; the range setter re-clamps the position, and both setters repaint.
 */
#include "ui/scroll_bar.h"

#include <algorithm>

#include "ui/control_attributes.h"

namespace kavrel {

void CScrollBarUI::SetScrollRange(int range) {
  range_ = range < 0 ? 0 : range;
  scrollPos_ = std::clamp(scrollPos_, 0, range_);
  Invalidate();
}

void CScrollBarUI::SetScrollPos(int pos) {
  scrollPos_ = std::clamp(pos, 0, range_);
  Invalidate();
}

bool CScrollBarUI::SetAttribute(TextView name, TextView value) {
  if (name == u"thumbcolor") return ApplyColor(value, [this](UiColor c) { SetThumbColor(c); });
  return CControlUI::SetAttribute(name, value);
}

void CScrollBarUI::PaintStatusImage(UiCanvas& canvas) {
  int h = pos_.Height();
  if (range_ <= 0 || h <= 0 || pos_.Width() <= 0) return;
  // Thumb length is h * h / (h + range), at least 8 and at most h: h 100 and range 300 give 25,
  // and the 64-bit product keeps large heights from overflowing.
  long long thumb = static_cast<long long>(h) * h / (h + range_);
  if (thumb < 8) thumb = 8;
  if (thumb > h) thumb = h;
  // The thumb travels h - thumb pixels as the position goes from 0 to range; with the numbers
  // above, position 300 puts it 75 down, flush with the bottom.
  int top = pos_.top + static_cast<int>((h - thumb) * scrollPos_ / range_);
  canvas.FillRect(UiRect{pos_.left, top, pos_.right, top + static_cast<int>(thumb)}, thumbColor_);
}

}  // namespace kavrel
