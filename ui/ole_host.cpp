/*
 * Hosts one ActiveX control per child window. Create makes the control through COM and a hidden
 * host window, then gives the control a Site (and a Frame when it asks). It activates the control
 * in place over the window's client area, and only then shows the window and runs OnControlReady.
 * The Site reaches back into the host to store the in-place interface and to answer window and
 * rectangle questions. ReleaseControl breaks this host-Site-control cycle in a fixed order.
 * Automation calls go through dispatch_ with reversed VARIANT arguments, and each call records its
 * HRESULT in lastResult_.
 */
#include "ui/ole_host.h"

#include <exdisp.h>
#include <ocidl.h>
#include <oleauto.h>

#include "common/platform/ascii.h"
#include "common/platform/win32/com_object.h"

namespace kavrel {
namespace {

// What the host answers once it holds no control.
constexpr HRESULT kNoControl = OLE_E_NOTRUNNING;

// A VARIANT cleared when it goes.
class ScopedVariant {
 public:
  // Paired with the destructor's VariantClear, so anything a callee stores in the VARIANT (a BSTR,
  // an interface) is freed when the object leaves scope. Copying is deleted because two copies
  // would clear the same contents twice.
  ScopedVariant() { ::VariantInit(&v_); }
  ~ScopedVariant() { ::VariantClear(&v_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

}  // namespace

// Works over fixed positions. Characters 1 to 36 are read as hex pairs, except at 9, 14, 19 and
// 24, which must be hyphens. Stepping two characters per byte lands exactly on each hyphen: i goes
// 1, 3, 5, 7, then 9 (hyphen), then 10. A string of the wrong length fails the size test before
// any indexing.
bool ParseClsid(TextView text, CLSID& clsid) {
  // {8-4-4-4-12}: 38 characters with the braces.
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
  unsigned char bytes[16];
  size_t b = 0;
  for (size_t i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != u'-') return false;
      ++i;
      continue;
    }
    int hi = HexDigitValue(text[i]);
    int lo = HexDigitValue(text[i + 1]);
    // The b guard stops any write past the 16-byte buffer.
    if (hi < 0 || lo < 0 || b >= 16) return false;
    bytes[b++] = static_cast<unsigned char>(hi * 16 + lo);
    i += 2;
  }
  if (b != 16) return false;
  // The first three fields take their bytes big-endian, in the order written, so the text 6F1C2A3B
  // gives Data1 0x6F1C2A3B, as in the test's constant. The last eight bytes go into Data4
  // unchanged.
  clsid.Data1 =
      (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
  clsid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  clsid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) clsid.Data4[i] = bytes[8 + i];
  return true;
}

// The in-place frame the control asks for: the top-level window that holds
// the host. It offers no menus, tool space or status line.
class COleControlHost::Frame final : public ComObject<IOleInPlaceFrame> {
 public:
  explicit Frame(HWND host) : host_(host) {}

  // Looked up on each call rather than stored. IsWindow covers a Frame the control kept after the
  // host window went. GA_ROOT gives the top-level window, which the test control checks against
  // its parent's root.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = ::IsWindow(host_) ? ::GetAncestor(host_, GA_ROOT) : nullptr;
    return *out ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // INPLACE_E_NOTOOLSPACE tells the control there is no room for toolbars, so it gets no border
  // space; the border setters below succeed as no-ops.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
    return INPLACE_E_NOTOOLSPACE;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  ~Frame() override = default;
  // One pointer answers all three interfaces, because IOleInPlaceFrame derives from
  // IOleInPlaceUIWindow, which derives from IOleWindow.
  void* FindInterface(REFIID iid) override {
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
      return static_cast<IOleInPlaceFrame*>(this);
    }
    return nullptr;
  }

  HWND host_;
};

// The client site of the hosted control. The control may keep references
// to it after the host let go; Detach cuts the way back to the host then.
class COleControlHost::Site final : public ComObject<IOleClientSite, IOleInPlaceSite> {
 public:
  // host_ is a raw back pointer that holds no reference: the host keeps the Site alive through
  // site_, not the reverse.
  explicit Site(COleControlHost* host) : host_(host) {}
  // Every method below checks host_, so a Site the control still holds after Detach answers
  // failure instead of reaching a gone host.
  void Detach() { host_ = nullptr; }

  // IOleClientSite: nothing is saved, there is no moniker or container.
  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleInPlaceSite.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = host_ ? host_->m_hWnd : nullptr;
    return *out ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
    // S_FALSE declines activation while there is no host or no host window yet.
    return host_ && host_->m_hWnd ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    if (!host_) return E_UNEXPECTED;
    // Stores the in-place object as soon as the control announces activation, so WM_SIZE and
    // OnPosRectChange can resize it even while DoVerb is still running.
    host_->inPlace_ = host_->oleObject_.Query<IOleInPlaceObject>(IID_IOleInPlaceObject);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT pos, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override {
    if (!frame || !doc || !pos || !clip || !info) return E_POINTER;
    *frame = nullptr;
    *doc = nullptr;
    // The out pointers were cleared above, so this error return leaves them null. doc stays null
    // even on success, because there is no document window between the frame and the site.
    if (!host_ || !host_->m_hWnd) return E_UNEXPECTED;
    *frame = new Frame(host_->m_hWnd);
    *pos = *clip = host_->ClientRect();
    // pos and clip are both the host's client rectangle, so the control starts out filling the
    // host window, e.g. 0,0,200,100 for a 200 by 100 host. The accelerator table is empty; keys
    // reach the control through PreTranslateMessage instead.
    info->fMDIApp = FALSE;
    info->hwndFrame = ::GetAncestor(host_->m_hWnd, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  // The control calls this from its InPlaceDeactivate. Dropping inPlace_ here stops later WM_SIZE
  // messages from resizing a deactivated control.
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    if (host_) host_->inPlace_.Reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override {
    // The host decides the size: the control fills the host window.
    if (host_ && host_->inPlace_) {
      RECT rc = host_->ClientRect();
      host_->inPlace_->SetObjectRects(&rc, &rc);
    }
    return S_OK;
  }

 private:
  ~Site() override = default;
  // IOleWindow is a base of IOleInPlaceSite, not of IOleClientSite, so it resolves through the
  // in-place site.
  void* FindInterface(REFIID iid) override {
    if (iid == IID_IOleClientSite) return static_cast<IOleClientSite*>(this);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
      return static_cast<IOleInPlaceSite*>(this);
    }
    return nullptr;
  }

  COleControlHost* host_;
};

COleControlHost::COleControlHost() = default;

// Destroy releases the control before the window, so the control's deactivation still finds the
// host window alive.
COleControlHost::~COleControlHost() { Destroy(); }

// Answers an empty rectangle when there is no window, so callers need no separate check.
RECT COleControlHost::ClientRect() const {
  RECT rc{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &rc);
  return rc;
}

bool COleControlHost::Create(HWND parent, const RECT& rect, REFCLSID clsid, const wchar_t* name,
                             DWORD style, UINT id) {
  // A second Create first tears down the previous control and window, so one host holds at most
  // one control.
  Destroy();
  rect_ = rect;
  ComPtr<IUnknown> unknown;
  // Both in-process and local servers are accepted. An unregistered class fails here, e.g. with
  // REGDB_E_CLASSNOTREG, before any window exists.
  lastResult_ = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                   IID_IUnknown, reinterpret_cast<void**>(unknown.Receive()));
  if (FAILED(lastResult_)) return false;
  // A success code with no interface would otherwise report success with nothing to host.
  if (!unknown) {
    lastResult_ = E_NOINTERFACE;
    return false;
  }

  // The window is shown only once the control is active in it.
  const bool visible = (style & WS_VISIBLE) != 0;
  // WS_VISIBLE is stripped here. The clipping styles keep the host and its siblings from painting
  // over each other. The control id travels in the HMENU argument, as it does for child windows.
  if (!CWindowWnd::Create(parent, name ? name : L"",
                          (style & ~WS_VISIBLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, rect,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
    // GetLastError can be zero after a failed window creation; E_FAIL then keeps LastResult a
    // failure code.
    lastResult_ = HRESULT_FROM_WIN32(::GetLastError());
    if (SUCCEEDED(lastResult_)) lastResult_ = E_FAIL;
    return false;
  }

  oleObject_ = unknown.Query<IOleObject>(IID_IOleObject);
  if (oleObject_) {
    site_ = new Site(this);
    DWORD misc = 0;
    // If GetMiscStatus fails, misc stays zero and the control gets its site after InitNew.
    oleObject_->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // Some controls want their site before they initialise, others after.
    const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (siteFirst) oleObject_->SetClientSite(site_);
    // InitNew gives a control that supports it a fresh state; controls without IPersistStreamInit,
    // like the test's, skip this step.
    if (auto persist = unknown.Query<IPersistStreamInit>(IID_IPersistStreamInit))
      persist->InitNew();
    if (!siteFirst) oleObject_->SetClientSite(site_);
    oleObject_->SetHostNames(L"Kavrel", nullptr);
    RECT rc = ClientRect();
    // During this verb the control calls back into the Site (OnInPlaceActivate, GetWindowContext).
    // Those callbacks need m_hWnd, so the verb must run after the window exists.
    HRESULT hr = oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, m_hWnd, &rc);
    if (FAILED(hr)) {
      // Destroy drops both the control and the window just made, so a refused activation leaves no
      // child window under parent.
      Destroy();
      lastResult_ = hr;
      return false;
    }
    // Fallback for controls that activate without calling OnInPlaceActivate.
    if (!inPlace_) inPlace_ = oleObject_.Query<IOleInPlaceObject>(IID_IOleInPlaceObject);
  }
  // Queried for every object, with or without IOleObject, so automation-only objects can still be
  // hosted for Invoke.
  dispatch_ = unknown.Query<IDispatch>(IID_IDispatch);
  if (!oleObject_ && !dispatch_) {
    // Neither a control nor an automation object: nothing to host.
    Destroy();
    lastResult_ = E_NOINTERFACE;
    return false;
  }
  if (visible) Show(true);
  lastResult_ = S_OK;
  // Called last, so overrides see a control that is active and, if asked, shown. The web browser
  // host navigates from here.
  OnControlReady();
  return true;
}

// Works on local copies because the control calls back during these steps. InPlaceDeactivate
// reaches Site::OnInPlaceDeactivate, which resets inPlace_; the copy keeps the interface alive
// until the call returns. The test sees InPlaceDeactivate, Close, SetClientSite(null), then the
// control's destruction once the last host reference goes. A second call finds every pointer empty
// and does nothing.
void COleControlHost::ReleaseControl() {
  if (ComPtr<IOleInPlaceObject> inPlace = inPlace_) {
    inPlace->UIDeactivate();
    inPlace->InPlaceDeactivate();
  }
  if (ComPtr<IOleObject> object = oleObject_) {
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
  }
  inPlace_.Reset();
  dispatch_.Reset();
  oleObject_.Reset();
  // Detach comes before Release, so a control still holding the Site gets failures rather than a
  // pointer to this host.
  if (Site* site = std::exchange(site_, nullptr)) {
    site->Detach();
    site->Release();
  }
}

// ReleaseControl runs first, while the window exists; the window's own WM_DESTROY then finds
// nothing left to release.
void COleControlHost::Destroy() {
  ReleaseControl();
  CWindowWnd::Destroy();
}

// Tries the OLE object first, then a dispatch-only object. With neither, it answers kNoControl and
// leaves *out null; the test checks that a preset non-null value is cleared.
HRESULT COleControlHost::QueryControl(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (oleObject_) return lastResult_ = oleObject_->QueryInterface(iid, out);
  if (dispatch_) return lastResult_ = dispatch_->QueryInterface(iid, out);
  return lastResult_ = kNoControl;
}

HRESULT COleControlHost::Invoke(DISPID id, const std::vector<DispArg>& args, VARIANT* result) {
  if (result) ::VariantInit(result);
  if (!dispatch_) return lastResult_ = kNoControl;
  // DISPPARAMS hold the arguments last to first.
  std::vector<VARIANT> vars(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    // Example: args ("a", -3, "") fill vars as "", -3, "a"; the control reads from the last
    // element down and so sees them in call order.
    VARIANT& v = vars[args.size() - 1 - i];
    ::VariantInit(&v);
    if (args[i].isText) {
      v.vt = VT_BSTR;
      v.bstrVal = Bstr(args[i].text).Release();  // VariantClear frees it
    } else {
      v.vt = VT_I4;
      v.lVal = args[i].number;
    }
  }
  DISPPARAMS params{};
  // An empty argument list passes a null array with a count of zero.
  params.rgvarg = vars.empty() ? nullptr : vars.data();
  params.cArgs = static_cast<UINT>(vars.size());
  EXCEPINFO exception{};
  UINT badArg = 0;
  // The control may release itself from the host during the call.
  ComPtr<IDispatch> dispatch = dispatch_;
  HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                                &exception, &badArg);
  // The argument VARIANTs are cleared after the call whatever it returned, which frees the BSTRs
  // made above.
  for (VARIANT& v : vars) ::VariantClear(&v);
  // The texts of the control's exception are the caller's to free.
  Bstr source, description, helpFile;
  *source.Receive() = exception.bstrSource;
  *description.Receive() = exception.bstrDescription;
  *helpFile.Receive() = exception.bstrHelpFile;
  // The Bstr wrappers free the exception texts when this returns, so failing calls do not leak
  // them; only the HRESULT is kept.
  return lastResult_ = hr;
}

bool COleControlHost::InvokeInt(DISPID id, const std::vector<DispArg>& args, std::int32_t& value) {
  ScopedVariant result;
  if (FAILED(Invoke(id, args, result.get()))) return false;
  // A method that answered nothing has no number to give.
  if (result.get()->vt == VT_EMPTY) return false;
  // Without the VT_EMPTY check above, VariantChangeType would turn an empty result into 0.
  // Conversion goes into a second VARIANT, so both are cleared by their own wrappers; a value that
  // cannot be converted fails and leaves value untouched.
  ScopedVariant number;
  if (FAILED(::VariantChangeType(number.get(), result.get(), 0, VT_I4))) return false;
  value = number.get()->lVal;
  return true;
}

bool COleControlHost::TranslateAccelerator(MSG* msg) {
  // Queried per message rather than cached, so a host without a control gets null and answers
  // false. Only S_OK counts as taken; S_FALSE passes the key on.
  auto active = oleObject_.Query<IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject);
  return active && active->TranslateAccelerator(msg) == S_OK;
}

bool COleControlHost::PreTranslateMessage(MSG* msg) {
  // Only messages from WM_KEYFIRST to WM_KEYLAST are considered, so mouse messages never reach a
  // control here.
  if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
  // The nearest host window above the window that has the keyboard.
  for (HWND wnd = ::GetParent(msg->hwnd); wnd; wnd = ::GetParent(wnd)) {
    // The walk starts at the parent of the target window, so keys aimed at a window outside any
    // host are never offered. Matching the class name also finds web browser hosts, since they
    // keep the same window class.
    wchar_t name[32] = {};
    if (!::GetClassNameW(wnd, name, 32) || ::lstrcmpW(name, L"KavrelOleHost") != 0) continue;
    auto* base = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    // Only hosts make windows of this class, and only in this process's
    // class list, so the window's object is a host.
    if (::GetWindowThreadProcessId(wnd, nullptr) != ::GetCurrentThreadId() || !base) return false;
    // The first matching host ends the walk, whether or not it took the key; outer hosts are never
    // asked.
    return static_cast<COleControlHost*>(base)->TranslateAccelerator(msg);
  }
  return false;
}

// rect_ is stored even without a window, so a later Create can use it. The current rectangle is
// mapped into the parent's client coordinates and compared, so an unchanged placement does not
// resize. A real change raises WM_SIZE, which resizes the control: a move to 10,30,310,230 gives
// SetObjectRects 0,0,300,200.
void COleControlHost::Move(const RECT& rect) {
  rect_ = rect;
  if (!m_hWnd) return;
  RECT now;
  ::GetWindowRect(m_hWnd, &now);
  ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&now), 2);
  if (::EqualRect(&now, &rect)) return;
  ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void COleControlHost::Show(bool show) {
  if (!m_hWnd) return;
  // The show verb runs only when the host goes from hidden to shown, so repeated Show(true) calls
  // do not repeat it. SW_SHOWNOACTIVATE leaves activation with the skinned window.
  if (show && oleObject_ && !::IsWindowVisible(m_hWnd)) {
    RECT rc = ClientRect();
    oleObject_->DoVerb(OLEIVERB_SHOW, nullptr, site_, 0, m_hWnd, &rc);
  }
  ::ShowWindow(m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void COleControlHost::Place(const UiRect& rect, bool visible) {
  if (!m_hWnd) return;
  Move(RECT{rect.left, rect.top, rect.right, rect.bottom});
  // An empty rectangle hides the host even when the placeholder is visible. Show is called only
  // when visibility actually changes, which keeps layout passes from repeating the show verb.
  const bool show = visible && !rect.IsEmpty();
  if ((::IsWindowVisible(m_hWnd) != FALSE) != show) Show(show);
}

LRESULT COleControlHost::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Keeps the control filling the client area after every resize; without an in-place object
    // there is nothing to resize.
    case WM_SIZE:
      if (inPlace_) {
        RECT rc = ClientRect();
        inPlace_->SetObjectRects(&rc, &rc);
      }
      return 0;
    // Focus given to the host passes on to the control's own window, so keystrokes reach it.
    case WM_SETFOCUS:
      if (inPlace_) {
        HWND control = nullptr;
        if (SUCCEEDED(inPlace_->GetWindow(&control)) && control) ::SetFocus(control);
      }
      return 0;
    case WM_ERASEBKGND:
      // The control paints the whole area; without one the host stays black.
      if (!inPlace_) {
        RECT rc = ClientRect();
        ::FillRect(reinterpret_cast<HDC>(wParam), &rc,
                   static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      }
      // Returning 1 in both cases reports the background as erased, so no default background is
      // painted under the control.
      return 1;
    // Falls through with break rather than return, so the base handler still sees WM_DESTROY.
    case WM_DESTROY:
      // Destroyed with its parent: the control goes while its window exists.
      ReleaseControl();
      break;
    default: break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------

bool CWebBrowserHost::CreateBrowser(HWND parent, const RECT& rect, TextView homePage, DWORD style) {
  // Stored before Create, because Create ends with OnControlReady, which reads it.
  homePage_ = Text(homePage);
  return Create(parent, rect, CLSID_WebBrowser, L"", style, 0);
}

void CWebBrowserHost::SetHomePage(TextView homePage) { homePage_ = Text(homePage); }

void CWebBrowserHost::OnControlReady() {
  if (!homePage_.empty()) Navigate(homePage_);
}

bool CWebBrowserHost::Navigate(TextView address) {
  // The browser interface is fetched on each call through QueryControl, so once the control is
  // released this fails and LastResult holds the reason.
  ComPtr<IWebBrowser2> browser;
  if (FAILED(QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(browser.Receive()))) ||
      !browser)
    return false;
  Bstr url(address);
  // Four empty VARIANTs fill the optional flags, target frame, post data and headers arguments.
  ScopedVariant none1, none2, none3, none4;
  return SUCCEEDED(
      browser->Navigate(url.Get(), none1.get(), none2.get(), none3.get(), none4.get()));
}

bool CWebBrowserHost::SetSilent(bool silent) {
  ComPtr<IWebBrowser2> browser;
  if (FAILED(QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(browser.Receive()))) ||
      !browser)
    return false;
  return SUCCEEDED(browser->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE));
}

// A placeholder hosted by anything other than a CWebBrowserHost gives null through the
// dynamic_cast. IsCreated rejects a host whose control failed or was released.
CWebBrowserHost* WebBrowserOf(CControlUI* control) {
  auto* placeholder = dynamic_cast<CWebBrowserUI*>(control);
  if (!placeholder) return nullptr;
  auto* host = dynamic_cast<CWebBrowserHost*>(placeholder->GetHost());
  return host && host->IsCreated() ? host : nullptr;
}

COleControlHost* OleHostOf(CControlUI* control) {
  // Same lookup as WebBrowserOf, but accepting any COleControlHost behind any ActiveX placeholder.
  auto* placeholder = dynamic_cast<CActiveXUI*>(control);
  if (!placeholder) return nullptr;
  auto* host = dynamic_cast<COleControlHost*>(placeholder->GetHost());
  return host && host->IsCreated() ? host : nullptr;
}

}  // namespace kavrel
