/*
 * A list is a container with two fixed children, a body that holds the rows and a vertical scroll
 * bar. The row look shared by all rows is kept in UiListInfo. The list tracks the selected index
 * itself, shifts it as rows are added or removed, and moves the selected state between rows. The
 * body places rows top to bottom, offset by its scroll position, and limits painting and hit tests
 * to its own rectangle. Rows report presses to their owning list, which selects them and notifies
 * through the manager. After any change to content height or scroll position, the scroll bar is
 * synced from the body.
 */
#include "ui/list.h"

#include <algorithm>

#include "ui/control_attributes.h"
#include "ui/manager.h"

namespace kavrel {

// Returns nullopt for names that are not row attributes so the caller can try others; otherwise
// returns whether the value was read.
std::optional<bool> UiListInfo::SetAttribute(TextView name, TextView value) {
  if (name == u"itemheight") {
    return ApplyInt(value, [this](int v) {
      // A non-positive item height keeps the current one.
      if (v > 0) itemHeight = v;
    });
  }
  if (name == u"itemtextcolor") return ApplyColor(value, [this](UiColor c) { itemTextColor = c; });
  if (name == u"itembkcolor") return ApplyColor(value, [this](UiColor c) { itemBkColor = c; });
  if (name == u"itemhotbkcolor") return ApplyColor(value, [this](UiColor c) { hotBkColor = c; });
  if (name == u"itemselectedbkcolor") {
    return ApplyColor(value, [this](UiColor c) { selectedBkColor = c; });
  }
  if (name == u"itemselectedtextcolor") {
    return ApplyColor(value, [this](UiColor c) { selectedTextColor = c; });
  }
  if (name == u"itemfont") return ApplyInt(value, [this](int v) { itemFont = v; });
  if (name == u"itemalign") return ParseUiAlign(value, &itemAlign);
  if (name == u"columns") return ParseUiIntList(value, &columnWidths);
  return std::nullopt;
}

void MoveRowSelection(CControlUI* from, CControlUI* to) {
  // Either side may be null or a control that is not a row; only rows change state.
  if (auto* row = dynamic_cast<CListElementUI*>(from)) row->SetSelectedState(false);
  if (auto* row = dynamic_cast<CListElementUI*>(to)) row->SetSelectedState(true);
}

void CListBodyUI::SetScrollPos(int pos) {
  // The largest offset is the content below the visible area; for example, 500 of content in a
  // body 200 high scrolls from 0 to 300.
  int maximum = std::max(0, ContentHeight() - ChildArea().Height());
  int clamped = std::clamp(pos, 0, maximum);
  // An unchanged offset returns early, with no relayout or repaint.
  if (clamped == scrollPos_) return;
  scrollPos_ = clamped;
  // Rows are laid out at the new offset before the scroll bar reads it.
  LayoutChildren(ChildArea());
  owner_->SyncScrollBar();
  Invalidate();
}

int CListBodyUI::ContentHeight() const {
  int total = 0;
  // Rows without a fixed height use the list's item height.
  int defaultHeight = owner_->GetListInfo().itemHeight;
  for (CControlUI* row : items_) {
    if (row->IsVisible())
      total += row->GetFixedHeight() > 0 ? row->GetFixedHeight() : defaultHeight;
  }
  return total;
}

void CListBodyUI::LayoutChildren(const UiRect& area) {
  int maximum = std::max(0, ContentHeight() - area.Height());
  // Clamped again because the content or the area may have shrunk since the last scroll.
  scrollPos_ = std::clamp(scrollPos_, 0, maximum);
  // Rows start above the body by the scroll offset, so rows scrolled off get rectangles outside
  // it; Paint and FindControl cut them off.
  int y = area.top - scrollPos_;
  int defaultHeight = owner_->GetListInfo().itemHeight;
  for (CControlUI* row : items_) {
    if (!row->IsVisible()) continue;
    int h = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : defaultHeight;
    row->Arrange(UiRect{area.left, y, area.right, y + h});
    y += h;
  }
}

bool CListBodyUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  // Controls that are not rows are still added but get no owner.
  if (auto* row = dynamic_cast<CListElementUI*>(control)) row->SetOwner(owner_);
  return true;
}

CControlUI* CListBodyUI::FindControl(UiPoint p) {
  // Rows scrolled out of the body are not under any point.
  if (!visible_ || !pos_.Contains(p)) return nullptr;
  return CContainerUI::FindControl(p);
}

void CListBodyUI::Paint(UiCanvas& canvas, const UiRect& dirty) {
  if (!visible_) return;
  // Painting is clipped to the body, so partly scrolled rows draw nothing outside it.
  UiRect clip = pos_.Intersect(dirty);
  if (clip.IsEmpty()) return;
  canvas.PushClip(clip);
  CContainerUI::Paint(canvas, clip);
  canvas.PopClip();
}

void CListElementUI::DoEvent(UiEvent& event) {
  switch (event.type) {
    case UiEvent::kButtonDown:
    case UiEvent::kDoubleClick:
      // A press selects the row and a double-click notifies; a row without an owner ignores both.
      if (owner_) owner_->RowPressed(this, event.type == UiEvent::kDoubleClick);
      break;
    default: CControlUI::DoEvent(event);
  }
}

void CListElementUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  // A row taken out of its owner belongs to no list until one takes it in.
  if (!parent) owner_ = nullptr;
  CControlUI::SetManager(manager, parent);
}

CListElementUI::TextStyle CListElementUI::GetTextStyle() const {
  // Without an owner, the row uses its own control style.
  if (!owner_) return TextStyle{EffectiveTextColor(), font_, textAlign_};
  const UiListInfo& info = owner_->GetListInfo();
  const UiColor color = selected_ ? info.selectedTextColor : info.itemTextColor;
  // A disabled row uses the disabled colour even when selected. The row's own font wins when it is
  // non-negative, and alignment always comes from the list.
  return TextStyle{enabled_ ? color : disabledTextColor_, font_ >= 0 ? font_ : info.itemFont,
                   info.itemAlign};
}

void CListElementUI::PaintBackground(UiCanvas& canvas) {
  if (!owner_) {
    CControlUI::PaintBackground(canvas);
    return;
  }
  const UiListInfo& info = owner_->GetListInfo();
  // The row's own colour, then the list's colour for its state, then the
  // row's own picture (a mark such as the playing channel's) on top, so a
  // selected or hot row still shows its mark.
  if (HasColor(bkColor_)) canvas.FillRect(pos_, bkColor_);
  // The selected colour wins over the hot one, and the hot colour applies only when it has alpha.
  UiColor c = selected_ ? info.selectedBkColor
                        : (hot_ && HasColor(info.hotBkColor) ? info.hotBkColor : info.itemBkColor);
  if (HasColor(c)) canvas.FillRect(pos_, c);
  if (!bkImage_.empty()) canvas.DrawImage(bkImage_, pos_);
}

void CListElementUI::PaintText(UiCanvas& canvas) {
  Text text = GetText();
  if (text.empty()) return;
  const TextStyle style = GetTextStyle();
  canvas.DrawText(text, pos_.Deflate(textPadding_), style.color, style.font, style.align);
}

Text CListTextElementUI::GetText() const { return GetColumnText(0); }

Text CListTextElementUI::GetColumnText(int column) const {
  if (column < 0) return Text();
  // A text callback on the owner overrides the stored column texts.
  if (IListCallbackUI* cb = GetListOwner() ? GetListOwner()->GetTextCallback() : nullptr) {
    return cb->GetItemText(const_cast<CListTextElementUI*>(this), GetIndex(), column);
  }
  return static_cast<size_t>(column) < columns_.size() ? columns_[static_cast<size_t>(column)]
                                                       : Text();
}

void CListTextElementUI::SetColumnText(int column, TextView text) {
  // Columns are limited to 0 to 255, so the resize stays bounded.
  if (column < 0 || column > 255) return;
  if (columns_.size() <= static_cast<size_t>(column))
    columns_.resize(static_cast<size_t>(column) + 1);
  columns_[static_cast<size_t>(column)] = Text(text);
  Invalidate();
}

void CListTextElementUI::PaintText(UiCanvas& canvas) {
  std::vector<int> widths;
  if (GetListOwner()) widths = GetListOwner()->GetListInfo().columnWidths;
  // Without column widths the whole row is one cell.
  if (widths.empty()) widths.push_back(pos_.Width());
  const TextStyle style = GetTextStyle();
  int x = pos_.left;
  // Cells stop once past the right edge, and the last cell is cut there; for example, widths 100
  // and 100 on a row 150 wide give cells 0-100 and 100-150.
  for (size_t i = 0; i < widths.size() && x < pos_.right; ++i) {
    UiRect cell{x, pos_.top, std::min(pos_.right, x + widths[i]), pos_.bottom};
    Text t = GetColumnText(static_cast<int>(i));
    if (!t.empty())
      canvas.DrawText(t, cell.Deflate(textPadding_), style.color, style.font, style.align);
    x += widths[i];
  }
}

CListUI::CListUI() {
  body_ = new CListBodyUI(this);
  vscroll_ = new CScrollBarUI();
  vscroll_->SetFixedWidth(8);
  vscroll_->SetBkColor(0x40000000u);
  // The body goes at index 0 and the bar at index 1 through the base class, so neither counts as a
  // row.
  CContainerUI::AddAt(body_, 0);
  CContainerUI::AddAt(vscroll_, 1);
}

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetItemCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
  if (!control) return false;
  // An insert before the selection, or at its index, shifts it by one: selection 2 with an insert
  // at 1 becomes 3. Appending at the end leaves it in place.
  if (curSel_ >= 0 && index >= 0 && index <= curSel_ && index < GetItemCount()) ++curSel_;
  bool added = body_->AddAt(control, index);
  if (auto* row = dynamic_cast<CListElementUI*>(control)) {
    // The new row is marked selected only if it sits at the selected index.
    row->SetSelectedState(row->GetIndex() == curSel_ && curSel_ >= 0);
  }
  SyncScrollBar();
  return added;
}

bool CListUI::Remove(CControlUI* control) {
  int index = body_->GetItemIndex(control);
  if (index < 0) return false;
  // Removing the selected row clears the selection without a notification; removing an earlier row
  // shifts it down.
  if (index == curSel_) {
    curSel_ = -1;
  } else if (index < curSel_) {
    --curSel_;
  }
  body_->Remove(control);
  SyncScrollBar();
  return true;
}

void CListUI::RemoveAll() {
  curSel_ = -1;
  body_->RemoveAll();
  // An emptied list starts again at the top.
  body_->SetScrollPos(0);
  SyncScrollBar();
}

bool CListUI::SelectItem(int index, bool takeFocus) {
  // Index -1 is allowed and clears the selection. The focus is taken even when the row is already
  // selected.
  if (index < -1 || index >= GetItemCount()) return false;
  if (takeFocus) SetFocus();
  if (index == curSel_) return true;
  int old = curSel_;
  MoveRowSelection(GetItem(old), GetItem(index));
  curSel_ = index;
  if (CControlUI* item = GetItem(index)) {
    // Scroll the row into view.
    UiRect area = body_->GetPos();
    const UiRect& r = item->GetPos();
    // Scrolls just enough to bring the row to the nearer edge; for example, a row top at 40 above
    // a body top at 60 scrolls back by 20.
    if (r.top < area.top) {
      body_->SetScrollPos(body_->GetScrollPos() - (area.top - r.top));
    } else if (r.bottom > area.bottom) {
      body_->SetScrollPos(body_->GetScrollPos() + (r.bottom - area.bottom));
    }
  }
  // Sends the new index and the old one, which may be -1.
  Notify(u"itemselect", static_cast<std::uintptr_t>(index), old);
  return true;
}

void CListUI::RowPressed(CListElementUI* row, bool doubleClick) {
  CControlManagerUI* manager = manager_;
  if (!manager) return;
  if (doubleClick) {
    // A double-click only notifies and leaves the selection unchanged.
    manager->SendNotify(row, u"itemdoubleclick");
    return;
  }
  SelectItem(row->GetIndex(), true);
  // The "itemselect" handler may have removed the rows.
  if (body_->GetItemIndex(row) < 0) return;
  manager->SendNotify(row, u"itemclick");
}

// A page is the body's height, at least 1 for a body not yet laid out.
void CListUI::PageUp() { Scroll(-std::max(1, body_->GetPos().Height())); }
void CListUI::PageDown() { Scroll(std::max(1, body_->GetPos().Height())); }
void CListUI::Scroll(int delta) { body_->SetScrollPos(body_->GetScrollPos() + delta); }

void CListUI::SyncScrollBar() {
  // The same limit as the body's largest scroll offset.
  int range = std::max(0, body_->ContentHeight() - body_->GetPos().Height());
  vscroll_->SetScrollRange(range);
  vscroll_->SetScrollPos(body_->GetScrollPos());
}

bool CListUI::SetAttribute(TextView name, TextView value) {
  if (const std::optional<bool> read = info_.SetAttribute(name, value)) {
    // A layout is requested only when the value was actually read.
    if (*read) NeedUpdate();
    return *read;
  }
  if (name == u"vscrollbar") return ApplyBool(value, [this](bool b) { vscroll_->SetVisible(b); });
  if (name == u"scrollbarwidth")
    return ApplyInt(value, [this](int v) { vscroll_->SetFixedWidth(v); });
  // The thumb colour is handed to the scroll bar as it is.
  if (name == u"thumbcolor") return vscroll_->SetAttribute(name, value);
  return CContainerUI::SetAttribute(name, value);
}

void CListUI::DoEvent(UiEvent& event) {
  if (event.type == UiEvent::kKeyDown) {
    switch (event.key) {
      case UiKey::kUp:
        // Up and Down stop at the ends. Page keys scroll without changing the selection, and
        // handled keys do not reach the base class.
        if (curSel_ > 0) SelectItem(curSel_ - 1);
        return;
      case UiKey::kDown:
        if (curSel_ + 1 < GetItemCount()) SelectItem(curSel_ + 1);
        return;
      case UiKey::kHome:
        if (GetItemCount() > 0) SelectItem(0);
        return;
      case UiKey::kEnd:
        if (GetItemCount() > 0) SelectItem(GetItemCount() - 1);
        return;
      case UiKey::kPrior: PageUp(); return;
      case UiKey::kNext: PageDown(); return;
      default: break;
    }
  }
  if (event.type == UiEvent::kScrollWheel) {
    // Each 120 of wheel delta scrolls three item heights, and positive deltas scroll up; delta 240
    // with height 20 scrolls by -120. Integer division drops any part under 120.
    Scroll(-(event.wheelDelta / 120) * info_.itemHeight * 3);
    return;
  }
  CContainerUI::DoEvent(event);
}

void CListUI::LayoutChildren(const UiRect& area) {
  // The bar never takes more than the area's width, and a hidden bar takes no room.
  int barWidth =
      vscroll_->IsVisible() ? std::max(0, std::min(vscroll_->GetFixedWidth(), area.Width())) : 0;
  if (vscroll_->IsVisible())
    vscroll_->Arrange(UiRect{area.right - barWidth, area.top, area.right, area.bottom});
  body_->Arrange(UiRect{area.left, area.top, area.right - barWidth, area.bottom});
  // Anything else the skin put into the list itself (float decorations).
  for (CControlUI* child : items_) {
    if (child != body_ && child != vscroll_ && child->IsVisible()) PlaceOutsideFlow(child, area);
  }
  // Synced last, because the range depends on the body's new height.
  SyncScrollBar();
}

}  // namespace kavrel
