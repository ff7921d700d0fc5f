/*
 * Implements the skin's controls: a base control that keeps a rectangle, fixed size, colours and
 * text and paints itself in four passes; containers that own their children; vertical, horizontal
 * and tab layouts; buttons and grouped options; a one-line edit box; a scroll bar; lists with a
 * scrolling body of rows; a combo box; and ActiveX placeholders. Skin attributes arrive through
 * SetAttribute chains, where each class tries its own names and passes the rest to its base.
 * Layout runs when Arrange on a container calls LayoutChildren, which arranges each child in turn.
 * Painting walks the children in item order and hit testing walks them in reverse, so the control
 * painted last is the one found. Controls report repaints, layout requests, notifications, focus
 * and option groups to their manager, and skip those calls while they have none.
 */
#include "ui/controls.h"

#include <algorithm>

#include "ui/manager.h"

namespace kavrel {
namespace {

// Rows of the combo box's drop-down triangle: 7, 5, 3 and 1 pixels wide.
constexpr int kComboArrowRows = 4;

// Reads one attribute value into a setter when the value parses.
template <typename T, typename Parse, typename Set>
bool Apply(TextView value, Parse parse, Set set) {
  // On a failed parse the setter is never called, so the control keeps its current setting and the
  // attribute reports false.
  T v{};
  if (!parse(value, &v)) return false;
  set(v);
  return true;
}

bool ApplyInt(TextView value, const std::function<void(int)>& set) {
  return Apply<int>(value, ParseUiInt, set);
}
bool ApplyBool(TextView value, const std::function<void(bool)>& set) {
  return Apply<bool>(value, ParseUiBool, set);
}
bool ApplyColor(TextView value, const std::function<void(UiColor)>& set) {
  return Apply<UiColor>(value, ParseUiColor, set);
}
bool ApplyRect(TextView value, const std::function<void(const UiRect&)>& set) {
  return Apply<UiRect>(value, ParseUiRect, set);
}
bool ApplyImage(TextView value, const std::function<void(const UiImage&)>& set) {
  return Apply<UiImage>(value, ParseUiImage, set);
}

// A colour counts as present only when its top byte is non-zero: 0x40000000 counts, 0x00FFFFFF
// does not, so such a colour paints nothing.
bool HasColor(UiColor c) { return (c >> 24) != 0; }

// Callers pass a low of 0 and a non-negative high: Clamp(-5, 0, 40) is 0 and Clamp(70, 0, 40) is
// 40.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The maximum is applied first and the minimum second, so the minimum wins when they conflict:
// v=50, min=30, max=20 gives 20, then 30. A maximum of zero or below means none, and a negative
// minimum still ends at 0.
int ClampToLimits(int v, int minimum, int maximum) {
  if (maximum > 0 && v > maximum) v = maximum;
  if (v < minimum) v = minimum;
  return v < 0 ? 0 : v;
}

// Rows take their colours, font and column widths from the list or combo that owns them; any other
// owner gives null and the row paints like a plain control.
const UiListInfo* ListInfoOf(CControlUI* owner) {
  if (auto* list = dynamic_cast<CListUI*>(owner)) return &list->GetListInfo();
  if (auto* combo = dynamic_cast<CComboUI*>(owner)) return &combo->GetListInfo();
  return nullptr;
}

// Reads "a,b,c" as a list of non-negative integers.
bool ParseIntList(TextView text, std::vector<int>* out) {
  // Values collect in a local and reach *out only when every piece parsed, so a bad list leaves
  // the old column widths in place.
  std::vector<int> values;
  size_t start = 0;
  // The loop also runs when start equals the size, so an empty text or a piece after a trailing
  // comma is handed to ParseUiInt like any other piece.
  while (start <= text.size()) {
    size_t comma = text.find(u',', start);
    int v = 0;
    // Each piece runs from start to the next comma, or to the end when there is none: "40,120"
    // gives "40", then start 3 and "120". A piece that fails or is negative fails the whole list.
    if (!ParseUiInt(text.substr(start, comma == TextView::npos ? TextView::npos : comma - start), &v) || v < 0) {
      return false;
    }
    values.push_back(v);
    if (comma == TextView::npos) break;
    start = comma + 1;
  }
  *out = values;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CControlUI

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // ReapControl is also called when a control is hidden, disabled or moved to another manager, so
  // the manager hears of each way a control stops taking input.
  if (manager_) manager_->ReapControl(this);
}

void CControlUI::SetName(TextView name) { name_ = Text(name); }

void CControlUI::SetText(TextView text) {
  // Equal text returns before any repaint.
  if (text_ == text) return;
  text_ = Text(text);
  Invalidate();
}

void CControlUI::SetPos(const UiRect& rect) {
  // The flag makes PlaceOutsideFlow keep this rectangle on every later layout instead of letting
  // the parent move it. The area is invalidated before and after the move so both the old and the
  // new place repaint.
  appPositioned_ = true;
  Invalidate();
  // On a container Arrange also lays out its children, so they follow the new rectangle at once.
  Arrange(rect);
  Invalidate();
}

void CControlUI::Arrange(const UiRect& rect) {
  UiRect r = rect;
  // A reversed rectangle collapses to zero size at its left or top edge: {10, 10, 5, 20} becomes
  // {10, 10, 10, 20}.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  pos_ = r;
}

// The fixed size is taken from the rectangle's spans, negative spans giving 0: pos='0,0,200,100'
// gives a width of 200 and a height of 100.
void CControlUI::SetFixedRect(const UiRect& rect) {
  fixedRect_ = rect;
  fixedWidth_ = std::max(0, rect.right - rect.left);
  fixedHeight_ = std::max(0, rect.bottom - rect.top);
  NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) {
  // Layouts test for a width above zero, so 0 here means the control takes whatever width its
  // layout gives it. The fixed rectangle's right edge is moved to match.
  fixedWidth_ = cx < 0 ? 0 : cx;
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
  // Hiding reaps the control, and the parent relays out because layouts share space only among
  // visible children.
  if (!visible && manager_) manager_->ReapControl(this);
  Invalidate();
  NeedParentUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) {
    // Disabling drops the hover state so the control does not stay highlighted; enabling leaves
    // hot_ false until the mouse enters again.
    hot_ = false;
    if (manager_) manager_->ReapControl(this);
  }
  Invalidate();
}

bool CControlUI::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

void CControlUI::SetFocus() {
  if (manager_) manager_->SetFocus(this);
}

// Returns true when the name is known here and its value applies. An unknown name returns false,
// which lets subclasses try their own names first and fall back to this one. name, text and
// tooltip always succeed.
bool CControlUI::SetAttribute(TextView name, TextView value) {
  if (name == u"name") { SetName(value); return true; }
  if (name == u"text") { SetText(value); return true; }
  if (name == u"tooltip") { SetToolTip(value); return true; }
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
  if (name == u"disabledtextcolor") return ApplyColor(value, [this](UiColor c) { SetDisabledTextColor(c); });
  if (name == u"font") return ApplyInt(value, [this](int v) { SetFont(v); });
  if (name == u"textpadding") return ApplyRect(value, [this](const UiRect& r) { SetTextPadding(r); });
  if (name == u"align") {
    // The current alignment is passed to ParseUiAlign as its starting value; a failed parse leaves
    // the alignment unchanged.
    unsigned a = textAlign_;
    if (!ParseUiAlign(value, &a)) return false;
    SetTextAlign(a);
    return true;
  }
  if (name == u"multiline") {
    // Several lines break at words and start at the top.
    return ApplyBool(value, [this](bool b) {
      // Turning multiline on clears only the single-line and vertical-centre bits and keeps the
      // rest; turning it off sets single-line but does not restore vertical centring.
      SetTextAlign(b ? (textAlign_ & ~unsigned(kAlignSingleLine | kAlignVCenter)) : (textAlign_ | kAlignSingleLine));
    });
  }
  return false;
}

CControlUI* CControlUI::FindControl(UiPoint p) {
  // Leaf controls are found only while visible and only inside their own rectangle; containers
  // override this to search their children first.
  if (!visible_ || !pos_.Contains(p)) return nullptr;
  return this;
}

CControlUI* CControlUI::Find(const std::function<bool(CControlUI*)>& visit) {
  // A leaf visits only itself; containers visit themselves and then their children depth first.
  return visit(this) ? this : nullptr;
}

void CControlUI::DoEvent(UiEvent& event) {
  // The base control tracks only hovering here; every other event is ignored unless a subclass
  // handles it.
  switch (event.type) {
    case UiEvent::kMouseEnter:
      hot_ = true;
      Invalidate();
      break;
    case UiEvent::kMouseLeave:
      hot_ = false;
      Invalidate();
      break;
    default:
      break;
  }
}

void CControlUI::Paint(UiCanvas& canvas, const UiRect& dirty) {
  // Controls outside the dirty rectangle skip painting. The border goes last so it lies over the
  // background, status image and text.
  if (!visible_ || pos_.Intersect(dirty).IsEmpty()) return;
  PaintBackground(canvas);
  PaintStatusImage(canvas);
  PaintText(canvas);
  PaintBorder(canvas);
}

void CControlUI::PaintBackground(UiCanvas& canvas) {
  if (HasColor(bkColor_)) canvas.FillRect(pos_, bkColor_);
  if (!bkImage_.empty()) canvas.DrawImage(bkImage_, pos_);
}

UiColor CControlUI::EffectiveTextColor() const { return enabled_ ? textColor_ : disabledTextColor_; }

void CControlUI::PaintText(UiCanvas& canvas) {
  Text text = GetText();
  if (text.empty()) return;
  // The text is laid out inside the rectangle shrunk by the text padding, in the disabled colour
  // while the control is disabled.
  canvas.DrawText(text, pos_.Deflate(textPadding_), EffectiveTextColor(), font_, textAlign_);
}

void CControlUI::PaintBorder(UiCanvas& canvas) {
  if (borderSize_ > 0 && HasColor(borderColor_)) canvas.FrameRect(pos_, borderColor_, borderSize_);
}

void CControlUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  // The old manager is told only when the control moves to a different one, null included;
  // re-parenting under the same manager keeps the registration.
  if (manager_ && manager_ != manager) manager_->ReapControl(this);
  manager_ = manager;
  parent_ = parent;
}

void CControlUI::Invalidate() {
  if (manager_) manager_->Invalidate(pos_);
}

void CControlUI::NeedParentUpdate() {
  // Layout requests go to the manager, not to the parent, so a single request covers the whole
  // tree.
  if (manager_) manager_->NeedUpdate();
  Invalidate();
}

void CControlUI::NeedUpdate() {
  if (manager_) manager_->NeedUpdate();
  Invalidate();
}

void CControlUI::Notify(TextView type, std::uintptr_t wParam, std::intptr_t lParam) {
  // Without a manager the notification is dropped.
  if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

// ---------------------------------------------------------------------------
// CContainerUI

CContainerUI::~CContainerUI() {
  // The child list is emptied before any child is deleted, so a child's destructor that reaches
  // back into this container finds no items.
  std::vector<CControlUI*> items;
  items.swap(items_);
  for (CControlUI* c : items) delete c;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  // Any index out of range, -1 included, gives null; the list and combo use -1 for "nothing
  // selected".
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == control) return static_cast<int>(i);
  }
  // A control that is not a direct child gives -1.
  return -1;
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  if (!control) return false;
  // Out-of-range indexes append: AddAt(c, 99) with three items puts c at index 3. A null control
  // is refused and nothing changes.
  if (index < 0 || index > GetCount()) index = GetCount();
  items_.insert(items_.begin() + index, control);
  // The child and, through the container override, its whole subtree take this container's manager
  // and have this container as parent.
  control->SetManager(manager_, this);
  NeedUpdate();
  return true;
}

bool CContainerUI::Remove(CControlUI* control) {
  int index = GetItemIndex(control);
  if (index < 0) return false;
  items_.erase(items_.begin() + index);
  // The container owns its children: Remove deletes the control, so the caller must not use it
  // afterwards; DetachAt hands it back instead.
  delete control;
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  items.swap(items_);
  for (CControlUI* c : items) delete c;
  NeedUpdate();
}

CControlUI* CContainerUI::DetachAt(int index) {
  // The detached control is cut off from its manager and parent, and the caller owns it from then
  // on.
  CControlUI* c = GetItemAt(index);
  if (!c) return nullptr;
  items_.erase(items_.begin() + index);
  c->SetManager(nullptr, nullptr);
  NeedUpdate();
  return c;
}

bool CContainerUI::SetAttribute(TextView name, TextView value) {
  if (name == u"inset") return ApplyRect(value, [this](const UiRect& r) { SetInset(r); });
  if (name == u"childpadding") return ApplyInt(value, [this](int v) { SetChildPadding(v); });
  return CControlUI::SetAttribute(name, value);
}

void CContainerUI::Arrange(const UiRect& rect) {
  CControlUI::Arrange(rect);
  // Own rectangle first, because LayoutChildren places the children inside ChildArea() of the new
  // rectangle.
  LayoutChildren(ChildArea());
}

bool CContainerUI::PlaceOutsideFlow(CControlUI* child, const UiRect&) {
  // An application-positioned child is arranged again at its own rectangle, so a container child
  // relays out its children there. A true result tells the layouts to leave the child out of their
  // flow.
  if (child->IsPositionedByApplication()) {
    child->Arrange(child->GetPos());
    return true;
  }
  if (child->IsFloat()) {
    const UiRect& f = child->GetFixedXY();
    // A float child sits at its fixed rectangle offset from this container's top-left: a container
    // at (100, 50) and pos='10,0,60,30' give {110, 50, 160, 80}.
    child->Arrange(UiRect{pos_.left + f.left, pos_.top + f.top, pos_.left + f.right, pos_.top + f.bottom});
    return true;
  }
  return false;
}

void CContainerUI::LayoutChildren(const UiRect& area) {
  // A plain container stacks nothing: every child fills the area.
  for (CControlUI* child : items_) {
    // Each child fills the area less its padding unless it has a fixed size, and stays anchored at
    // the area's top-left corner; children are laid over one another, not stacked.
    if (!child->IsVisible() || PlaceOutsideFlow(child, area)) continue;
    const UiRect& p = child->GetPadding();
    UiRect r = area.Deflate(p);
    int w = child->GetFixedWidth() > 0 ? child->GetFixedWidth() : r.Width();
    int h = child->GetFixedHeight() > 0 ? child->GetFixedHeight() : r.Height();
    w = ClampToLimits(w, child->GetMinWidth(), child->GetMaxWidth());
    h = ClampToLimits(h, child->GetMinHeight(), child->GetMaxHeight());
    child->Arrange(UiRect{r.left, r.top, r.left + w, r.top + h});
  }
}

CControlUI* CContainerUI::FindControl(UiPoint p) {
  // Children are searched even when the point lies outside this container, because float children
  // may sit outside it; the newest child is tried first since it is painted last.
  if (!visible_) return nullptr;
  // Children first, last added on top; float children may lie outside.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (CControlUI* found = (*it)->FindControl(p)) return found;
  }
  // A container that takes no mouse lets the point through its empty area
  // to what lies beneath (float containers stacked over one rectangle).
  return pos_.Contains(p) && mouseEnabled_ ? this : nullptr;
}

CControlUI* CContainerUI::Find(const std::function<bool(CControlUI*)>& visit) {
  // Pre-order, depth first, and the first match wins; COptionUI::Activate relies on it to check
  // that an option is still in the tree.
  if (visit(this)) return this;
  for (CControlUI* child : items_) {
    if (CControlUI* found = child->Find(visit)) return found;
  }
  return nullptr;
}

void CContainerUI::Paint(UiCanvas& canvas, const UiRect& dirty) {
  if (!visible_) return;
  // Children are painted even when this container misses the dirty rectangle, since float children
  // may reach outside it.
  if (!pos_.Intersect(dirty).IsEmpty()) {
    PaintBackground(canvas);
    PaintStatusImage(canvas);
    PaintText(canvas);
  }
  for (CControlUI* child : items_) {
    if (child->IsVisible()) child->Paint(canvas, dirty);
  }
  // The border is painted after the children so they never cover it.
  if (!pos_.Intersect(dirty).IsEmpty()) PaintBorder(canvas);
}

void CContainerUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  // The whole subtree takes the new manager, each child with this container as its parent.
  for (CControlUI* child : items_) child->SetManager(manager, this);
}

// ---------------------------------------------------------------------------
// Layouts

void CVerticalLayoutUI::LayoutChildren(const UiRect& area) {
  // Two passes: the first sums fixed heights, paddings and spacing; the second shares what remains
  // among children without a fixed height. The test's application-positioned sibling stays out of
  // the flow, so 'a' gets the whole 800 by 600.
  std::vector<CControlUI*> flow;
  int used = 0;
  int autoCount = 0;
  for (CControlUI* child : items_) {
    if (!child->IsVisible() || PlaceOutsideFlow(child, area)) continue;
    flow.push_back(child);
    used += child->GetPadding().top + child->GetPadding().bottom;
    if (child->GetFixedHeight() > 0) {
      used += ClampToLimits(child->GetFixedHeight(), child->GetMinHeight(), child->GetMaxHeight());
    } else {
      ++autoCount;
    }
  }
  // Spacing goes only between flow children: three children get two gaps.
  if (flow.size() > 1) used += childPadding_ * static_cast<int>(flow.size() - 1);
  // An overfull layout leaves 0 for the auto children, which then get only their minimum height.
  int remaining = std::max(0, area.Height() - used);
  int y = area.top;
  int autoSeen = 0;
  for (CControlUI* child : flow) {
    const UiRect& p = child->GetPadding();
    int h;
    if (child->GetFixedHeight() > 0) {
      h = ClampToLimits(child->GetFixedHeight(), child->GetMinHeight(), child->GetMaxHeight());
    } else {
      ++autoSeen;
      int share = remaining / autoCount;
      // The last auto child takes the rounding remainder: 100 pixels over three auto children
      // gives 33, 33 and 34. A share cut by a maximum is not handed on to the others.
      if (autoSeen == autoCount) share = remaining - share * (autoCount - 1);
      h = ClampToLimits(share, child->GetMinHeight(), child->GetMaxHeight());
    }
    // Without a fixed width the child spans the area less its left and right padding, then its
    // width limits apply.
    int w = child->GetFixedWidth() > 0 ? child->GetFixedWidth() : area.Width() - p.left - p.right;
    w = ClampToLimits(w, child->GetMinWidth(), child->GetMaxWidth());
    UiRect r{area.left + p.left, y + p.top, area.left + p.left + w, y + p.top + h};
    child->Arrange(r);
    // The next child starts below this one's bottom padding plus the spacing; using the arranged
    // bottom keeps a clamped height from overlapping the next child.
    y = r.bottom + p.bottom + childPadding_;
  }
}

void CHorizontalLayoutUI::LayoutChildren(const UiRect& area) {
  // The same two passes as the vertical layout with the axes swapped: in the test a 50-wide button
  // is followed by a label from x=50, and the hidden text takes no width.
  std::vector<CControlUI*> flow;
  int used = 0;
  int autoCount = 0;
  for (CControlUI* child : items_) {
    if (!child->IsVisible() || PlaceOutsideFlow(child, area)) continue;
    flow.push_back(child);
    used += child->GetPadding().left + child->GetPadding().right;
    if (child->GetFixedWidth() > 0) {
      used += ClampToLimits(child->GetFixedWidth(), child->GetMinWidth(), child->GetMaxWidth());
    } else {
      ++autoCount;
    }
  }
  if (flow.size() > 1) used += childPadding_ * static_cast<int>(flow.size() - 1);
  int remaining = std::max(0, area.Width() - used);
  int x = area.left;
  int autoSeen = 0;
  for (CControlUI* child : flow) {
    const UiRect& p = child->GetPadding();
    int w;
    if (child->GetFixedWidth() > 0) {
      w = ClampToLimits(child->GetFixedWidth(), child->GetMinWidth(), child->GetMaxWidth());
    } else {
      ++autoSeen;
      int share = remaining / autoCount;
      if (autoSeen == autoCount) share = remaining - share * (autoCount - 1);
      w = ClampToLimits(share, child->GetMinWidth(), child->GetMaxWidth());
    }
    int h = child->GetFixedHeight() > 0 ? child->GetFixedHeight() : area.Height() - p.top - p.bottom;
    h = ClampToLimits(h, child->GetMinHeight(), child->GetMaxHeight());
    UiRect r{x + p.left, area.top + p.top, x + p.left + w, area.top + p.top + h};
    child->Arrange(r);
    x = r.right + p.right + childPadding_;
  }
}

bool CTabLayoutUI::SelectItem(int index) {
  // An index out of range returns false and changes nothing.
  if (index < 0 || index >= GetCount()) return false;
  curSel_ = index;
  ShowOnly(index);
  // Hiding the other pages reaps them, and the layout runs again.
  NeedUpdate();
  return true;
}

void CTabLayoutUI::ShowOnly(int index) {
  // An index at or past the count hides every page.
  for (int i = 0; i < GetCount(); ++i) items_[static_cast<size_t>(i)]->SetVisible(i == index);
}

bool CTabLayoutUI::Add(CControlUI* control) {
  if (!CContainerUI::Add(control)) return false;
  // A new page is shown only when its index equals the selection, so pages added after a
  // selectedid attribute follow it.
  control->SetVisible(GetCount() - 1 == curSel_);
  return true;
}

bool CTabLayoutUI::SetAttribute(TextView name, TextView value) {
  if (name == u"selectedid") {
    int v = 0;
    // Unlike SelectItem this accepts an index past the current page count: selectedid='1' before
    // any pages makes page 0 hidden and page 1 shown as they are added.
    if (!ParseUiInt(value, &v) || v < 0) return false;
    curSel_ = v;  // the pages may not have been added yet
    ShowOnly(v);
    return true;
  }
  return CContainerUI::SetAttribute(name, value);
}

// ---------------------------------------------------------------------------
// Buttons and options

void CButtonUI::Activate() { Notify(u"click"); }

bool CButtonUI::SetAttribute(TextView name, TextView value) {
  // Button state images and the hover colour come first; anything else falls back to the label's
  // attributes.
  if (name == u"normalimage") return ApplyImage(value, [this](const UiImage& i) { SetNormalImage(i); });
  if (name == u"hotimage") return ApplyImage(value, [this](const UiImage& i) { SetHotImage(i); });
  if (name == u"pushedimage") return ApplyImage(value, [this](const UiImage& i) { SetPushedImage(i); });
  if (name == u"disabledimage") return ApplyImage(value, [this](const UiImage& i) { SetDisabledImage(i); });
  if (name == u"hotbkcolor") return ApplyColor(value, [this](UiColor c) { SetHotBkColor(c); });
  return CLabelUI::SetAttribute(name, value);
}

void CButtonUI::DoEvent(UiEvent& event) {
  switch (event.type) {
    // Button down and double-click both press the button; a release outside it cancels the press
    // without a click.
    case UiEvent::kButtonDown:
    case UiEvent::kDoubleClick:
      pushed_ = true;
      Invalidate();
      break;
    case UiEvent::kButtonUp:
      if (pushed_) {
        pushed_ = false;
        Invalidate();
        // Nothing touches a member after Activate, so the case ends right there.
        if (pos_.Contains(event.point)) Activate();  // may delete this control
      }
      break;
    default:
      CLabelUI::DoEvent(event);
  }
}

void CButtonUI::PaintStatusImage(UiCanvas& canvas) {
  // The image is chosen as disabled, then pushed, then hot, then normal, each only when that image
  // is set; the hover colour fills under it only while enabled.
  if (hot_ && enabled_ && HasColor(hotBkColor_)) canvas.FillRect(pos_, hotBkColor_);
  const UiImage* image = &normalImage_;
  if (!enabled_ && !disabledImage_.empty()) {
    image = &disabledImage_;
  } else if (pushed_ && !pushedImage_.empty()) {
    image = &pushedImage_;
  } else if (hot_ && !hotImage_.empty()) {
    image = &hotImage_;
  }
  if (!image->empty()) canvas.DrawImage(*image, pos_);
}

COptionUI::~COptionUI() {
  // An option in a group leaves the manager's group list before it is destroyed.
  if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
}

void COptionUI::SetGroup(TextView group) {
  // An empty group means the option stands alone. Membership is registered only while a manager is
  // attached; SetManager registers it later otherwise.
  if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
  group_ = Text(group);
  if (manager_ && !group_.empty()) manager_->AddOptionGroup(group_, this);
}

// In a group only the newly selected option notifies: the others are cleared directly, with a
// repaint but without a notification. A standalone option notifies both ways.
void COptionUI::Selected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  Invalidate();
  if (!group_.empty()) {
    if (!selected) return;  // the option selected in its place reports the change
    if (manager_) {
      if (const auto* members = manager_->GetOptionGroup(group_)) {
        for (COptionUI* other : *members) {
          if (other != this && other->selected_) {
            other->selected_ = false;
            other->Invalidate();
          }
        }
      }
    }
  }
  Notify(u"selectchanged");
}

void COptionUI::Activate() {
  // The manager is kept before the click handler runs, because manager_ cannot be read if that
  // handler deleted this option.
  CControlManagerUI* manager = manager_;
  CButtonUI::Activate();
  // The click handler may have removed this option.
  if (manager && (!manager->GetRoot() || !manager->GetRoot()->Find([this](CControlUI* c) { return c == this; }))) return;
  // A standalone option toggles; a grouped option always selects, so clicking a selected one again
  // does nothing.
  Selected(group_.empty() ? !selected_ : true);
}

bool COptionUI::SetAttribute(TextView name, TextView value) {
  if (name == u"group") { SetGroup(value); return true; }
  if (name == u"selected") return ApplyBool(value, [this](bool b) { Selected(b); });
  if (name == u"selectedimage") return ApplyImage(value, [this](const UiImage& i) { SetSelectedImage(i); });
  if (name == u"selectedbkcolor") return ApplyColor(value, [this](UiColor c) { SetSelectedBkColor(c); });
  return CButtonUI::SetAttribute(name, value);
}

void COptionUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  // Re-parenting under the same manager keeps the group registration.
  if (manager_ == manager) {
    CButtonUI::SetManager(manager, parent);
    return;
  }
  // Moving to another manager moves the group membership with it. Options attached later clear
  // earlier selected ones directly, without a repaint or notification.
  if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
  CButtonUI::SetManager(manager, parent);
  if (manager_ && !group_.empty()) {
    manager_->AddOptionGroup(group_, this);
    // A skin may mark several options of one group selected: the last wins.
    if (selected_) {
      for (COptionUI* other : *manager_->GetOptionGroup(group_)) {
        if (other != this) other->selected_ = false;
      }
    }
  }
}

void COptionUI::PaintStatusImage(UiCanvas& canvas) {
  // A selected option fills its selected colour; its selected image then replaces the button
  // images, and without one the button images draw over that colour.
  if (selected_) {
    if (HasColor(selectedBkColor_)) canvas.FillRect(pos_, selectedBkColor_);
    if (!selectedImage_.empty()) {
      canvas.DrawImage(selectedImage_, pos_);
      return;
    }
  }
  CButtonUI::PaintStatusImage(canvas);
}

// ---------------------------------------------------------------------------
// CEditUI

CEditUI::CEditUI() {
  // The box gets a background colour that HasColor counts as present and 4 pixels of text padding
  // on each side.
  bkColor_ = 0xFFFFFFFFu;
  textPadding_ = UiRect{4, 0, 4, 0};
}

void CEditUI::SetText(TextView text) {
  // The text is cut to the character limit and the caret goes to its end: a limit of 4 and
  // "abcdef" give "abcd" with the caret at 4.
  CLabelUI::SetText(text.substr(0, maxChar_ > 0 ? static_cast<size_t>(maxChar_) : text.size()));
  caret_ = text_.size();
  KeepCaretVisible();
}

void CEditUI::SetCaret(size_t caret) {
  // Positions past the end clamp to the end.
  caret_ = std::min(caret, text_.size());
  KeepCaretVisible();
  Invalidate();
}

int CEditUI::CaretOffset() const {
  if (!manager_ || caret_ == 0) return 0;
  // The width of the displayed text before the caret, so password mode measures the mask
  // characters. Without a manager there is nothing to measure and the offset is 0.
  return manager_->MeasureText(TextView(DisplayText()).substr(0, caret_), font_);
}

// Scrolls the least needed: in a box 100 wide, a caret at 150 with no scroll gives 150 > 99, so
// the scroll becomes 51; a caret then at 20 gives a scroll of 20.
void CEditUI::KeepCaretVisible() {
  int width = pos_.Deflate(textPadding_).Width();
  int caret = CaretOffset();
  // One pixel for the caret itself at the right edge.
  if (caret - scrollX_ > width - 1) scrollX_ = caret - (width - 1);
  if (caret < scrollX_) scrollX_ = caret;
  if (scrollX_ < 0) scrollX_ = 0;
}

UiRect CEditUI::GetCaretRect() const {
  UiRect r = pos_.Deflate(textPadding_);
  int x = r.left + CaretOffset() - scrollX_;
  if (x >= r.right) x = r.right - 1;
  if (x < r.left) x = r.left;
  // A caret one pixel wide, inset 3 pixels top and bottom and kept inside the box; in a very short
  // box its bottom never rises above its top.
  return UiRect{x, r.top + 3, x + 1, std::max(r.top + 3, r.bottom - 3)};
}

bool CEditUI::InsertText(TextView text) {
  if (readOnly_) return false;
  if (caret_ > text_.size()) caret_ = text_.size();
  Text typed;
  for (char16_t ch : text) {
    // Characters below 0x20 and 0x7F are dropped, and typing stops at the limit: a limit of 5 with
    // "abc" and "defg" inserted keeps "de". Returns false, with no notification, when nothing was
    // inserted.
    if (ch < 0x20 || ch == 0x7F) continue;
    if (maxChar_ > 0 && text_.size() + typed.size() >= static_cast<size_t>(maxChar_)) break;
    typed.push_back(ch);
  }
  if (typed.empty()) return false;
  text_.insert(caret_, typed);
  caret_ += typed.size();
  KeepCaretVisible();
  Invalidate();
  Notify(u"textchanged");
  return true;
}

size_t CEditUI::CaretFromPoint(int x) const {
  if (!manager_) return text_.size();
  // The click is turned into text coordinates: minus the text left edge, plus the scroll.
  int target = x - pos_.Deflate(textPadding_).left + scrollX_;
  Text shown = DisplayText();
  // The boundary nearest to the click: past a character's middle is after it.
  int previous = 0;
  for (size_t i = 1; i <= shown.size(); ++i) {
    int edge = manager_->MeasureText(TextView(shown).substr(0, i), font_);
    // With 10-pixel characters a click at 4 is left of (0+10+1)/2 = 5 and gives 0; a click at 6
    // goes on to (10+20+1)/2 = 15 and gives 1.
    if (target < (previous + edge + 1) / 2) return i - 1;
    previous = edge;
  }
  return shown.size();
}

Text CEditUI::DisplayText() const {
  // Password mode shows one mask character per character of text.
  if (password_) return Text(text_.size(), passwordChar_);
  return text_;
}

bool CEditUI::SetAttribute(TextView name, TextView value) {
  if (name == u"hinttext") { SetHintText(value); return true; }
  // The hint colour is stored without a repaint.
  if (name == u"hintcolor") return ApplyColor(value, [this](UiColor c) { hintColor_ = c; });
  if (name == u"password") return ApplyBool(value, [this](bool b) { SetPasswordMode(b); });
  if (name == u"maxchar") return ApplyInt(value, [this](int v) { SetMaxChar(v); });
  if (name == u"readonly") return ApplyBool(value, [this](bool b) { SetReadOnly(b); });
  return CLabelUI::SetAttribute(name, value);
}

void CEditUI::DoEvent(UiEvent& event) {
  // The caret is clamped first in case the text shrank under it; caretBefore lets one rescroll and
  // repaint cover every key that moves it.
  if (caret_ > text_.size()) caret_ = text_.size();
  const size_t caretBefore = caret_;
  switch (event.type) {
    case UiEvent::kButtonDown:
    case UiEvent::kDoubleClick:
      SetFocus();
      caret_ = CaretFromPoint(event.point.x);
      Invalidate();
      break;
    case UiEvent::kSetFocus:
    case UiEvent::kKillFocus:
      Invalidate();
      break;
    case UiEvent::kChar:
      // Control characters arrive as keys; only printable text is typed.
      InsertText(TextView(&event.ch, 1));
      break;
    case UiEvent::kKeyDown:
      switch (event.key) {
        case UiKey::kReturn:
          // Return notifies even while read-only.
          Notify(u"return");
          break;
        case UiKey::kBack:
          if (!readOnly_ && caret_ > 0) {
            // Backspace moves the caret back, so the check after the switch rescrolls; Delete
            // leaves the caret where it is.
            text_.erase(--caret_, 1);
            Invalidate();
            Notify(u"textchanged");
          }
          break;
        case UiKey::kDelete:
          if (!readOnly_ && caret_ < text_.size()) {
            text_.erase(caret_, 1);
            Invalidate();
            Notify(u"textchanged");
          }
          break;
        case UiKey::kLeft: if (caret_ > 0) --caret_; break;
        case UiKey::kRight: if (caret_ < text_.size()) ++caret_; break;
        case UiKey::kHome: caret_ = 0; break;
        case UiKey::kEnd: caret_ = text_.size(); break;
        default: break;
      }
      break;
    default:
      CLabelUI::DoEvent(event);
  }
  if (caret_ != caretBefore) {
    KeepCaretVisible();
    Invalidate();
  }
}

void CEditUI::PaintText(UiCanvas& canvas) {
  UiRect r = pos_.Deflate(textPadding_);
  // The hint shows only while the box is empty and unfocused.
  if (text_.empty()) {
    if (!hintText_.empty() && !IsFocused()) canvas.DrawText(hintText_, r, hintColor_, font_, textAlign_);
  } else {
    // The text scrolls left under the box so the caret stays visible; the
    // caret needs the text laid out from the left edge.
    KeepCaretVisible();
    // Centre and right alignment are cleared and single line forced, and the ellipsis is dropped
    // so scrolled text is never cut with one.
    unsigned align = (textAlign_ & ~(kAlignCenter | kAlignRight)) | kAlignSingleLine;
    UiRect shifted{r.left - scrollX_, r.top, r.right, r.bottom};
    // The text starts left of the box by the scroll amount; the clip hides the part scrolled out.
    canvas.PushClip(r);
    canvas.DrawText(DisplayText(), shifted, EffectiveTextColor(), font_, align & ~kAlignEndEllipsis);
    canvas.PopClip();
  }
  // The caret is drawn only while focused and editable.
  if (IsFocused() && !readOnly_) canvas.FillRect(GetCaretRect(), EffectiveTextColor());
}

// ---------------------------------------------------------------------------
// CScrollBarUI

void CScrollBarUI::SetScrollRange(int range) {
  // A negative range becomes 0, and the position is clamped again to the new range.
  range_ = range < 0 ? 0 : range;
  scrollPos_ = Clamp(scrollPos_, 0, range_);
  Invalidate();
}

void CScrollBarUI::SetScrollPos(int pos) {
  scrollPos_ = Clamp(pos, 0, range_);
  Invalidate();
}

bool CScrollBarUI::SetAttribute(TextView name, TextView value) {
  if (name == u"thumbcolor") return ApplyColor(value, [this](UiColor c) { SetThumbColor(c); });
  return CControlUI::SetAttribute(name, value);
}

void CScrollBarUI::PaintStatusImage(UiCanvas& canvas) {
  int h = pos_.Height();
  if (range_ <= 0 || h <= 0 || pos_.Width() <= 0) return;
  // The thumb is proportional, at least 8 and at most the bar: h=200, range=300 gives 200*200/500
  // = 80. The product is taken in 64 bits so large sizes do not overflow int.
  long long thumb = static_cast<long long>(h) * h / (h + range_);
  if (thumb < 8) thumb = 8;
  if (thumb > h) thumb = h;
  // At position 150 of 300 the thumb top is (200-80)*150/300 = 60 below the bar's top.
  int top = pos_.top + static_cast<int>((h - thumb) * scrollPos_ / range_);
  canvas.FillRect(UiRect{pos_.left, top, pos_.right, top + static_cast<int>(thumb)}, thumbColor_);
}

// ---------------------------------------------------------------------------
// Lists

void CListBodyUI::SetScrollPos(int pos) {
  // The limit is content height less visible height; an unchanged position skips the relayout and
  // the scroll bar update.
  int maximum = std::max(0, ContentHeight() - ChildArea().Height());
  int clamped = Clamp(pos, 0, maximum);
  if (clamped == scrollPos_) return;
  scrollPos_ = clamped;
  LayoutChildren(ChildArea());
  owner_->SyncScrollBar();
  Invalidate();
}

int CListBodyUI::ContentHeight() const {
  int total = 0;
  int defaultHeight = owner_->GetListInfo().itemHeight;
  for (CControlUI* row : items_) {
    // Only visible rows count, each at its fixed height or the list's item height.
    if (row->IsVisible()) total += row->GetFixedHeight() > 0 ? row->GetFixedHeight() : defaultHeight;
  }
  return total;
}

void CListBodyUI::LayoutChildren(const UiRect& area) {
  int maximum = std::max(0, ContentHeight() - area.Height());
  // The scroll position is clamped again because rows may have gone since it was set.
  scrollPos_ = Clamp(scrollPos_, 0, maximum);
  // Rows stack from the top less the scroll, full width; rows scrolled away get rectangles outside
  // the body.
  int y = area.top - scrollPos_;
  int defaultHeight = owner_->GetListInfo().itemHeight;
  for (CControlUI* row : items_) {
    if (!row->IsVisible()) continue;
    int h = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : defaultHeight;
    row->Arrange(UiRect{area.left, y, area.right, y + h});
    y += h;
  }
}

CControlUI* CListBodyUI::FindControl(UiPoint p) {
  // Rows scrolled out of the body are not under any point.
  if (!visible_ || !pos_.Contains(p)) return nullptr;
  return CContainerUI::FindControl(p);
}

void CListBodyUI::Paint(UiCanvas& canvas, const UiRect& dirty) {
  if (!visible_) return;
  UiRect clip = pos_.Intersect(dirty);
  if (clip.IsEmpty()) return;
  // Painting is clipped to the body, so rows partly scrolled out draw only inside it.
  canvas.PushClip(clip);
  CContainerUI::Paint(canvas, clip);
  canvas.PopClip();
}

CControlUI* CListElementUI::GetOwner() const {
  if (!parent_) return nullptr;
  // A combo holds its rows directly; a list holds them in its body, whose parent is the list.
  if (dynamic_cast<CComboUI*>(parent_)) return parent_;
  return parent_->GetParent();
}

int CListElementUI::GetIndex() const {
  auto* container = dynamic_cast<CContainerUI*>(parent_);
  return container ? container->GetItemIndex(this) : -1;
}

void CListElementUI::DoEvent(UiEvent& event) {
  CControlUI* owner = GetOwner();
  // The manager is kept in a local before any handler runs, so it stays usable if a handler
  // changes this row.
  CControlManagerUI* manager = manager_;
  switch (event.type) {
    // Combo rows select and close the drop-down; list rows select on button down, take the focus
    // and then send itemclick; a double-click sends only itemdoubleclick, without selecting.
    case UiEvent::kButtonDown:
    case UiEvent::kDoubleClick: {
      CContainerUI* holder = dynamic_cast<CContainerUI*>(parent_);
      if (auto* combo = dynamic_cast<CComboUI*>(owner)) {
        combo->SelectItem(GetIndex(), false);
        combo->SetDropped(false);
        break;
      }
      auto* list = dynamic_cast<CListUI*>(owner);
      if (!list || !manager || !holder) break;
      if (event.type == UiEvent::kButtonDown) {
        list->SelectItem(GetIndex(), true);
        // The "itemselect" handler may have removed the rows.
        if (holder->GetItemIndex(this) < 0) break;
        manager->SendNotify(this, u"itemclick");
      } else {
        manager->SendNotify(this, u"itemdoubleclick");
      }
      break;
    }
    default:
      CControlUI::DoEvent(event);
  }
}

void CListElementUI::PaintBackground(UiCanvas& canvas) {
  const UiListInfo* info = ListInfoOf(GetOwner());
  if (!info) {
    CControlUI::PaintBackground(canvas);
    return;
  }
  // The row's own colour, then the list's colour for its state, then the
  // row's own picture (a mark such as the playing channel's) on top, so a
  // selected or hot row still shows its mark.
  if (HasColor(bkColor_)) canvas.FillRect(pos_, bkColor_);
  // A selected row uses the selected colour even when it is absent, so nothing fills; a hot row
  // falls back to the item colour when the list has no hover colour.
  UiColor c = selected_ ? info->selectedBkColor : (hot_ && HasColor(info->hotBkColor) ? info->hotBkColor : info->itemBkColor);
  if (HasColor(c)) canvas.FillRect(pos_, c);
  if (!bkImage_.empty()) canvas.DrawImage(bkImage_, pos_);
  // Painting the background also sets the text colour, font and alignment from the list; Paint
  // calls PaintBackground before PaintText, so the text pass uses them. A row's own font index of
  // zero or more is kept.
  textColor_ = selected_ ? info->selectedTextColor : info->itemTextColor;
  font_ = font_ >= 0 ? font_ : info->itemFont;
  textAlign_ = info->itemAlign;
}

// A row's text is its first column, which is what a combo shows for its selection.
Text CListTextElementUI::GetText() const { return GetColumnText(0); }

Text CListTextElementUI::GetColumnText(int column) const {
  if (column < 0) return Text();
  if (auto* list = dynamic_cast<CListUI*>(GetOwner())) {
    // A list's text callback takes the place of the stored columns whenever one is set.
    if (IListCallbackUI* cb = list->GetTextCallback()) {
      return cb->GetItemText(const_cast<CListTextElementUI*>(this), GetIndex(), column);
    }
  }
  // A column past the stored ones reads as empty.
  return static_cast<size_t>(column) < columns_.size() ? columns_[static_cast<size_t>(column)] : Text();
}

void CListTextElementUI::SetColumnText(int column, TextView text) {
  // Columns outside 0 to 255 are ignored; writing past the end grows the list and leaves the gaps
  // empty.
  if (column < 0 || column > 255) return;
  if (columns_.size() <= static_cast<size_t>(column)) columns_.resize(static_cast<size_t>(column) + 1);
  columns_[static_cast<size_t>(column)] = Text(text);
  Invalidate();
}

void CListTextElementUI::PaintText(UiCanvas& canvas) {
  const UiListInfo* info = ListInfoOf(GetOwner());
  std::vector<int> widths;
  if (info) widths = info->columnWidths;
  if (widths.empty()) widths.push_back(pos_.Width());
  int x = pos_.left;
  // Cells follow the list's column widths, or one cell fills the row when there are none. Drawing
  // stops past the right edge and the last cell is cut to the row: widths 40 and 120 in a row 100
  // wide give 0–40 and 40–100.
  for (size_t i = 0; i < widths.size() && x < pos_.right; ++i) {
    UiRect cell{x, pos_.top, std::min(pos_.right, x + widths[i]), pos_.bottom};
    Text t = GetColumnText(static_cast<int>(i));
    if (!t.empty()) canvas.DrawText(t, cell.Deflate(textPadding_), EffectiveTextColor(), font_, textAlign_);
    x += widths[i];
  }
}

CListUI::CListUI() {
  // The body and scroll bar are the list's own items 0 and 1, added through the container so they
  // are not taken as rows.
  body_ = new CListBodyUI(this);
  vscroll_ = new CScrollBarUI();
  vscroll_->SetFixedWidth(8);
  vscroll_->SetBkColor(0x40000000u);
  CContainerUI::AddAt(body_, 0);
  CContainerUI::AddAt(vscroll_, 1);
}

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetItemCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
  if (!control) return false;
  // A row inserted at or before the selection moves it down: selection 2 and an insert at 1 give
  // 3. Appending does not move it.
  if (curSel_ >= 0 && index >= 0 && index <= curSel_ && index < GetItemCount()) ++curSel_;
  bool added = body_->AddAt(control, index);
  if (auto* row = dynamic_cast<CListElementUI*>(control)) {
    // The new row is marked selected only when it lands on the selection.
    row->SetSelectedState(row->GetIndex() == curSel_ && curSel_ >= 0);
  }
  SyncScrollBar();
  return added;
}

bool CListUI::Remove(CControlUI* control) {
  int index = body_->GetItemIndex(control);
  if (index < 0) return false;
  // Removing the selected row leaves nothing selected, without an itemselect notification;
  // removing a row above it moves the selection up by one.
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
  // Emptying the list also scrolls it back to the top.
  body_->SetScrollPos(0);
  SyncScrollBar();
}

bool CListUI::SelectItem(int index, bool takeFocus) {
  // -1 clears the selection. The focus is taken even when the index is already selected, which
  // returns true without notifying.
  if (index < -1 || index >= GetItemCount()) return false;
  if (takeFocus) SetFocus();
  if (index == curSel_) return true;
  int old = curSel_;
  if (auto* row = dynamic_cast<CListElementUI*>(GetItem(old))) row->SetSelectedState(false);
  curSel_ = index;
  if (CControlUI* item = GetItem(index)) {
    if (auto* row = dynamic_cast<CListElementUI*>(item)) row->SetSelectedState(true);
    // Scroll the row into view.
    UiRect area = body_->GetPos();
    const UiRect& r = item->GetPos();
    // The body scrolls by exactly the overhang, using the row's rectangle from the last layout.
    if (r.top < area.top) {
      body_->SetScrollPos(body_->GetScrollPos() - (area.top - r.top));
    } else if (r.bottom > area.bottom) {
      body_->SetScrollPos(body_->GetScrollPos() + (r.bottom - area.bottom));
    }
  }
  // The new index travels in wParam and the old one in lParam.
  Notify(u"itemselect", static_cast<std::uintptr_t>(index), old);
  return true;
}

// At least one pixel even when the body has no height.
void CListUI::PageUp() { Scroll(-std::max(1, body_->GetPos().Height())); }
void CListUI::PageDown() { Scroll(std::max(1, body_->GetPos().Height())); }
void CListUI::Scroll(int delta) { body_->SetScrollPos(body_->GetScrollPos() + delta); }

void CListUI::SyncScrollBar() {
  // Range is content height less body height: 20 rows of 24 in a body 200 high give 280.
  int range = std::max(0, body_->ContentHeight() - body_->GetPos().Height());
  vscroll_->SetScrollRange(range);
  vscroll_->SetScrollPos(body_->GetScrollPos());
}

bool CListUI::SetAttribute(TextView name, TextView value) {
  if (name == u"itemheight") {
    // A height of zero or below is ignored but still reports success, because the number parsed.
    return ApplyInt(value, [this](int v) { if (v > 0) { info_.itemHeight = v; NeedUpdate(); } });
  }
  if (name == u"itemtextcolor") return ApplyColor(value, [this](UiColor c) { info_.itemTextColor = c; });
  if (name == u"itembkcolor") return ApplyColor(value, [this](UiColor c) { info_.itemBkColor = c; });
  if (name == u"itemhotbkcolor") return ApplyColor(value, [this](UiColor c) { info_.hotBkColor = c; });
  if (name == u"itemselectedbkcolor") return ApplyColor(value, [this](UiColor c) { info_.selectedBkColor = c; });
  if (name == u"itemselectedtextcolor") return ApplyColor(value, [this](UiColor c) { info_.selectedTextColor = c; });
  if (name == u"itemfont") return ApplyInt(value, [this](int v) { info_.itemFont = v; });
  // Alignment and column widths are parsed straight into the list's shared row settings.
  if (name == u"itemalign") return ParseUiAlign(value, &info_.itemAlign);
  if (name == u"columns") return ParseIntList(value, &info_.columnWidths);
  if (name == u"vscrollbar") return ApplyBool(value, [this](bool b) { vscroll_->SetVisible(b); });
  if (name == u"scrollbarwidth") return ApplyInt(value, [this](int v) { vscroll_->SetFixedWidth(v); });
  if (name == u"thumbcolor") return vscroll_->SetAttribute(name, value);
  return CContainerUI::SetAttribute(name, value);
}

void CListUI::DoEvent(UiEvent& event) {
  if (event.type == UiEvent::kKeyDown) {
    switch (event.key) {
      // These keys are used up even when the selection cannot move.
      case UiKey::kUp: if (curSel_ > 0) SelectItem(curSel_ - 1); return;
      case UiKey::kDown: if (curSel_ + 1 < GetItemCount()) SelectItem(curSel_ + 1); return;
      case UiKey::kHome: if (GetItemCount() > 0) SelectItem(0); return;
      case UiKey::kEnd: if (GetItemCount() > 0) SelectItem(GetItemCount() - 1); return;
      case UiKey::kPrior: PageUp(); return;
      case UiKey::kNext: PageDown(); return;
      default: break;
    }
  }
  if (event.type == UiEvent::kScrollWheel) {
    // Each 120 units of wheel is three rows, upward for positive deltas: +120 scrolls by -3 item
    // heights; less than 120 either way scrolls nothing.
    Scroll(-(event.wheelDelta / 120) * info_.itemHeight * 3);
    return;
  }
  CContainerUI::DoEvent(event);
}

void CListUI::LayoutChildren(const UiRect& area) {
  // The bar takes its fixed width at the right, cut to the area; the body gets the rest.
  int barWidth = vscroll_->IsVisible() ? std::max(0, std::min(vscroll_->GetFixedWidth(), area.Width())) : 0;
  if (vscroll_->IsVisible()) vscroll_->Arrange(UiRect{area.right - barWidth, area.top, area.right, area.bottom});
  body_->Arrange(UiRect{area.left, area.top, area.right - barWidth, area.bottom});
  // Anything else the skin put into the list itself (float decorations).
  for (CControlUI* child : items_) {
    // Other children are placed only when float or application-positioned; any other child the
    // skin put here is left where it was.
    if (child != body_ && child != vscroll_ && child->IsVisible()) PlaceOutsideFlow(child, area);
  }
  SyncScrollBar();
}

// ---------------------------------------------------------------------------
// CComboUI

CComboUI::CComboUI() {
  bkColor_ = 0xFFFFFFFFu;
  // The right text padding leaves room for the drop-down triangle, which Paint draws from 14 to 2
  // pixels from the right edge.
  textPadding_ = UiRect{4, 0, 16, 0};
}

Text CComboUI::GetText() const {
  // Shows the selected row's text, or nothing while no row is selected.
  CControlUI* row = GetItemAt(curSel_);
  return row ? row->GetText() : Text();
}

bool CComboUI::SelectItem(int index, bool takeFocus) {
  if (index < -1 || index >= GetCount()) return false;
  if (takeFocus) SetFocus();
  if (index == curSel_) return true;
  int old = curSel_;
  if (auto* row = dynamic_cast<CListElementUI*>(GetItemAt(old))) row->SetSelectedState(false);
  curSel_ = index;
  if (auto* row = dynamic_cast<CListElementUI*>(GetItemAt(index))) row->SetSelectedState(true);
  Invalidate();
  Notify(u"itemselect", static_cast<std::uintptr_t>(index), old);
  return true;
}

bool CComboUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  // The actual index is read back because AddAt may have moved an out-of-range request to the end.
  int at = GetItemIndex(control);
  // A row at or before the selection moves it down. A row landing on the index from selectedid
  // becomes the selection quietly, without itemselect.
  if (curSel_ >= 0 && at <= curSel_) {
    ++curSel_;
  } else if (curSel_ < 0 && at == skinSel_) {
    curSel_ = at;
    skinSel_ = -1;
  }
  if (auto* row = dynamic_cast<CListElementUI*>(control)) row->SetSelectedState(at == curSel_);
  return true;
}

bool CComboUI::Remove(CControlUI* control) {
  int index = GetItemIndex(control);
  if (index < 0) return false;
  // As in the list, removing the selected row clears the selection without a notification.
  if (index == curSel_) {
    curSel_ = -1;
  } else if (index < curSel_) {
    --curSel_;
  }
  return CContainerUI::Remove(control);
}

void CComboUI::RemoveAll() {
  curSel_ = -1;
  // Clearing the rows also drops a pending selectedid.
  skinSel_ = -1;
  CContainerUI::RemoveAll();
}

void CComboUI::Activate() {
  // A disabled combo ignores activation; an enabled one opens the drop-down instead of sending a
  // click.
  if (!enabled_) return;
  if (manager_) manager_->ShowDropDown(this);
}

bool CComboUI::SetAttribute(TextView name, TextView value) {
  if (name == u"dropboxsize") return Apply<UiSize>(value, ParseUiSize, [this](UiSize s) { SetDropBoxSize(s); });
  if (name == u"itemheight") return ApplyInt(value, [this](int v) { if (v > 0) info_.itemHeight = v; });
  if (name == u"itemtextcolor") return ApplyColor(value, [this](UiColor c) { info_.itemTextColor = c; });
  if (name == u"itembkcolor") return ApplyColor(value, [this](UiColor c) { info_.itemBkColor = c; });
  if (name == u"itemhotbkcolor") return ApplyColor(value, [this](UiColor c) { info_.hotBkColor = c; });
  if (name == u"itemselectedbkcolor") return ApplyColor(value, [this](UiColor c) { info_.selectedBkColor = c; });
  if (name == u"itemselectedtextcolor") return ApplyColor(value, [this](UiColor c) { info_.selectedTextColor = c; });
  if (name == u"itemfont") return ApplyInt(value, [this](int v) { info_.itemFont = v; });
  if (name == u"selectedid") {
    // Rows come after the attribute: the row is selected when it is added.
    return ApplyInt(value, [this](int v) {
      // A row already present is selected at once, with notification; an index not yet reached is
      // kept until its row arrives.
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
    case UiEvent::kDoubleClick:
      Activate();
      break;
    case UiEvent::kKeyDown:
      // Up and Down step the selection without opening the drop-down.
      if (event.key == UiKey::kUp && curSel_ > 0) SelectItem(curSel_ - 1);
      if (event.key == UiKey::kDown && curSel_ + 1 < GetCount()) SelectItem(curSel_ + 1);
      break;
    default:
      CContainerUI::DoEvent(event);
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
    canvas.FillRect(UiRect{centre - half, top + row, centre + half + 1, top + row + 1}, EffectiveTextColor());
  }
  PaintBorder(canvas);
}

// ---------------------------------------------------------------------------
// ActiveX placeholders

CActiveXUI::~CActiveXUI() {
  // The hosted control goes before the placeholder leaves its manager.
  host_.reset();
  // Leaving the manager follows the host's release, as the comment above requires.
  if (manager_) manager_->RemoveActiveX(this);
}

void CActiveXUI::SetClsid(TextView clsid) {
  if (clsid_ == clsid) return;
  clsid_ = Text(clsid);
  // Without a manager only the identifier is stored; with one, the old host goes and the manager
  // is asked for a new one.
  if (manager_) {
    host_.reset();
    manager_->CreateActiveXHost(this);
  }
}

bool CActiveXUI::SetAttribute(TextView name, TextView value) {
  if (name == u"clsid") { SetClsid(value); return true; }
  return CControlUI::SetAttribute(name, value);
}

void CActiveXUI::SetManager(CControlManagerUI* manager, CControlUI* parent) {
  CControlManagerUI* old = manager_;
  // Moving to another manager drops the host and moves the registration; staying with the same one
  // keeps both.
  if (old && old != manager) {
    // The host is a child of the old manager's window.
    host_.reset();
    old->RemoveActiveX(this);
  }
  CControlUI::SetManager(manager, parent);
  if (manager && manager != old) manager->AddActiveX(this);
}

void CActiveXUI::SetHost(std::unique_ptr<IActiveXHostUI> host) {
  host_ = std::move(host);
  // A new host is placed at once at the current rectangle and visibility.
  SyncHost();
}

bool CActiveXUI::IsShownInTree() const {
  // A hidden parent anywhere up the chain hides the host, even when this placeholder itself is
  // visible.
  for (const CControlUI* c = this; c; c = c->GetParent()) {
    if (!c->IsVisible()) return false;
  }
  return true;
}

void CActiveXUI::SyncHost() {
  if (host_) host_->Place(pos_, IsShownInTree());
}

// The class identifier of the platform's web browser control.
CWebBrowserUI::CWebBrowserUI() { SetClsid(u"{8856F961-340A-11D0-A96B-00C04FD705A2}"); }

bool CWebBrowserUI::SetAttribute(TextView name, TextView value) {
  // The home page is only stored here.
  if (name == u"homepage") { homePage_ = Text(value); return true; }
  return CActiveXUI::SetAttribute(name, value);
}

}  // namespace kavrel
