/*
 * The base control and container of the UI tree: state setters, skin attributes, hit testing,
 * layered painting and child ownership. Setters store a value and then ask the attached manager to
 * repaint the old rectangle or to lay the tree out again; with no manager they only store it. A
 * container owns its children outright: adding attaches them to its manager, removing deletes
 * them, detaching hands them back unattached. Layout runs top-down through Arrange, which records
 * the rectangle and, for containers, places each child in the inset area either outside the flow
 * or filling it.
 */
#include "ui/control.h"

#include <algorithm>

#include "ui/control_attributes.h"
#include "ui/manager.h"

namespace kavrel {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // Leaves through the manager's ReapControl, the same call used when the control is hidden,
  // disabled or moved to another manager.
  if (manager_) manager_->ReapControl(this);
}

void CControlUI::SetName(TextView name) { name_ = Text(name); }

void CControlUI::SetText(TextView text) {
  // Equal text returns early, so setting the same text causes no repaint.
  if (text_ == text) return;
  text_ = Text(text);
  Invalidate();
}

void CControlUI::SetPos(const UiRect& rect) {
  // Marks the rectangle as the application's; PlaceOutsideFlow then keeps it over the parent's
  // layout.
  appPositioned_ = true;
  // Invalidating before and after repaints both the old and the new rectangle.
  Invalidate();
  Arrange(rect);
  Invalidate();
}

void CControlUI::Arrange(const UiRect& rect) {
  UiRect r = rect;
  // An inverted rectangle collapses to zero size at its left or top: {10, 0, 5, 8} becomes {10, 0,
  // 10, 8}.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  pos_ = r;
}

void CControlUI::SetFixedRect(const UiRect& rect) {
  fixedRect_ = rect;
  // Width and height follow the rectangle, a negative span counting as 0.
  fixedWidth_ = std::max(0, rect.right - rect.left);
  fixedHeight_ = std::max(0, rect.bottom - rect.top);
  NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) {
  fixedWidth_ = cx < 0 ? 0 : cx;
  // Keeps the fixed rectangle's right edge in step with the new width.
  fixedRect_.right = fixedRect_.left + fixedWidth_;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
  fixedHeight_ = cy < 0 ? 0 : cy;
  fixedRect_.bottom = fixedRect_.top + fixedHeight_;
  NeedParentUpdate();
}

void CControlUI::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // A hidden control is handed to ReapControl, as a deleted one is.
  if (!visible && manager_) manager_->ReapControl(this);
  Invalidate();
  NeedParentUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) {
    // A disabled control loses its hover state, so it does not stay drawn as hot.
    hot_ = false;
    if (manager_) manager_->ReapControl(this);
  }
  Invalidate();
}

bool CControlUI::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

void CControlUI::SetFocus() {
  if (manager_) manager_->SetFocus(this);
}

// Each known name goes to its setter through a parser helper that reports whether the value could
// be read; unknown names fall through to false so subclasses can try their own names first and
// chain here.
bool CControlUI::SetAttribute(TextView name, TextView value) {
  if (name == u"name") {
    SetName(value);
    return true;
  }
  if (name == u"text") {
    SetText(value);
    return true;
  }
  if (name == u"tooltip") {
    SetToolTip(value);
    return true;
  }
  if (name == u"pos") return ApplyRect(value, [this](const UiRect& r) { SetFixedRect(r); });
  if (name == u"float") return ApplyBool(value, [this](bool b) { SetFloat(b); });
  if (name == u"width") return ApplyInt(value, [this](int v) { SetFixedWidth(v); });
  if (name == u"height") return ApplyInt(value, [this](int v) { SetFixedHeight(v); });
  if (name == u"minwidth") return ApplyInt(value, [this](int v) { SetMinWidth(v); });
  if (name == u"minheight") return ApplyInt(value, [this](int v) { SetMinHeight(v); });
  if (name == u"maxwidth") return ApplyInt(value, [this](int v) { SetMaxWidth(v); });
  if (name == u"maxheight") return ApplyInt(value, [this](int v) { SetMaxHeight(v); });
  if (name == u"padding") return ApplyRect(value, [this](const UiRect& r) { SetPadding(r); });
  if (name == u"visible") return ApplyBool(value, [this](bool b) { SetVisible(b); });
  if (name == u"enabled") return ApplyBool(value, [this](bool b) { SetEnabled(b); });
  if (name == u"mouse") return ApplyBool(value, [this](bool b) { SetMouseEnabled(b); });
  if (name == u"bkcolor") return ApplyColor(value, [this](UiColor c) { SetBkColor(c); });
  if (name == u"bordercolor") return ApplyColor(value, [this](UiColor c) { SetBorderColor(c); });
  if (name == u"bordersize") return ApplyInt(value, [this](int v) { SetBorderSize(v); });
  if (name == u"bkimage") return ApplyImage(value, [this](const UiImage& i) { SetBkImage(i); });
  if (name == u"textcolor") return ApplyColor(value, [this](UiColor c) { SetTextColor(c); });
  if (name == u"disabledtextcolor")
    return ApplyColor(value, [this](UiColor c) { SetDisabledTextColor(c); });
  if (name == u"font") return ApplyInt(value, [this](int v) { SetFont(v); });
  if (name == u"textpadding")
    return ApplyRect(value, [this](const UiRect& r) { SetTextPadding(r); });
  if (name == u"align") {
    // The parser starts from the current alignment, which stays as it was when the value cannot be
    // read.
    unsigned a = textAlign_;
    if (!ParseUiAlign(value, &a)) return false;
    SetTextAlign(a);
    return true;
  }
  if (name == u"multiline") {
    // Several lines break at words and start at the top.
    return ApplyBool(value, [this](bool b) {
      // Turning multiline on clears the single-line and vertical-centre flags; turning it off sets
      // single-line again but leaves vertical centring off.
      SetTextAlign(b ? (textAlign_ & ~unsigned(kAlignSingleLine | kAlignVCenter))
                     : (textAlign_ | kAlignSingleLine));
    });
  }
  return false;
}

CControlUI* CControlUI::FindControl(UiPoint p) {
  // A hidden control and everything under it is never hit.
  if (!visible_ || !pos_.Contains(p)) return nullptr;
  return this;
}

CControlUI* CControlUI::Find(const std::function<bool(CControlUI*)>& visit) {
  return visit(this) ? this : nullptr;
}

void CControlUI::DoEvent(UiEvent& event) {
  // The base control only tracks hover: entering and leaving set hot_ and repaint.
  switch (event.type) {
    case UiEvent::kMouseEnter:
      hot_ = true;
      Invalidate();
      break;
    case UiEvent::kMouseLeave:
      hot_ = false;
      Invalidate();
      break;
    default: break;
  }
}

void CControlUI::Paint(UiCanvas& canvas, const UiRect& dirty) {
  // Layers are drawn in a fixed order, background, status image, text, border, and only when the
  // rectangle meets the dirty area.
  if (!visible_ || pos_.Intersect(dirty).IsEmpty()) return;
  PaintBackground(canvas);
  PaintStatusImage(canvas);
  PaintText(canvas);
  PaintBorder(canvas);
}

void CControlUI::PaintBackground(UiCanvas& canvas) {
  // Colour and image are independent: a background image is drawn over the colour when both are
  // set.
  if (HasColor(bkColor_)) canvas.FillRect(pos_, bkColor_);
  if (!bkImage_.empty()) canvas.DrawImage(bkImage_, pos_);
}

UiColor CControlUI::EffectiveTextColor() const {
  return enabled_ ? textColor_ : disabledTextColor_;
}

void CControlUI::PaintText(UiCanvas& canvas) {
  Text text = GetText();
  if (text.empty()) return;
  canvas.DrawText(text, pos_.Deflate(textPadding_), EffectiveTextColor(), font_, textAlign_);
}

void CControlUI::PaintBorder(UiCanvas& canvas) {
  if (borderSize_ > 0 && HasColor(borderColor_)) canvas.FrameRect(pos_, borderColor_, borderSize_);
}

void CControlUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  // Moving to another manager reaps the control from the old one first; reattaching to the same
  // manager does not.
  if (manager_ && manager_ != manager) manager_->ReapControl(this);
  manager_ = manager;
  parent_ = parent;
}

void CControlUI::Invalidate() {
  // Repaints only the control's current rectangle, and only while attached.
  if (manager_) manager_->Invalidate(pos_);
}

void CControlUI::NeedParentUpdate() {
  if (manager_) manager_->NeedUpdate();
  Invalidate();
}

void CControlUI::NeedUpdate() {
  if (manager_) manager_->NeedUpdate();
  Invalidate();
}

void CControlUI::Notify(TextView type, std::uintptr_t wParam, std::intptr_t lParam) {
  if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

// ---------------------------------------------------------------------------
// CContainerUI

CContainerUI::~CContainerUI() {
  std::vector<CControlUI*> items;
  // The list is emptied before any child dies, so destructors that reach back into this container
  // find no children.
  items.swap(items_);
  for (CControlUI* c : items) delete c;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  // Out-of-range indexes, negative ones included, give null rather than failing.
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == control) return static_cast<int>(i);
  }
  return -1;
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  if (!control) return false;
  // An out-of-range index appends: 7 or -1 on a list of 3 inserts at 3.
  if (index < 0 || index > GetCount()) index = GetCount();
  items_.insert(items_.begin() + index, control);
  // The new child joins this container's manager, possibly none, and gets a new layout.
  control->SetManager(manager_, this);
  NeedUpdate();
  return true;
}

bool CContainerUI::Remove(CControlUI* control) {
  int index = GetItemIndex(control);
  if (index < 0) return false;
  items_.erase(items_.begin() + index);
  // Removal deletes the child; DetachAt is the way to keep it.
  delete control;
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  // Swapping first empties items_ before any child is deleted, as in the destructor.
  items.swap(items_);
  for (CControlUI* c : items) delete c;
  NeedUpdate();
}

CControlUI* CContainerUI::DetachAt(int index) {
  CControlUI* c = GetItemAt(index);
  if (!c) return nullptr;
  items_.erase(items_.begin() + index);
  // A detached child belongs to no manager and no parent until it is added again.
  c->SetManager(nullptr, nullptr);
  NeedUpdate();
  return c;
}

bool CContainerUI::SetAttribute(TextView name, TextView value) {
  // Container attributes are tried first, then the control ones.
  if (name == u"inset") return ApplyRect(value, [this](const UiRect& r) { SetInset(r); });
  if (name == u"childpadding") return ApplyInt(value, [this](int v) { SetChildPadding(v); });
  return CControlUI::SetAttribute(name, value);
}

void CContainerUI::Arrange(const UiRect& rect) {
  CControlUI::Arrange(rect);
  // Children are placed in the rectangle less the inset, each time the container itself is
  // arranged.
  LayoutChildren(ChildArea());
}

bool CContainerUI::PlaceOutsideFlow(CControlUI* child, const UiRect&) {
  if (child->IsPositionedByApplication()) {
    // An application-positioned child keeps its own rectangle, arranged again so containers inside
    // it lay themselves out.
    child->Arrange(child->GetPos());
    return true;
  }
  if (child->IsFloat()) {
    const UiRect& f = child->GetFixedXY();
    // A float child's fixed rectangle is taken relative to this container's top-left: at (100,
    // 50), {10, 20, 110, 42} becomes {110, 70, 210, 92}.
    child->Arrange(
        UiRect{pos_.left + f.left, pos_.top + f.top, pos_.left + f.right, pos_.top + f.bottom});
    return true;
  }
  return false;
}

void CContainerUI::LayoutChildren(const UiRect& area) {
  // A plain container stacks nothing: every child fills the area.
  for (CControlUI* child : items_) {
    if (!child->IsVisible() || PlaceOutsideFlow(child, area)) continue;
    const UiRect& p = child->GetPadding();
    UiRect r = area.Deflate(p);
    // A child with no fixed size takes the padded area's size, then its min and max limits apply;
    // it is always anchored at the padded top-left.
    int w = child->GetFixedWidth() > 0 ? child->GetFixedWidth() : r.Width();
    int h = child->GetFixedHeight() > 0 ? child->GetFixedHeight() : r.Height();
    w = ClampToLimits(w, child->GetMinWidth(), child->GetMaxWidth());
    h = ClampToLimits(h, child->GetMinHeight(), child->GetMaxHeight());
    child->Arrange(UiRect{r.left, r.top, r.left + w, r.top + h});
  }
}

CControlUI* CContainerUI::FindControl(UiPoint p) {
  if (!visible_) return nullptr;
  // Children first, last added on top; float children may lie outside.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    // Children are tried last-added first, matching the drawing order where later children paint
    // over earlier ones.
    if (CControlUI* found = (*it)->FindControl(p)) return found;
  }
  // A container that takes no mouse lets the point through its empty area
  // to what lies beneath (float containers stacked over one rectangle).
  return pos_.Contains(p) && mouseEnabled_ ? this : nullptr;
}

CControlUI* CContainerUI::Find(const std::function<bool(CControlUI*)>& visit) {
  if (visit(this)) return this;
  for (CControlUI* child : items_) {
    if (CControlUI* found = child->Find(visit)) return found;
  }
  return nullptr;
}

void CContainerUI::Paint(UiCanvas& canvas, const UiRect& dirty) {
  if (!visible_) return;
  // The container's own background and text go under its children, and its border is drawn after
  // them, so it stays on top.
  if (!pos_.Intersect(dirty).IsEmpty()) {
    PaintBackground(canvas);
    PaintStatusImage(canvas);
    PaintText(canvas);
  }
  for (CControlUI* child : items_) {
    // Children are asked even when the container's own rectangle misses the dirty area, since
    // float children may lie outside it.
    if (child->IsVisible()) child->Paint(canvas, dirty);
  }
  if (!pos_.Intersect(dirty).IsEmpty()) PaintBorder(canvas);
}

void CContainerUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  // Attachment spreads down the whole subtree, each child taking this container as its parent.
  for (CControlUI* child : items_) child->SetManager(manager, this);
}

}  // namespace kavrel
