// Lists: the list control with its scrolling body and scroll bar, the rows
// of lists and combo boxes, and the item look both share.
#pragma once

#include <vector>

#include "ui/control.h"
#include "ui/scroll_bar.h"

namespace kavrel {

class CListUI;

// Gives the texts of the columns of callback rows.
class IListCallbackUI {
 public:
  virtual Text GetItemText(CControlUI* item, int index, int subItem) = 0;

 protected:
  ~IListCallbackUI() = default;
};

// The scrolling body of a list that holds its rows: a row's parent is the
// body, the body's parent is the list.
class CListBodyUI : public CContainerUI {
 public:
  explicit CListBodyUI(CListUI* owner) : owner_(owner) {}
  TextView GetClass() const override { return u"ListBodyUI"; }
  int GetScrollPos() const { return scrollPos_; }
  void SetScrollPos(int pos);
  int ContentHeight() const;
  CControlUI* FindControl(UiPoint p) override;
  void Paint(UiCanvas& canvas, const UiRect& dirty) override;

 protected:
  void LayoutChildren(const UiRect& area) override;

 private:
  CListUI* owner_;
  int scrollPos_ = 0;
};

// A row of a list or combo box. Its index is its place among the rows.
class CListElementUI : public CControlUI {
 public:
  CListElementUI() { textPadding_ = UiRect{4, 0, 4, 0}; }
  TextView GetClass() const override { return u"ListElementUI"; }
  // The list or combo box the row belongs to.
  CControlUI* GetOwner() const;
  int GetIndex() const;
  bool IsSelected() const { return selected_; }
  void SetSelectedState(bool s) {
    selected_ = s;
    Invalidate();
  }
  void DoEvent(UiEvent& event) override;

 protected:
  void PaintBackground(UiCanvas& canvas) override;
  bool selected_ = false;
};

class CListLabelElementUI : public CListElementUI {
 public:
  TextView GetClass() const override { return u"ListLabelElementUI"; }
};

// A row whose column texts come from the list's IListCallbackUI (or, when
// no callback is set, from the texts given with SetColumnText).
class CListTextElementUI : public CListElementUI {
 public:
  TextView GetClass() const override { return u"ListTextElementUI"; }
  Text GetText() const override;
  Text GetColumnText(int column) const;
  void SetColumnText(int column, TextView text);

 protected:
  void PaintText(UiCanvas& canvas) override;

 private:
  std::vector<Text> columns_;
};

// Shared item colours of lists and combo boxes.
struct UiListInfo {
  int itemHeight = 22;
  UiColor itemTextColor = 0xFF000000u;
  UiColor itemBkColor = 0;
  UiColor hotBkColor = 0;
  UiColor selectedBkColor = 0xFF3A6EA5u;
  UiColor selectedTextColor = 0xFFFFFFFFu;
  int itemFont = -1;
  unsigned itemAlign = kAlignLeft | kAlignVCenter | kAlignSingleLine | kAlignEndEllipsis;
  std::vector<int> columnWidths;  // callback rows: widths of the columns
};

class CListUI : public CContainerUI {
 public:
  CListUI();
  TextView GetClass() const override { return u"ListUI"; }
  bool WantsFocus() const override { return true; }

  // Rows live in the body; these work on the rows, not on the body itself.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;
  int GetItemCount() const { return body_->GetCount(); }
  CControlUI* GetItem(int index) const { return body_->GetItemAt(index); }

  int GetCurSel() const { return curSel_; }
  // Selects a row (-1 clears), scrolls it into view and sends "itemselect"
  // when the selection changed; false for an index out of range.
  bool SelectItem(int index, bool takeFocus = false);
  void PageUp();
  void PageDown();
  void Scroll(int delta);

  CListBodyUI* GetBody() const { return body_; }
  CScrollBarUI* GetVerticalScrollBar() const { return vscroll_; }
  IListCallbackUI* GetTextCallback() const { return callback_; }
  void SetTextCallback(IListCallbackUI* cb) {
    callback_ = cb;
    Invalidate();
  }
  UiListInfo& GetListInfo() { return info_; }
  const UiListInfo& GetListInfo() const { return info_; }

  bool SetAttribute(TextView name, TextView value) override;
  void DoEvent(UiEvent& event) override;
  void SyncScrollBar();

 protected:
  void LayoutChildren(const UiRect& area) override;

 private:
  CListBodyUI* body_;
  CScrollBarUI* vscroll_;
  IListCallbackUI* callback_ = nullptr;
  UiListInfo info_;
  int curSel_ = -1;
};

}  // namespace kavrel
