// A small OLE control container (Windows only): COleControlHost creates an
// ActiveX control by class identifier inside a child window of its own,
// activates it in place, keeps it on the window's client area and calls its
// automation methods by dispatch id. CWebBrowserHost adds navigation of the
// platform's web browser control.
//
// Failure is a state, not a crash: when the class is not installed (or COM
// is not initialised on the thread, or the control refuses activation)
// Create answers false, no window is made, LastResult() holds the reason and
// every later call does nothing and answers failure. The same holds after
// the host window is destroyed, by Destroy or with its parent.
//
// COM must be initialised on the thread (OleInitialize, single-threaded
// apartment) from before Create until the host has released its control
// (Destroy, the window's destruction or the object's end); everything runs
// on that thread, the host window's.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleidl.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/platform/text.h"
#include "common/platform/win32/com.h"
#include "ui/controls.h"
#include "ui/window_wnd.h"

namespace kavrel {

// One argument of an automation call: a text (passed as a BSTR) or a 32-bit
// integer (VT_I4).
struct DispArg {
  static DispArg Str(TextView text) { return DispArg{true, Text(text), 0}; }
  static DispArg Int(std::int32_t value) { return DispArg{false, Text(), value}; }
  bool isText;
  Text text;
  std::int32_t number;
};

// Parses "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; false for anything else.
bool ParseClsid(TextView text, CLSID& clsid);

class COleControlHost : public CWindowWnd, public IActiveXHostUI {
 public:
  COleControlHost();
  ~COleControlHost() override;

  // Creates the control of `clsid` in a new child window of `parent` with
  // the given rectangle (parent client coordinates), window name, style and
  // control id, and activates it in place (shown when `style` has
  // WS_VISIBLE). A host that holds a control first destroys it. False, and
  // no window, when the control cannot be created or activated.
  bool Create(HWND parent, const RECT& rect, REFCLSID clsid, const wchar_t* name = L"",
              DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0);
  bool IsCreated() const { return oleObject_ || dispatch_; }
  // The result of the last creation or call (S_OK, REGDB_E_CLASSNOTREG, ...).
  HRESULT LastResult() const { return lastResult_; }

  // Another interface of the hosted control (AddRef'd, as QueryInterface).
  HRESULT QueryControl(REFIID iid, void** out);

  // Calls the automation method `id` with `args` in order (DISPATCH_METHOD).
  // `result` (optional) receives the method's value; the caller clears it.
  HRESULT Invoke(DISPID id, const std::vector<DispArg>& args = {}, VARIANT* result = nullptr);
  // The same for a method answering a number; false when the call failed,
  // answered no value or one not convertible to a 32-bit integer.
  bool InvokeInt(DISPID id, const std::vector<DispArg>& args, std::int32_t& value);

  // Window operations: position in the parent's client coordinates.
  void Move(const RECT& rect);
  // The rectangle last given to Create or Move, kept also when the control
  // could not be created (a later Create can use it).
  RECT GetRect() const { return rect_; }
  void Show(bool show);
  // Deactivates and releases the control and destroys the window.
  void Destroy();

  // Keyboard messages for the hosted control's windows go to the control
  // first (Tab, arrows and shortcuts of a web page): true when it took the
  // message, which is then not translated or dispatched. The message loop
  // of the toolkit (CPaintManagerUI::TranslateMessage) calls this.
  static bool PreTranslateMessage(MSG* msg);
  bool TranslateAccelerator(MSG* msg);

  // IActiveXHostUI: follows a skin placeholder.
  void Place(const UiRect& rect, bool visible) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelOleHost"; }
  UINT GetClassStyle() const override { return 0; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Runs once the control is active (the web browser navigates its home page).
  virtual void OnControlReady() {}

 private:
  class Site;
  class Frame;
  friend class Site;

  void ReleaseControl();
  RECT ClientRect() const;

  ComPtr<IOleObject> oleObject_;
  ComPtr<IOleInPlaceObject> inPlace_;
  ComPtr<IDispatch> dispatch_;
  Site* site_ = nullptr;  // one reference, held while a control is hosted
  HRESULT lastResult_ = S_OK;
  RECT rect_{};
};

// The host of the platform's web browser control.
class CWebBrowserHost : public COleControlHost {
 public:
  // Makes the browser (class CLSID_WebBrowser) with the page shown once it
  // is active; an empty `homePage` shows nothing.
  bool CreateBrowser(HWND parent, const RECT& rect, TextView homePage = u"",
                     DWORD style = WS_CHILD | WS_VISIBLE);
  // The page a later Create shows once the browser is active.
  void SetHomePage(TextView homePage);
  // An address ("http://...") or a local file path. False when there is no
  // browser or it refused the address.
  bool Navigate(TextView address);
  // Silent mode off lets the page show its dialogs.
  bool SetSilent(bool silent);

 protected:
  void OnControlReady() override;

 private:
  Text homePage_;
};

// The web browser hosted by a skin's placeholder ("iewnd"); null when the
// control is no web browser placeholder or hosts nothing.
CWebBrowserHost* WebBrowserOf(CControlUI* control);
// The container hosted by any ActiveX placeholder; null when nothing is.
COleControlHost* OleHostOf(CControlUI* control);

}  // namespace kavrel
