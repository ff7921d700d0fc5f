#include "ui/layouts.h"

#include <algorithm>

#include "ui/control_attributes.h"

namespace kavrel {


void CVerticalLayoutUI::LayoutChildren(const UiRect& area) {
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
  if (flow.size() > 1) used += childPadding_ * static_cast<int>(flow.size() - 1);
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
      if (autoSeen == autoCount) share = remaining - share * (autoCount - 1);
      h = ClampToLimits(share, child->GetMinHeight(), child->GetMaxHeight());
    }
    int w = child->GetFixedWidth() > 0 ? child->GetFixedWidth() : area.Width() - p.left - p.right;
    w = ClampToLimits(w, child->GetMinWidth(), child->GetMaxWidth());
    UiRect r{area.left + p.left, y + p.top, area.left + p.left + w, y + p.top + h};
    child->Arrange(r);
    y = r.bottom + p.bottom + childPadding_;
  }
}

void CHorizontalLayoutUI::LayoutChildren(const UiRect& area) {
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
    int h =
        child->GetFixedHeight() > 0 ? child->GetFixedHeight() : area.Height() - p.top - p.bottom;
    h = ClampToLimits(h, child->GetMinHeight(), child->GetMaxHeight());
    UiRect r{x + p.left, area.top + p.top, x + p.left + w, area.top + p.top + h};
    child->Arrange(r);
    x = r.right + p.right + childPadding_;
  }
}

bool CTabLayoutUI::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  curSel_ = index;
  ShowOnly(index);
  NeedUpdate();
  return true;
}

void CTabLayoutUI::ShowOnly(int index) {
  for (int i = 0; i < GetCount(); ++i) items_[static_cast<size_t>(i)]->SetVisible(i == index);
}

bool CTabLayoutUI::Add(CControlUI* control) {
  if (!CContainerUI::Add(control)) return false;
  control->SetVisible(GetCount() - 1 == curSel_);
  return true;
}

bool CTabLayoutUI::SetAttribute(TextView name, TextView value) {
  if (name == u"selectedid") {
    int v = 0;
    if (!ParseUiInt(value, &v) || v < 0) return false;
    curSel_ = v;  // the pages may not have been added yet
    ShowOnly(v);
    return true;
  }
  return CContainerUI::SetAttribute(name, value);
}

}  // namespace kavrel
