/*
 * Owns the root control tree and routes pointer, key and wheel input into it, tracking the
 * focused, pushed and hovered controls, which ReapControl forgets when a control goes away. It
 * also keeps the notification sinks, the option groups, the font table and the hosted ActiveX
 * controls, and resolves resource files against one process-wide folder. AttachDialog comes first:
 * it drops the old tree, wires the new root to this manager and forces a layout. After that,
 * UpdateLayout re-arranges only when SetClientSize changed the size or a caller forces it, and
 * Press runs it first so hit tests see current positions.
 */
#include "ui/manager.h"

#include <algorithm>

#include "ui/pointer_list.h"

namespace kavrel {

CControlManagerUI::CControlManagerUI() = default;

CControlManagerUI::~CControlManagerUI() {
  // Controls reach back to the manager while they are deleted.
  root_.reset();
}

bool CControlManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
  if (!root) return false;
  // The input pointers are cleared before the old tree is deleted, so none of them is left
  // pointing into it; the old tree's option groups are dropped only after its deletion.
  focus_ = pushed_ = hover_ = nullptr;
  root_.reset();
  groups_.clear();
  root_ = std::move(root);
  root_->SetManager(this, nullptr);
  UpdateLayout(true);
  return true;
}

bool CControlManagerUI::AddNotifier(INotifyUI* sink) { return AddOnce(notifiers_, sink); }

bool CControlManagerUI::RemoveNotifier(INotifyUI* sink) { return RemoveOnce(notifiers_, sink); }

void CControlManagerUI::SendNotify(TNotifyUI& msg) {
  // A sink may add or remove sinks while it handles the notification.
  std::vector<INotifyUI*> sinks = notifiers_;
  // Walks a copy: a sink that an earlier sink removed during this message is skipped by the
  // Contains check, and a sink added during it first hears the next message.
  for (INotifyUI* sink : sinks) {
    if (Contains(notifiers_, sink)) sink->Notify(msg);
  }
}

void CControlManagerUI::SendNotify(CControlUI* sender, TextView type, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
  TNotifyUI msg;
  msg.sType = Text(type);
  msg.pSender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg);
}

CControlUI* CControlManagerUI::FindControl(TextView name) const {
  if (!root_ || name.empty()) return nullptr;
  return root_->Find([name](CControlUI* c) { return c->GetName() == name; });
}

CControlUI* CControlManagerUI::FindControl(UiPoint p) const {
  return root_ ? root_->FindControl(p) : nullptr;
}

void CControlManagerUI::AddOptionGroup(const Text& group, COptionUI* option) {
  AddOnce(groups_[group], option);
}

void CControlManagerUI::RemoveOptionGroup(const Text& group, COptionUI* option) {
  auto it = groups_.find(group);
  if (it == groups_.end()) return;
  RemoveOnce(it->second, option);
  // An emptied group is erased, so GetOptionGroup gives null for it rather than an empty list.
  if (it->second.empty()) groups_.erase(it);
}

const std::vector<COptionUI*>* CControlManagerUI::GetOptionGroup(const Text& group) const {
  auto it = groups_.find(group);
  return it == groups_.end() ? nullptr : &it->second;
}

int CControlManagerUI::AddFont(const UiFont& font) {
  fonts_.push_back(font);
  // The index returned is what GetFont takes, so the first font added is 0.
  return static_cast<int>(fonts_.size()) - 1;
}

void CControlManagerUI::SetDefaultFont(const UiFont& font) { defaultFont_ = font; }

const UiFont& CControlManagerUI::GetFont(int index) const {
  // An index out of range, such as -1, falls back to the default font.
  if (index < 0 || index >= GetFontCount()) return defaultFont_;
  return fonts_[static_cast<size_t>(index)];
}

void CControlManagerUI::SetClientSize(UiSize s) {
  // Negative sizes clamp to 0; an unchanged size leaves needUpdate_ untouched.
  if (s.cx < 0) s.cx = 0;
  if (s.cy < 0) s.cy = 0;
  if (s == clientSize_) return;
  clientSize_ = s;
  needUpdate_ = true;
}

void CControlManagerUI::UpdateLayout(bool force) {
  if (!root_ || !(needUpdate_ || force)) return;
  needUpdate_ = false;
  UiSize s = GetClientSize();
  // A root placed by the application keeps its own rectangle; any other root fills the client
  // area.
  if (root_->IsPositionedByApplication()) {
    root_->Arrange(root_->GetPos());
  } else {
    root_->Arrange(UiRect{0, 0, s.cx, s.cy});
  }
  // Hosted controls are windows of their own: they follow the layout,
  // including pages and panels that were hidden.
  std::vector<CActiveXUI*> hosted = activeX_;
  for (CActiveXUI* c : hosted) c->SyncHost();
  Invalidate(UiRect{0, 0, s.cx, s.cy});
}

int CControlManagerUI::MeasureText(TextView text, int font) {
  // A rough width: characters times half the font size, at least 1 each; 10 characters at size 12
  // give 60.
  return static_cast<int>(text.size()) * std::max(1, GetFont(font).size / 2);
}

void CControlManagerUI::AddActiveX(CActiveXUI* control) {
  // RequestHost runs only when the control is newly added to the list.
  if (AddOnce(activeX_, control)) control->RequestHost(*this);
}

void CControlManagerUI::RemoveActiveX(CActiveXUI* control) { RemoveOnce(activeX_, control); }

namespace {

// Mouse-transparent controls hand their events to the first parent that
// takes them.
CControlUI* MouseTarget(CControlUI* c) {
  while (c && !c->IsMouseEnabled()) c = c->GetParent();
  return c;
}

}  // namespace

namespace {

UiEvent PointerEvent(UiEvent::Type type, UiPoint p) {
  UiEvent e;
  e.type = type;
  e.point = p;
  return e;
}

}  // namespace

bool CControlManagerUI::Press(UiPoint p, UiEvent::Type type) {
  UpdateLayout();
  CControlUI* c = MouseTarget(FindControl(p));
  if (!c) return false;
  // A disabled target swallows the press (returns true) without an event, without becoming pushed
  // and without moving the focus.
  if (!c->IsEnabled()) return true;
  pushed_ = c;
  // A single press moves the keyboard focus; the second press of a
  // double-click leaves it where the first one put it.
  if (type == UiEvent::kButtonDown) SetFocus(c->WantsFocus() ? c : nullptr);
  UiEvent e = PointerEvent(type, p);
  c->DoEvent(e);
  return true;
}

bool CControlManagerUI::MouseDown(UiPoint p) { return Press(p, UiEvent::kButtonDown); }

bool CControlManagerUI::DoubleClick(UiPoint p) { return Press(p, UiEvent::kDoubleClick); }

bool CControlManagerUI::MouseUp(UiPoint p) {
  CControlUI* c = pushed_;
  // The release goes to the control that took the press, wherever the pointer is now; pushed_ is
  // cleared first, so another release sent from the handler finds nothing.
  pushed_ = nullptr;
  if (!c) return false;
  UiEvent e = PointerEvent(UiEvent::kButtonUp, p);
  c->DoEvent(e);
  return true;
}

void CControlManagerUI::MouseMove(UiPoint p) {
  CControlUI* c = MouseTarget(FindControl(p));
  if (c && !c->IsEnabled()) c = nullptr;
  // Disabled controls are never hovered; the old control hears the leave before the new one hears
  // the enter.
  if (c == hover_) return;
  if (CControlUI* old = hover_) {
    hover_ = nullptr;
    UiEvent leave = PointerEvent(UiEvent::kMouseLeave, p);
    old->DoEvent(leave);
  }
  hover_ = c;
  if (c) {
    UiEvent enter = PointerEvent(UiEvent::kMouseEnter, p);
    c->DoEvent(enter);
  }
}

bool CControlManagerUI::SendToFocus(UiEvent& event) {
  if (!focus_) return false;
  focus_->DoEvent(event);
  return true;
}

bool CControlManagerUI::Char(char16_t ch) {
  UiEvent e;
  e.type = UiEvent::kChar;
  e.ch = ch;
  return SendToFocus(e);
}

bool CControlManagerUI::KeyDown(UiKey key) {
  UiEvent e;
  e.type = UiEvent::kKeyDown;
  e.key = key;
  return SendToFocus(e);
}

bool CControlManagerUI::Wheel(UiPoint p, int delta) {
  // Unlike presses, the wheel ignores IsMouseEnabled and climbs from the hit control to the first
  // one that wants the wheel, so a row or scroll bar hands it to the list that holds it.
  for (CControlUI* c = FindControl(p); c; c = c->GetParent()) {
    if (c->WantsWheel()) {
      UiEvent e = PointerEvent(UiEvent::kScrollWheel, p);
      e.wheelDelta = delta;
      c->DoEvent(e);
      return true;
    }
  }
  return false;
}

bool CControlManagerUI::FocusNext(bool backwards) {
  if (!root_) return false;
  std::vector<CControlUI*> order;
  // The predicate always returns false, so Find visits every control, collecting in tree order
  // those that want focus, are enabled and are visible along with every ancestor.
  root_->Find([&order](CControlUI* c) {
    if (!c->WantsFocus() || !c->IsEnabled()) return false;
    for (CControlUI* p = c; p; p = p->GetParent()) {
      if (!p->IsVisible()) return false;
    }
    order.push_back(c);
    return false;
  });
  if (order.empty()) return false;
  auto it = std::find(order.begin(), order.end(), focus_);
  size_t next = 0;
  // With the focus outside the order, forward starts at the first and backwards at the last;
  // otherwise it wraps, e.g. with 3 controls and the focus at 0, backwards gives (0 + 3 - 1) % 3 =
  // 2.
  if (it == order.end()) {
    next = backwards ? order.size() - 1 : 0;
  } else {
    size_t at = static_cast<size_t>(it - order.begin());
    next = backwards ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
  }
  SetFocus(order[next]);
  return true;
}

void CControlManagerUI::SetFocus(CControlUI* control) {
  if (control == focus_) return;
  UiEvent e;
  if (CControlUI* old = focus_) {
    // focus_ is null while the old control handles kill-focus, and it points at the new one before
    // set-focus is sent.
    focus_ = nullptr;
    e.type = UiEvent::kKillFocus;
    old->DoEvent(e);
  }
  focus_ = control;
  if (control) {
    e.type = UiEvent::kSetFocus;
    control->DoEvent(e);
  }
}

namespace {
Text& ResourcePath() {
  static Text* path = new Text();  // never destroyed: windows may outlive statics
  return *path;
}
}  // namespace

void CControlManagerUI::SetResourcePath(TextView path) {
  Text p(path);
  // A separator is added unless the path is empty or already ends in one: "skins" becomes
  // "skins/".
  if (!p.empty() && p.back() != u'\\' && p.back() != u'/') p.push_back(u'/');
  ResourcePath() = p;
}

const Text& CControlManagerUI::GetResourcePath() { return ResourcePath(); }

Text CControlManagerUI::ResolveResource(TextView file) {
  // A leading slash or backslash, or a colon as second character, marks a path as absolute:
  // "C:x.png" is returned as given, while "a.png" under "skins/" becomes "skins/a.png".
  bool absolute = (!file.empty() && (file[0] == u'/' || file[0] == u'\\')) ||
                  (file.size() > 1 && file[1] == u':');
  if (absolute) return Text(file);
  return ResourcePath() + Text(file);
}

void CControlManagerUI::ReapControl(CControlUI* control) {
  if (focus_ == control) focus_ = nullptr;
  if (pushed_ == control) pushed_ = nullptr;
  if (hover_ == control) hover_ = nullptr;
}

}  // namespace kavrel
