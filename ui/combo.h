#pragma once

#include "ui/list.h"

namespace kavrel {

// A combo box: a field showing the selected row and a drop-down list of
// rows. The rows stay children of the combo box; the drop-down window shows
// them while it is open.
class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  TextView GetClass() const override { return u"ComboUI"; }
  Text GetText() const override;
  int GetCurSel() const { return curSel_; }
  bool SelectItem(int index, bool takeFocus = false);
  int GetItemCount() const { return GetCount(); }
  const UiSize& GetDropBoxSize() const { return dropBoxSize_; }
  void SetDropBoxSize(UiSize s) { dropBoxSize_ = s; }
  // The rows' look: the same item attributes as a list's.
  UiListInfo& GetListInfo() { return info_; }
  const UiListInfo& GetListInfo() const override { return info_; }
  CControlUI* GetOwnerControl() override { return this; }
  IListCallbackUI* GetTextCallback() const override { return nullptr; }
  int GetRowIndex(const CControlUI* row) const override { return GetItemIndex(row); }
  // A row chosen in the drop-down becomes the selection and closes it.
  void RowPressed(CListElementUI* row, bool doubleClick) override;
  // A row inserted above the selection keeps the same row selected; the
  // row the skin's "selectedid" names is selected (without a
  // notification) when it is added.
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;
  bool IsDropped() const { return dropped_; }
  // Opens or closes the drop-down (through the manager's window system).
  void Activate();
  void SetDropped(bool d) {
    dropped_ = d;
    Invalidate();
  }

  bool SetAttribute(TextView name, TextView value) override;
  void DoEvent(UiEvent& event) override;
  CControlUI* FindControl(UiPoint p) override;
  void Paint(UiCanvas& canvas, const UiRect& dirty) override;

 protected:
  void LayoutChildren(const UiRect&) override {}

 private:
  UiSize dropBoxSize_{0, 150};
  UiListInfo info_;
  int curSel_ = -1;
  int skinSel_ = -1;  // "selectedid" waiting for its row
  bool dropped_ = false;
};

}  // namespace kavrel
