// A vertical scroll bar that shows a thumb for a scroll range and position.
#pragma once

#include "ui/control.h"

namespace kavrel {

class CScrollBarUI : public CControlUI {
 public:
  TextView GetClass() const override { return u"ScrollBarUI"; }
  int GetScrollRange() const { return range_; }
  void SetScrollRange(int range);
  int GetScrollPos() const { return scrollPos_; }
  void SetScrollPos(int pos);
  void SetThumbColor(UiColor c) {
    thumbColor_ = c;
    Invalidate();
  }
  bool SetAttribute(TextView name, TextView value) override;

 protected:
  void PaintStatusImage(UiCanvas& canvas) override;

 private:
  int range_ = 0;
  int scrollPos_ = 0;
  UiColor thumbColor_ = 0xFF6A7380u;
};

}  // namespace kavrel
