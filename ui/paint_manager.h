// CPaintManagerUI: the Windows half of a skinned window's manager. It is
// initialised on a window, turns that window's messages into input events
// for the control tree, lays the tree out on resizes and paints it with GDI
// and GDI+ (pictures: PNG with alpha, BMP, GIF), enforces the skin's
// minimum size and opens combo drop-downs. The window hands every message it
// does not handle completely to MessageHandler. One thread, the window's.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "common/platform/win32/unique_handle.h"
#include "ui/manager.h"

namespace Gdiplus {
class Bitmap;
}

namespace kavrel {

class COleControlHost;

// A hook that sees messages before they are translated and dispatched.
class IMessageFilterUI {
 public:
  virtual LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

 protected:
  ~IMessageFilterUI() = default;
};

class CPaintManagerUI : public CControlManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI() override;

  void Init(HWND hWnd);
  HWND GetPaintWindow() const { return hWnd_; }

  // Offers a window message; true when the manager consumed it, with its
  // result in `result`.
  bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  UiSize GetClientSize() const override;
  void SetMinInfo(UiSize s) override;
  void Invalidate(const UiRect& rect) override;
  void ShowDropDown(CComboUI* combo) override;
  // Hosts the placeholder's control in a child window of this manager's
  // window (the platform's web browser for WebBrowser placeholders).
  // A class identifier that does not parse or cannot be created leaves the
  // placeholder empty and is listed in FailedActiveX.
  void CreateActiveXHost(CActiveXUI* control) override;
  void CreateWebBrowserHost(CWebBrowserUI* browser) override;
  const std::vector<Text>& FailedActiveX() const { return failedActiveX_; }

  // Text width with the GDI font of index `font`.
  int MeasureText(TextView text, int font) override;

  // Tooltips: a control with a tooltip text that stays under the mouse for
  // kToolTipDelayMs shows it below the cursor until the mouse moves to
  // another control, leaves the window or presses a button. The timer id is
  // the manager's own on its window.
  static constexpr UINT_PTR kToolTipTimer = 0x4B540001;
  static constexpr UINT kToolTipDelayMs = 400;
  HWND GetToolTipWindow() const { return toolTip_; }

  // A picture from the resource path, loaded once; null when it cannot be
  // read (reported once in the failed list).
  Gdiplus::Bitmap* GetImage(const Text& file);
  const std::vector<Text>& FailedImages() const { return failedImages_; }
  HFONT GetHFont(int index);

  bool AddPreMessageFilter(IMessageFilterUI* filter);
  bool RemovePreMessageFilter(IMessageFilterUI* filter);

  // Process-wide: the module whose resources the windows use, its folder,
  // and the message loop with pre-translation.
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  static Text GetInstancePath();
  static bool TranslateMessage(const MSG* msg);
  static void MessageLoop();

  // Draws the tree into `dc` (client coordinates), as WM_PAINT does.
  void PaintTo(HDC dc, const RECT& dirty);

 private:
  HWND hWnd_ = nullptr;
  std::map<Text, std::unique_ptr<Gdiplus::Bitmap>> images_;
  std::vector<Text> failedImages_;
  std::vector<Text> failedActiveX_;
  // Null where the font could not be made (the stock font is used).
  std::map<int, GdiObject<HFONT>> fonts_;
  std::vector<IMessageFilterUI*> preFilters_;
  bool trackingMouse_ = false;
  HWND toolTip_ = nullptr;
  CControlUI* tipControl_ = nullptr;  // the control the pending or shown tip belongs to
  Text tipText_;

  void TrackToolTip();
  void ShowToolTip();
  void HideToolTip();
  // Creates `host` for the placeholder's class identifier in this window and
  // gives it to the placeholder; lists the identifier as failed otherwise.
  void HostPlaceholder(CActiveXUI* control, std::unique_ptr<COleControlHost> host);
};

}  // namespace kavrel
