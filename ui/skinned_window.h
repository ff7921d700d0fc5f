// CSkinnedWindow: the base of every skinned window of both programs
// (Windows only).
//
// It owns the window's paint manager; CWindowWnd owns the HWND and the
// icons (SetIcon). At WM_CREATE it takes the caption off the window style,
// initialises the paint manager, builds the control tree from its skin file
// and registers the window as the tree's notification sink, and takes the
// skin's size (the whole window is client area); when the skin
// does not build it shows the skin-failure text (LOGIN_DLG_XMLFAIL) in a
// message box and refuses creation. It answers the non-client messages the
// same way for every window (frame_rules.h): the whole window is client
// area, the skin's size box sizes, the caption strip drags except over
// clickable controls, and WM_SIZE gives the window its rounded region.
//
// A derived window names its skin and window class, finds its controls in
// OnSkinBuilt, handles notifications in Notify and its own messages in
// OnMessage, which sees every message first. What neither consumes goes to
// the paint manager, then to the default handler. Message boxes and other
// effects go through the Effects the window was given, so tests answer them.
//
// Threads: everything on the thread that created the window.
#pragma once

#include <windows.h>

#include "common/platform/effects.h"
#include "ui/frame_rules.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

namespace kavrel {

// The text key of the message shown when a window's skin does not load.
constexpr char16_t kSkinFailureTextKey[] = u"LOGIN_DLG_XMLFAIL";

class CSkinnedWindow : public CWindowWnd, public INotifyUI {
 public:
  explicit CSkinnedWindow(Text skinFile, Effects effects = SystemEffects());
  // Destroys the window while the paint manager and the control tree (with
  // its hosted controls) still exist.
  ~CSkinnedWindow() override;

  CPaintManagerUI& PaintManager() { return pm_; }
  const Text& SkinFile() const { return skinFile_; }
  bool SkinBuilt() const { return skinBuilt_; }
  const Effects& GetEffects() const { return effects_; }

  // A control of the tree by name; null when there is none.
  CControlUI* FindControl(TextView name) const { return pm_.FindControl(name); }
  template <typename T>
  T* Find(TextView name) const {
    return dynamic_cast<T*>(pm_.FindControl(name));
  }

  // A message box owned by this window with the program's caption
  // (SetMessageCaption); answers what the viewer (or a test's fake) chose.
  MessageAnswer ShowMessage(const Text& text, MessageIcon icon = MessageIcon::Error,
                            MessageButtons buttons = MessageButtons::Ok);
  // The caption of every skinned window's message boxes; empty by default
  // (the system's own). Process-wide, set once at start-up.
  static void SetMessageCaption(const Text& caption);

  void Notify(TNotifyUI&) override {}

 protected:
  UINT GetClassStyle() const override { return CS_DBLCLKS; }

  // Sizing and caption rules of this window (default: sizable; buttons,
  // options and texts keep their clicks in the caption).
  virtual FrameRules GetFrameRules() const { return FrameRules{}; }
  // During WM_CREATE, after the paint manager is initialised and before the
  // skin is built.
  virtual void OnBeforeSkin() {}
  // During WM_CREATE, after the tree is attached. Answer -1 to refuse the
  // creation, 0 otherwise.
  virtual LRESULT OnSkinBuilt() { return 0; }
  // After WM_SIZE gave the window its rounded region of `width` x `height`
  // (the window size plus one pixel each way).
  virtual void OnRegionSet(int /*width*/, int /*height*/) {}
  // Sees every message first. True when the window handled it completely,
  // with the answer in `result`; false passes it on to the base rules, the
  // paint manager and the default handler.
  virtual bool OnMessage(UINT /*msg*/, WPARAM, LPARAM, LRESULT& /*result*/) { return false; }

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The shared non-client answers, for windows that take a message over
  // and still want the base's reply.
  LRESULT HitTest(LPARAM screenPoint);
  void ApplyRegion();

 private:
  LRESULT CreateSkin();

  Text skinFile_;
  Effects effects_;
  CPaintManagerUI pm_;
  bool skinBuilt_ = false;
};

}  // namespace kavrel
