// Lists: the list control with its scrolling body and scroll bar, the rows
// of lists and combo boxes, the item look both share and what a row needs
// from its owner.
#pragma once

#include <optional>
#include <vector>

#include "ui/control.h"
#include "ui/scroll_bar.h"

namespace kavrel {

class CListElementUI;
class CListUI;

// Gives the texts of the columns of callback rows.
class IListCallbackUI {
 public:
  virtual Text GetItemText(CControlUI* item, int index, int subItem) = 0;

 protected:
  ~IListCallbackUI() = default;
};

// The look of the rows of a list or combo box, read from the owner's item
// attributes.
struct UiListInfo {
  int itemHeight = 22;
  UiColor itemTextColor = 0xFF000000u;
  UiColor itemBkColor = 0;
  UiColor hotBkColor = 0;
  UiColor selectedBkColor = 0xFF3A6EA5u;
  UiColor selectedTextColor = 0xFFFFFFFFu;
  int itemFont = -1;
  unsigned itemAlign = kAlignLeft | kAlignVCenter | kAlignSingleLine | kAlignEndEllipsis;
  std::vector<int> columnWidths;  // text rows: widths of the columns

  // One item attribute of the skin ("itemheight", "itemtextcolor",
  // "itembkcolor", "itemhotbkcolor", "itemselectedbkcolor",
  // "itemselectedtextcolor", "itemfont", "itemalign", "columns"). Empty
  // when `name` is none of them; otherwise whether the value was read (a
  // value that does not parse leaves the look as it was).
  std::optional<bool> SetAttribute(TextView name, TextView value);
};

// What a row needs from the list or combo box that holds it. The owner
// tells each row it takes in (CListElementUI::SetOwner).
class IListOwnerUI {
 public:
  // The owner as a control (its name, its manager).
  virtual CControlUI* GetOwnerControl() = 0;
  virtual const UiListInfo& GetListInfo() const = 0;
  // Null when the text rows show their own texts.
  virtual IListCallbackUI* GetTextCallback() const = 0;
  // The place of `row` among the owner's rows; -1 when it is not one.
  virtual int GetRowIndex(const CControlUI* row) const = 0;
  // A press or double-click on `row` (which the owner's notifications may
  // delete).
  virtual void RowPressed(CListElementUI* row, bool doubleClick) = 0;

 protected:
  ~IListOwnerUI() = default;
};

// Moves the selected look of an owner's rows from `from` to `to` (either may
// be null or a control that is no row).
void MoveRowSelection(CControlUI* from, CControlUI* to);

// The scrolling body of a list that holds its rows: a row's parent is the
// body, the body's parent is the list.
class CListBodyUI : public CContainerUI {
 public:
  explicit CListBodyUI(CListUI* owner) : owner_(owner) {}
  TextView GetClass() const override { return u"ListBodyUI"; }
  int GetScrollPos() const { return scrollPos_; }
  void SetScrollPos(int pos);
  int ContentHeight() const;
  // Rows added here belong to the list.
  bool AddAt(CControlUI* control, int index) override;
  CControlUI* FindControl(UiPoint p) override;
  void Paint(UiCanvas& canvas, const UiRect& dirty) override;

 protected:
  void LayoutChildren(const UiRect& area) override;

 private:
  CListUI* owner_;
  int scrollPos_ = 0;
};

// A row of a list or combo box. Its index is its place among the rows. It
// draws in the owner's item look (colours for its state, item font and
// alignment) without changing its own attributes.
class CListElementUI : public CControlUI {
 public:
  CListElementUI() { textPadding_ = UiRect{4, 0, 4, 0}; }
  TextView GetClass() const override { return u"ListElementUI"; }
  // The list or combo box the row belongs to; null before it joins one.
  CControlUI* GetOwner() const { return owner_ ? owner_->GetOwnerControl() : nullptr; }
  IListOwnerUI* GetListOwner() const { return owner_; }
  void SetOwner(IListOwnerUI* owner) { owner_ = owner; }
  int GetIndex() const { return owner_ ? owner_->GetRowIndex(this) : -1; }
  bool IsSelected() const { return selected_; }
  void SetSelectedState(bool s) {
    selected_ = s;
    Invalidate();
  }
  void DoEvent(UiEvent& event) override;
  void SetManager(CControlManagerUI* manager, CControlUI* parent) override;

 protected:
  // How the row's texts are drawn: the owner's item look over the row's own.
  struct TextStyle {
    UiColor color;
    int font;
    unsigned align;
  };
  TextStyle GetTextStyle() const;
  void PaintBackground(UiCanvas& canvas) override;
  void PaintText(UiCanvas& canvas) override;
  bool selected_ = false;

 private:
  IListOwnerUI* owner_ = nullptr;
};

class CListLabelElementUI : public CListElementUI {
 public:
  TextView GetClass() const override { return u"ListLabelElementUI"; }
};

// A row whose column texts come from the owner's IListCallbackUI (or, when
// there is none, from the texts given with SetColumnText), drawn in the
// owner's column widths.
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

class CListUI : public CContainerUI, public IListOwnerUI {
 public:
  CListUI();
  TextView GetClass() const override { return u"ListUI"; }
  bool WantsFocus() const override { return true; }
  bool WantsWheel() const override { return true; }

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
  IListCallbackUI* GetTextCallback() const override { return callback_; }
  void SetTextCallback(IListCallbackUI* cb) {
    callback_ = cb;
    Invalidate();
  }
  UiListInfo& GetListInfo() { return info_; }
  const UiListInfo& GetListInfo() const override { return info_; }
  CControlUI* GetOwnerControl() override { return this; }
  int GetRowIndex(const CControlUI* row) const override { return body_->GetItemIndex(row); }
  // A press selects the row, takes the focus and sends "itemclick" from
  // the row; a double-click sends "itemdoubleclick".
  void RowPressed(CListElementUI* row, bool doubleClick) override;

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
