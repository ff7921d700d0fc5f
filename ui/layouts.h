// Containers that arrange their children: stacked vertically or
// horizontally (fixed sizes first, the rest shared), or one page at a time.
#pragma once

#include "ui/control.h"

namespace kavrel {

class CVerticalLayoutUI : public CContainerUI {
 public:
  TextView GetClass() const override { return u"VerticalLayoutUI"; }

 protected:
  void LayoutChildren(const UiRect& area) override;
};

class CHorizontalLayoutUI : public CContainerUI {
 public:
  TextView GetClass() const override { return u"HorizontalLayoutUI"; }

 protected:
  void LayoutChildren(const UiRect& area) override;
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
