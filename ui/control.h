// The base of the control tree: CControlUI (geometry, state, skin
// attributes, input events, painting in layers) and CContainerUI, which owns
// its children and lays them out. Also the notification, input-event and
// canvas types every control uses.
//
// The tree is portable: it knows geometry, state, input events and the
// notifications they cause, and draws through the abstract UiCanvas. The
// Windows paint manager feeds it window messages as UiEvents and gives it a
// GDI canvas. A container owns its children; every control belongs to one
// CControlManagerUI once the tree is attached, and all of it runs on the
// thread of that manager's window.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/platform/text.h"
#include "ui/attributes.h"
#include "ui/geometry.h"

namespace kavrel {

class CControlManagerUI;
class CControlUI;

// A notification from a control to the sinks of its manager.
struct TNotifyUI {
  Text sType;  // "click", "selectchanged", "itemselect", ...
  CControlUI* pSender = nullptr;
  std::uintptr_t wParam = 0;  // e.g. the new and old selection of a list
  std::intptr_t lParam = 0;
};

class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

// Keys that controls react to, independent of any keyboard API.
enum class UiKey {
  kReturn,
  kBack,
  kDelete,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kPrior,
  kNext,
  kOther
};

struct UiEvent {
  enum Type {
    kButtonDown,
    kButtonUp,
    kDoubleClick,
    kMouseEnter,
    kMouseLeave,
    kChar,
    kKeyDown,
    kScrollWheel,
    kSetFocus,
    kKillFocus
  };
  Type type = kButtonDown;
  UiPoint point;
  char16_t ch = 0;
  UiKey key = UiKey::kOther;
  int wheelDelta = 0;  // positive: away from the user (scroll up)
};

// Where controls draw. Texts use the manager's fonts by index (-1: default).
class UiCanvas {
 public:
  virtual void FillRect(const UiRect& rect, UiColor color) = 0;
  virtual void FrameRect(const UiRect& rect, UiColor color, int width) = 0;
  // Draws (part of) a picture; false when the picture cannot be loaded.
  virtual bool DrawImage(const UiImage& image, const UiRect& dest) = 0;
  virtual void DrawText(TextView text, const UiRect& rect, UiColor color, int font,
                        unsigned align) = 0;
  virtual void PushClip(const UiRect& rect) = 0;
  virtual void PopClip() = 0;

 protected:
  ~UiCanvas() = default;
};

// What the window system needs of a control that takes typed text: where a
// pasted text goes and where the input method composes.
class ITextInputUI {
 public:
  // Types `text` at the caret as one change; false when nothing went in.
  virtual bool InsertText(TextView text) = 0;
  // Where the caret is drawn, in client coordinates of the window.
  virtual UiRect GetCaretRect() const = 0;

 protected:
  ~ITextInputUI() = default;
};

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The kind of control as the skin names it ("ButtonUI", "TextUI", ...).
  virtual TextView GetClass() const { return u"ControlUI"; }

  const Text& GetName() const { return name_; }
  void SetName(TextView name);
  CControlUI* GetParent() const { return parent_; }
  CControlManagerUI* GetManager() const { return manager_; }

  virtual Text GetText() const { return text_; }
  virtual void SetText(TextView text);
  const Text& GetToolTip() const { return toolTip_; }
  void SetToolTip(TextView tip) { toolTip_ = Text(tip); }
  std::uintptr_t GetTag() const { return tag_; }
  void SetTag(std::uintptr_t tag) { tag_ = tag; }

  // Position in client coordinates of the window. SetPos is the
  // application's call: the rectangle stays in force over the layout of
  // the parent until the application sets another one.
  const UiRect& GetPos() const { return pos_; }
  void SetPos(const UiRect& rect);
  bool IsPositionedByApplication() const { return appPositioned_; }
  // Lays the control out at `rect` on behalf of its parent (no pinning).
  virtual void Arrange(const UiRect& rect);

  // Skin geometry. A float control sits at its fixed rectangle relative to
  // the parent's top-left corner; other controls flow in their layout and
  // use only the fixed width and height (0: take the share of the parent).
  const UiRect& GetFixedXY() const { return fixedRect_; }
  void SetFixedRect(const UiRect& rect);
  bool IsFloat() const { return float_; }
  void SetFloat(bool f) {
    float_ = f;
    NeedParentUpdate();
  }
  int GetFixedWidth() const { return fixedWidth_; }
  void SetFixedWidth(int cx);
  int GetFixedHeight() const { return fixedHeight_; }
  void SetFixedHeight(int cy);
  int GetMinWidth() const { return minWidth_; }
  void SetMinWidth(int cx) {
    minWidth_ = cx < 0 ? 0 : cx;
    NeedParentUpdate();
  }
  int GetMinHeight() const { return minHeight_; }
  void SetMinHeight(int cy) {
    minHeight_ = cy < 0 ? 0 : cy;
    NeedParentUpdate();
  }
  int GetMaxWidth() const { return maxWidth_; }
  void SetMaxWidth(int cx) {
    maxWidth_ = cx < 0 ? 0 : cx;
    NeedParentUpdate();
  }
  int GetMaxHeight() const { return maxHeight_; }
  void SetMaxHeight(int cy) {
    maxHeight_ = cy < 0 ? 0 : cy;
    NeedParentUpdate();
  }
  const UiRect& GetPadding() const { return padding_; }
  void SetPadding(const UiRect& r) {
    padding_ = r;
    NeedParentUpdate();
  }

  virtual bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool visible = true);
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled = true);
  bool IsFocused() const;
  void SetFocus();
  // Controls that take the keyboard (edit boxes, lists).
  virtual bool WantsFocus() const { return false; }
  // Controls that scroll with the mouse wheel (lists): the wheel over one
  // of them, or over anything inside it, goes to it.
  virtual bool WantsWheel() const { return false; }
  // The control's text input when it takes typed text (edit boxes); null
  // for the others.
  virtual ITextInputUI* GetTextInput() { return nullptr; }
  // Transparent controls let mouse events pass to what lies below them.
  bool IsMouseEnabled() const { return mouseEnabled_; }
  void SetMouseEnabled(bool e) { mouseEnabled_ = e; }

  // Drawing attributes.
  UiColor GetBkColor() const { return bkColor_; }
  void SetBkColor(UiColor c) {
    bkColor_ = c;
    Invalidate();
  }
  UiColor GetBorderColor() const { return borderColor_; }
  void SetBorderColor(UiColor c) {
    borderColor_ = c;
    Invalidate();
  }
  int GetBorderSize() const { return borderSize_; }
  void SetBorderSize(int s) {
    borderSize_ = s < 0 ? 0 : s;
    Invalidate();
  }
  const UiImage& GetBkImage() const { return bkImage_; }
  void SetBkImage(const UiImage& image) {
    bkImage_ = image;
    Invalidate();
  }
  UiColor GetTextColor() const { return textColor_; }
  void SetTextColor(UiColor c) {
    textColor_ = c;
    Invalidate();
  }
  UiColor GetDisabledTextColor() const { return disabledTextColor_; }
  void SetDisabledTextColor(UiColor c) {
    disabledTextColor_ = c;
    Invalidate();
  }
  int GetFont() const { return font_; }
  void SetFont(int index) {
    font_ = index;
    Invalidate();
  }
  unsigned GetTextAlign() const { return textAlign_; }
  void SetTextAlign(unsigned a) {
    textAlign_ = a;
    Invalidate();
  }
  const UiRect& GetTextPadding() const { return textPadding_; }
  void SetTextPadding(const UiRect& r) {
    textPadding_ = r;
    Invalidate();
  }

  // One skin attribute; false when the name is unknown to this kind or the
  // value cannot be read (the attribute is then left as it was).
  virtual bool SetAttribute(TextView name, TextView value);

  // The deepest visible control under `p` (this one or a descendant).
  virtual CControlUI* FindControl(UiPoint p);
  // Visits this control and its descendants until `visit` answers true.
  virtual CControlUI* Find(const std::function<bool(CControlUI*)>& visit);

  virtual void DoEvent(UiEvent& event);
  virtual void Paint(UiCanvas& canvas, const UiRect& dirty);

  // Attaches the subtree to a manager (called by the container and the
  // manager; null detaches it).
  virtual void SetManager(CControlManagerUI* manager, CControlUI* parent);

  void Invalidate();
  // Asks for a new layout of this control's parent at the next paint.
  void NeedParentUpdate();
  void NeedUpdate();

 protected:
  void Notify(TextView type, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  virtual void PaintBackground(UiCanvas& canvas);
  virtual void PaintStatusImage(UiCanvas&) {}
  virtual void PaintText(UiCanvas& canvas);
  void PaintBorder(UiCanvas& canvas);
  UiColor EffectiveTextColor() const;

  CControlManagerUI* manager_ = nullptr;
  CControlUI* parent_ = nullptr;
  Text name_;
  Text text_;
  Text toolTip_;
  std::uintptr_t tag_ = 0;
  UiRect pos_;
  UiRect fixedRect_;
  bool float_ = false;
  bool appPositioned_ = false;
  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  int minWidth_ = 0;
  int minHeight_ = 0;
  int maxWidth_ = 0;   // 0: no limit
  int maxHeight_ = 0;  // 0: no limit
  UiRect padding_;
  bool visible_ = true;
  bool enabled_ = true;
  bool mouseEnabled_ = true;
  bool hot_ = false;
  UiColor bkColor_ = 0;
  UiColor borderColor_ = 0;
  int borderSize_ = 0;
  UiImage bkImage_;
  UiColor textColor_ = 0xFF000000u;
  UiColor disabledTextColor_ = 0xFF808080u;
  int font_ = -1;
  unsigned textAlign_ = kAlignLeft | kAlignVCenter | kAlignSingleLine;
  UiRect textPadding_;
};

class CContainerUI : public CControlUI {
 public:
  ~CContainerUI() override;
  TextView GetClass() const override { return u"ContainerUI"; }

  int GetCount() const { return static_cast<int>(items_.size()); }
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(const CControlUI* control) const;
  // Takes ownership; false (and the control deleted) on a null control.
  virtual bool Add(CControlUI* control);
  virtual bool AddAt(CControlUI* control, int index);
  // Deletes the control.
  virtual bool Remove(CControlUI* control);
  virtual void RemoveAll();
  // Takes a child out without deleting it; the caller owns it.
  CControlUI* DetachAt(int index);

  const UiRect& GetInset() const { return inset_; }
  void SetInset(const UiRect& r) {
    inset_ = r;
    NeedUpdate();
  }
  int GetChildPadding() const { return childPadding_; }
  void SetChildPadding(int p) {
    childPadding_ = p < 0 ? 0 : p;
    NeedUpdate();
  }

  bool SetAttribute(TextView name, TextView value) override;
  void Arrange(const UiRect& rect) override;
  CControlUI* FindControl(UiPoint p) override;
  CControlUI* Find(const std::function<bool(CControlUI*)>& visit) override;
  void Paint(UiCanvas& canvas, const UiRect& dirty) override;
  void SetManager(CControlManagerUI* manager, CControlUI* parent) override;

 protected:
  // Places the flowing children inside `area` (every child is placed: float
  // and application-positioned ones at their own rectangles).
  virtual void LayoutChildren(const UiRect& area);
  // Float or application-positioned: placed outside the flow. Answers true
  // when it placed the child.
  bool PlaceOutsideFlow(CControlUI* child, const UiRect& area);
  virtual UiRect ChildArea() const { return pos_.Deflate(inset_); }

  std::vector<CControlUI*> items_;
  UiRect inset_;
  int childPadding_ = 0;
};

}  // namespace kavrel
