// Containers that arrange their children: stacked vertically or
// horizontally (fixed sizes first, the rest shared), or one page at a time.
#pragma once

#include "ui/control.h"

namespace kavrel {

// Stacks the flowing children along one axis: fixed sizes (within their
// limits) first, then what is left shared equally among the others, the
// last taking the remainder; across the axis each child fills the layout
// unless it has a fixed size. Padding and childpadding keep their room.
class CStackLayoutUI : public CContainerUI {
 public:
  enum class Axis { kVertical, kHorizontal };

 protected:
  explicit CStackLayoutUI(Axis axis) : axis_(axis) {}
  void LayoutChildren(const UiRect& area) override;

 private:
  Axis axis_;
};

class CVerticalLayoutUI : public CStackLayoutUI {
 public:
  CVerticalLayoutUI() : CStackLayoutUI(Axis::kVertical) {}
  TextView GetClass() const override { return u"VerticalLayoutUI"; }
};

class CHorizontalLayoutUI : public CStackLayoutUI {
 public:
  CHorizontalLayoutUI() : CStackLayoutUI(Axis::kHorizontal) {}
  TextView GetClass() const override { return u"HorizontalLayoutUI"; }
};

// Shows one child at a time, each filling the layout.
class CTabLayoutUI : public CContainerUI {
 public:
  TextView GetClass() const override { return u"TabLayoutUI"; }
  int GetCurSel() const { return curSel_; }
  // False for an index outside the pages.
  bool SelectItem(int index);
  bool Add(CControlUI* control) override;
  bool SetAttribute(TextView name, TextView value) override;

 private:
  void ShowOnly(int index);
  int curSel_ = 0;
};

}  // namespace kavrel
