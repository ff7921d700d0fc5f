/*
 * Lays out stacks and tab pages. One routine serves both vertical and horizontal stacks by reading
 * rectangle edges and size getters through a table of member pointers, which keeps the two exact
 * mirror images. A stack pass first adds up padding, gaps and fixed sizes, then shares the
 * remaining room among children without a fixed size, and finally places each child in order. Tab
 * layouts keep only the selected page visible, both when pages are added and when the selection
 * changes.
 */
#include "ui/layouts.h"

#include <algorithm>

#include "ui/control_attributes.h"

namespace kavrel {

namespace {

// One axis of a stack: the rectangle edges and the control sizes along it
// and across it, so one routine lays out both kinds of stack.
struct StackAxis {
  // Lead and trail are the rectangle edges in the stacking direction (top and bottom for
  // vertical); the cross pair are the edges across it.
  int UiRect::*lead;
  int UiRect::*trail;
  int UiRect::*crossLead;
  int UiRect::*crossTrail;
  // Size getters in the stacking direction; the cross getters read the other dimension.
  int (CControlUI::*fixed)() const;
  int (CControlUI::*minimum)() const;
  int (CControlUI::*maximum)() const;
  int (CControlUI::*crossFixed)() const;
  int (CControlUI::*crossMinimum)() const;
  int (CControlUI::*crossMaximum)() const;
};

constexpr StackAxis kVerticalAxis{&UiRect::top,
                                  &UiRect::bottom,
                                  &UiRect::left,
                                  &UiRect::right,
                                  &CControlUI::GetFixedHeight,
                                  &CControlUI::GetMinHeight,
                                  &CControlUI::GetMaxHeight,
                                  &CControlUI::GetFixedWidth,
                                  &CControlUI::GetMinWidth,
                                  &CControlUI::GetMaxWidth};

constexpr StackAxis kHorizontalAxis{&UiRect::left,
                                    &UiRect::right,
                                    &UiRect::top,
                                    &UiRect::bottom,
                                    &CControlUI::GetFixedWidth,
                                    &CControlUI::GetMinWidth,
                                    &CControlUI::GetMaxWidth,
                                    &CControlUI::GetFixedHeight,
                                    &CControlUI::GetMinHeight,
                                    &CControlUI::GetMaxHeight};

// The fixed size along the axis within the child's limits; 0 when the
// child takes a share instead.
int FixedAlong(const StackAxis& axis, const CControlUI* child) {
  const int fixed = (child->*axis.fixed)();
  if (fixed <= 0) return 0;
  // A fixed size beyond the limits is clamped; for example, height 500 with maxheight 20 gives 20.
  return ClampToLimits(fixed, (child->*axis.minimum)(), (child->*axis.maximum)());
}

}  // namespace

void CStackLayoutUI::LayoutChildren(const UiRect& area) {
  const StackAxis& axis = axis_ == Axis::kVertical ? kVerticalAxis : kHorizontalAxis;
  std::vector<CControlUI*> flow;
  int used = 0;
  int autoCount = 0;
  for (CControlUI* child : items_) {
    // Hidden children, and those PlaceOutsideFlow accepts, take no room in the stack.
    if (!child->IsVisible() || PlaceOutsideFlow(child, area)) continue;
    flow.push_back(child);
    const UiRect& p = child->GetPadding();
    used += p.*axis.lead + p.*axis.trail;
    if ((child->*axis.fixed)() > 0) {
      used += FixedAlong(axis, child);
    } else {
      ++autoCount;
    }
  }
  // Gaps sit only between flowing children: n children get n - 1 gaps.
  if (flow.size() > 1) used += childPadding_ * static_cast<int>(flow.size() - 1);
  // Never negative: when fixed sizes overflow the area, shared children start from 0 before their
  // minimum applies.
  const int remaining = std::max(0, area.*axis.trail - area.*axis.lead - used);
  int at = area.*axis.lead;
  int autoSeen = 0;
  for (CControlUI* child : flow) {
    const UiRect& p = child->GetPadding();
    int along;
    if ((child->*axis.fixed)() > 0) {
      along = FixedAlong(axis, child);
    } else {
      ++autoSeen;
      // autoCount is at least 1 here, because this child was counted in the first pass. Integer
      // division gives the earlier children equal shares, and the last child takes the remainder;
      // for example, 214 among three gives 71, 71 and 72.
      int share = remaining / autoCount;
      if (autoSeen == autoCount) share = remaining - share * (autoCount - 1);
      // Clamping happens after sharing and the difference is not passed on, so a capped child
      // leaves room unused and a raised one pushes later children further along.
      along = ClampToLimits(share, (child->*axis.minimum)(), (child->*axis.maximum)());
    }
    // The room across excludes the child's cross padding. A fixed cross size replaces that room,
    // and either way the result is clamped to the cross limits.
    const int crossRoom =
        area.*axis.crossTrail - area.*axis.crossLead - p.*axis.crossLead - p.*axis.crossTrail;
    const int across =
        ClampToLimits((child->*axis.crossFixed)() > 0 ? (child->*axis.crossFixed)() : crossRoom,
                      (child->*axis.crossMinimum)(), (child->*axis.crossMaximum)());
    UiRect r;
    // For example, a top inset of 6 plus a top padding of 2 puts the first child of a vertical
    // stack at 8.
    r.*axis.lead = at + p.*axis.lead;
    r.*axis.trail = r.*axis.lead + along;
    r.*axis.crossLead = area.*axis.crossLead + p.*axis.crossLead;
    r.*axis.crossTrail = r.*axis.crossLead + across;
    child->Arrange(r);
    // The next child starts after this child's clamped size, its trailing padding and the gap.
    at = r.*axis.trail + p.*axis.trail + childPadding_;
  }
}

bool CTabLayoutUI::SelectItem(int index) {
  // An index outside the pages leaves the selection unchanged.
  if (index < 0 || index >= GetCount()) return false;
  curSel_ = index;
  ShowOnly(index);
  // Visibility changed, so a new layout is requested; hosted controls follow after that layout.
  NeedUpdate();
  return true;
}

void CTabLayoutUI::ShowOnly(int index) {
  for (int i = 0; i < GetCount(); ++i) items_[static_cast<size_t>(i)]->SetVisible(i == index);
}

bool CTabLayoutUI::Add(CControlUI* control) {
  if (!CContainerUI::Add(control)) return false;
  // Only a page landing at the current index becomes visible. This is how a selectedid read before
  // the pages existed takes effect.
  control->SetVisible(GetCount() - 1 == curSel_);
  return true;
}

bool CTabLayoutUI::SetAttribute(TextView name, TextView value) {
  if (name == u"selectedid") {
    int v = 0;
    if (!ParseUiInt(value, &v) || v < 0) return false;
    curSel_ = v;  // the pages may not have been added yet
    // A value past the pages present leaves every page hidden until one is added at that index.
    ShowOnly(v);
    return true;
  }
  return CContainerUI::SetAttribute(name, value);
}

}  // namespace kavrel
