#include "ui/combo.h"

#include "ui/control_attributes.h"
#include "ui/manager.h"

namespace kavrel {
namespace {

// Rows of the combo box's drop-down triangle: 7, 5, 3 and 1 pixels wide.
constexpr int kComboArrowRows = 4;

}  // namespace

CComboUI::CComboUI() {
  bkColor_ = 0xFFFFFFFFu;
  textPadding_ = UiRect{4, 0, 16, 0};
}

Text CComboUI::GetText() const {
  CControlUI* row = GetItemAt(curSel_);
  return row ? row->GetText() : Text();
}

bool CComboUI::SelectItem(int index, bool takeFocus) {
  if (index < -1 || index >= GetCount()) return false;
  if (takeFocus) SetFocus();
  if (index == curSel_) return true;
  int old = curSel_;
  MoveRowSelection(GetItemAt(old), GetItemAt(index));
  curSel_ = index;
  Invalidate();
  Notify(u"itemselect", static_cast<std::uintptr_t>(index), old);
  return true;
}

bool CComboUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  int at = GetItemIndex(control);
  if (curSel_ >= 0 && at <= curSel_) {
    ++curSel_;
  } else if (curSel_ < 0 && at == skinSel_) {
    curSel_ = at;
    skinSel_ = -1;
  }
  if (auto* row = dynamic_cast<CListElementUI*>(control)) {
    row->SetOwner(this);
    row->SetSelectedState(at == curSel_);
  }
  return true;
}

bool CComboUI::Remove(CControlUI* control) {
  int index = GetItemIndex(control);
  if (index < 0) return false;
  if (index == curSel_) {
    curSel_ = -1;
  } else if (index < curSel_) {
    --curSel_;
  }
  return CContainerUI::Remove(control);
}

void CComboUI::RemoveAll() {
  curSel_ = -1;
  skinSel_ = -1;
  CContainerUI::RemoveAll();
}

void CComboUI::RowPressed(CListElementUI* row, bool) {
  SelectItem(row->GetIndex(), false);
  SetDropped(false);
}

void CComboUI::Activate() {
  if (!enabled_) return;
  if (manager_) manager_->ShowDropDown(this);
}

bool CComboUI::SetAttribute(TextView name, TextView value) {
  if (name == u"dropboxsize")
    return ApplyParsed<UiSize>(value, ParseUiSize, [this](UiSize s) { SetDropBoxSize(s); });
  if (const std::optional<bool> read = info_.SetAttribute(name, value)) {
    if (*read) Invalidate();
    return *read;
  }
  if (name == u"selectedid") {
    // Rows come after the attribute: the row is selected when it is added.
    return ApplyInt(value, [this](int v) {
      if (v >= 0 && v < GetCount()) {
        SelectItem(v);
      } else if (v >= 0) {
        skinSel_ = v;
      }
    });
  }
  return CContainerUI::SetAttribute(name, value);
}

void CComboUI::DoEvent(UiEvent& event) {
  switch (event.type) {
    case UiEvent::kButtonDown:
    case UiEvent::kDoubleClick: Activate(); break;
    case UiEvent::kKeyDown:
      if (event.key == UiKey::kUp && curSel_ > 0) SelectItem(curSel_ - 1);
      if (event.key == UiKey::kDown && curSel_ + 1 < GetCount()) SelectItem(curSel_ + 1);
      break;
    default: CContainerUI::DoEvent(event);
  }
}

CControlUI* CComboUI::FindControl(UiPoint p) {
  // Rows show only in the drop-down window; on the window the box is one piece.
  return CControlUI::FindControl(p);
}

void CComboUI::Paint(UiCanvas& canvas, const UiRect& dirty) {
  if (!visible_ || pos_.Intersect(dirty).IsEmpty()) return;
  PaintBackground(canvas);
  PaintText(canvas);
  // The drop-down mark is a small triangle drawn row by row: a font glyph
  // for it ("\u25BE") is missing from many system fonts, Korean ones among
  // them, and would show as an empty box.
  const UiRect arrow{pos_.right - 14, pos_.top, pos_.right - 2, pos_.bottom};
  const int centre = (arrow.left + arrow.right) / 2;
  const int top = (arrow.top + arrow.bottom) / 2 - kComboArrowRows / 2;
  for (int row = 0; row < kComboArrowRows; ++row) {
    const int half = kComboArrowRows - 1 - row;
    canvas.FillRect(UiRect{centre - half, top + row, centre + half + 1, top + row + 1},
                    EffectiveTextColor());
  }
  PaintBorder(canvas);
}

}  // namespace kavrel
