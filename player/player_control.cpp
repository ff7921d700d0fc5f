/*
 * Runs an in-place OLE control that plays a stream with the media engine in a child window and is
 * driven through IDispatch calls by numeric id. A host activates it with DoVerb, which creates the
 * window, and then sets an address and calls Play. StartStream builds an engine whose events, and
 * the HTTP byte stream's notices, arrive on other threads and are posted to the window tagged with
 * a play generation. A 10 ms timer pulls frames from the engine and hands them to a presenter.
 * Otherwise the idle or error page is drawn with GDI, with overlay texts taken from PlayerState.
 */
#include "player/player_control.h"

#include <ole2.h>
#include <d3d11.h>
#include <mfapi.h>
#include <mferror.h>
#include <oleauto.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/platform/win32/com.h"
#include "common/platform/win32/com_object.h"
#include "common/platform/win32/unique_handle.h"
#include "player/dispatch_ids.h"
#include "player/engine_retirement.h"
#include "player/http_byte_stream.h"
#include "player/media_engine.h"
#include "player/player_clsid.h"
#include "player/player_state.h"
#include "player/presenter.h"

namespace kavrel::player {

namespace {

// Number of PlayerControl objects alive: the constructor adds one and the destructor removes one,
// and LiveObjectCount reads it.
std::atomic<long> g_liveObjects{0};

// Window messages of the control's window, posted by other threads. The
// low word of lParam carries the play generation, so that a message of a
// stream already stopped is ignored.
constexpr UINT kMsgEngineEvent = WM_APP + 1;   // wParam: media::EngineEvent
constexpr UINT kMsgStreamNotice = WM_APP + 2;  // wParam: StreamNotice
// Id of the only timer on the control's window; WM_TIMER with any other id is ignored.
constexpr UINT_PTR kFrameTimer = 1;
// The frame pump: a frame is looked for this often while a stream plays.
constexpr UINT kFramePeriodMs = 10;
// Percentage points per key press or wheel notch: from 80, Up gives 85, and two notches down give
// 70.
constexpr int kVolumeStep = 5;
// Registered once per module by RegisterWindowClass; each control's window uses it.
constexpr wchar_t kWindowClass[] = L"KavrelPlayerWindow";
// The environment setting that forces a presenter ("gdi" or "swapchain").
constexpr char kPresenterSetting[] = "KAVREL_PLAYER_PRESENTER";

// Wine's ntdll exports wine_get_version, so its presence marks Wine; ChoosePresenter gets the
// answer.
bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Milliseconds that wrap around at 2^32; elapsed times are computed by unsigned subtraction, which
// stays right across the wrap.
std::uint32_t Now() { return ::GetTickCount(); }

// SecureZeroMemory overwrites the characters in place before clear(), so the old contents are not
// just left in freed or reused buffer space.
void Wipe(std::u16string& secret) {
  if (!secret.empty()) ::SecureZeroMemory(&secret[0], secret.size() * sizeof(char16_t));
  secret.clear();
}

// Relies on wchar_t being 16 bits, as on Windows, so the char16_t buffer can be read as wide text.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Receives the engine's events on its threads and posts them on.
class EngineNotify final : public ComObject<media::IMediaEngineNotify> {
 public:
  // The window and generation are fixed when the engine is made, so each event carries the play it
  // belongs to.
  EngineNotify(HWND window, UINT generation) : window_(window), generation_(generation) {}
  // Runs on engine threads: it only posts, so every piece of control state is touched on the
  // window's thread, where HandleMessage drops events of an older generation.
  HRESULT STDMETHODCALLTYPE EventNotify(DWORD event, DWORD_PTR, DWORD) override {
    if (HWND window = window_.load()) ::PostMessageW(window, kMsgEngineEvent, event, generation_);
    return S_OK;
  }
  // Called by ReleaseEngine; the retired engine may still call EventNotify later, and with the
  // window cleared those calls post nothing. window_ is atomic because this runs on the UI thread
  // while events may arrive on engine threads.
  void Detach() { window_ = nullptr; }

 private:
  // Answers only for the engine-notify interface id; every other id gets null.
  void* FindInterface(REFIID iid) override {
    return iid == media::kIidMediaEngineNotify ? static_cast<media::IMediaEngineNotify*>(this)
                                               : nullptr;
  }
  std::atomic<HWND> window_;
  const UINT generation_;
};

// The control object: the OLE interfaces handle site, activation and placement, and IDispatch
// carries settings, commands and readouts used by hosts and the bench.
class PlayerControl final
    : public ComObject<IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject, IDispatch> {
 public:
  // Counted in g_liveObjects until the destructor runs.
  PlayerControl() { AddLiveObject(); }

  // IOleObject.
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    // Dropping the client site also drops the in-place site, so a later InPlaceDeactivate does not
    // call back into the old host.
    site_ = ComPtr<IOleClientSite>(site);
    if (!site) {
      inPlaceSite_.Reset();
    }
    return S_OK;
  }
  // The caller receives its own reference, hence the AddRef; with no site, *out is null and the
  // result is still S_OK.
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override {
    if (!out) return E_POINTER;
    *out = site_.Get();
    if (*out) (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  // The save option is ignored; closing means deactivating, which stops any stream and destroys
  // the window.
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    InPlaceDeactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // All four activating verbs take the same path, with the passed site winning over the stored
  // one. SHOW also shows the window without activating it. HIDE only hides it, and a running
  // stream keeps playing.
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                   LPCRECT pos) override {
    switch (verb) {
      case OLEIVERB_INPLACEACTIVATE:
      case OLEIVERB_UIACTIVATE:
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW: {
        HRESULT hr = Activate(site ? site : site_.Get(), parent, pos);
        if (FAILED(hr)) return hr;
        if (verb == OLEIVERB_SHOW && window_) ::ShowWindow(window_, SW_SHOWNA);
        return S_OK;
      }
      case OLEIVERB_HIDE:
        if (window_) ::ShowWindow(window_, SW_HIDE);
        return S_OK;
      default: return OLEOBJ_S_INVALIDVERB;
    }
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  // Always the player's class id, so the host sees the same class it created.
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = kPlayerClsid;
    return S_OK;
  }
  // OLE_S_USEREG tells the caller to read the user type from the registry.
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
  // The size is zeroed before E_NOTIMPL is returned, so a caller that reads it anyway gets zeros.
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* size) override {
    if (!size) return E_POINTER;
    size->cx = size->cy = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // Among these flags, SETCLIENTSITEFIRST asks the container for SetClientSite before anything
  // else, and ACTIVATEWHENVISIBLE asks it to activate the control in place once it is shown.
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
              OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow / IOleInPlaceObject.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    // Null and E_FAIL before activation or after deactivation.
    if (!out) return E_POINTER;
    *out = window_;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // The order matters here. StopStream comes first because it kills the timer on window_. window_
  // is cleared before DestroyWindow so a reentrant call finds nothing to destroy. The site is
  // reset before OnInPlaceDeactivate so that call happens only once. The destructor also calls
  // this.
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    StopStream(false);
    if (window_) {
      HWND window = window_;
      window_ = nullptr;
      ::DestroyWindow(window);
    }
    if (inPlaceSite_) {
      ComPtr<IOleInPlaceSite> site = inPlaceSite_;
      inPlaceSite_.Reset();
      site->OnInPlaceDeactivate();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  // The rectangle is always kept, so leaving full screen returns to the latest placement; while
  // full screen the window is not moved.
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (!pos) return E_POINTER;
    placed_ = *pos;
    if (window_ && !fullScreen_) {
      ::MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                   TRUE);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleInPlaceActiveObject: keys go to the window as ordinary messages.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
  // Activation changes of the frame or document need no action.
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

  // IDispatch.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // No type information, so hosts must call by DISPID.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  // With no type info, any index is out of range.
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return DISP_E_BADINDEX;
  }
  // Names are never resolved: each id is set to DISPID_UNKNOWN, and callers must use the numeric
  // ids from dispatch_ids.h.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID,
                                          DISPID* ids) override {
    if (ids) {
      for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    }
    return DISP_E_UNKNOWNNAME;
  }
  // ArgumentOf gives the argument kind for a known id or rejects it. Only method and property-get
  // calls are taken, so a put alone gives DISP_E_MEMBERNOTFOUND. ReadArgument fills text or
  // number, and each case then sets a field, runs a command or answers through result. For
  // example, kDispFirstFrameMs answers -1 until the current play's first frame.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT* argError) override {
    ArgKind kind;
    if (!ArgumentOf(id, kind)) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    std::u16string text;
    std::int32_t number = 0;
    HRESULT hr = ReadArgument(params, kind, text, number, argError);
    if (FAILED(hr)) return hr;
    if (result) ::VariantInit(result);
    // Keep the control alive through calls that may pump messages.
    ComPtr<IDispatch> self(this);
    switch (id) {
      case kDispIdlePage:
        // Clearing the cached bitmap makes the next idle paint look beside the new page.
        idlePage_ = text;
        idlePicture_.Reset();
        Repaint();
        break;
      case kDispLanguage:
        language_ = text;
        Repaint();
        break;
      case kDispAuthAddress:
        // The old value is wiped before it is replaced, and the local copy in text is wiped after
        // it is stored.
        Wipe(authAddress_);
        authAddress_ = text;
        Wipe(text);
        break;
      case kDispUserId:
        Wipe(userId_);
        userId_ = text;
        Wipe(text);
        break;
      case kDispPassword:
        Wipe(password_);
        password_ = text;
        Wipe(text);
        break;
      case kDispStart:
        // A failure in EnsureMedia is not reported here; StartStream tries again and shows
        // kNoVideoDevice if it still fails.
        started_ = true;
        EnsureMedia();
        break;
      // Selector 1 answers 1 once Start was called, selector 2 answers 1 while the state is busy,
      // and any other selector answers 0.
      case kDispState: SetInt(result, StateAnswer(number)); break;
      case kDispAddress: address_ = text; break;
      case kDispChannelName:
        channel_ = text;
        Repaint();
        break;
      case kDispPlay: StartStream(); break;
      // true: the page is redrawn at once, unlike the internal stops during a switch.
      case kDispStop: StopStream(true); break;
      case kDispPositionMs:
        // Engine time is in seconds, truncated to ms: 12.3456 s gives 12345. Without an engine the
        // answer is 0.
        SetInt(result, engine_ ? static_cast<std::int32_t>(engine_->GetCurrentTime() * 1000) : 0);
        break;
      case kDispFramesDrawn: SetInt(result, framesDrawn_); break;
      case kDispPhase: SetInt(result, static_cast<std::int32_t>(state_.phase())); break;
      case kDispPresenter:
        if (result) {
          result->vt = VT_BSTR;
          result->bstrVal = ::SysAllocString(presenter_ ? presenter_->Name() : L"");
        }
        break;
      case kDispFirstFrameMs: SetInt(result, firstFrameMs_); break;
      case kDispRetiring: SetInt(result, static_cast<std::int32_t>(RetirementsRunning())); break;
      case kDispEnginesHeld:
        SetInt(result, static_cast<std::int32_t>(EnginesHeldByMediaStack()));
        break;
      default: return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
  }

 private:
  // IOleWindow and IOleInPlaceObject share one pointer because IOleInPlaceObject derives from
  // IOleWindow.
  void* FindInterface(REFIID iid) override {
    if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
      return static_cast<IOleInPlaceObject*>(this);
    }
    if (iid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(this);
    if (iid == IID_IDispatch) return static_cast<IDispatch*>(this);
    return nullptr;
  }

  // Deactivating first retires the engine and destroys the window. The presenter then goes before
  // the device it was made with. MFShutdown comes last, and only if this object's MFStartup
  // succeeded.
  ~PlayerControl() override {
    InPlaceDeactivate();
    Wipe(authAddress_);
    Wipe(userId_);
    Wipe(password_);
    presenter_.reset();
    factory_.Reset();
    dxgiManager_.Reset();
    device_.Reset();
    if (mediaStarted_) ::MFShutdown();
    RemoveLiveObject();
  }

  // A caller may pass no result, which makes a readout a no-op.
  static void SetInt(VARIANT* result, std::int32_t value) {
    if (!result) return;
    result->vt = VT_I4;
    result->lVal = value;
  }

  // Selector 1 reports started_, 2 reports PlayerState::Busy, and anything else answers 0.
  std::int32_t StateAnswer(std::int32_t selector) const {
    switch (selector) {
      case 1: return started_ ? 1 : 0;
      case 2: return state_.Busy() ? 1 : 0;
      default: return 0;
    }
  }

  // --- window -------------------------------------------------------------

  static void RegisterWindowClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Succeeds when an earlier control in this module already registered the class, which is then
    // reused.
    if (::GetClassInfoExW(ModuleInstance(), kWindowClass, &wc)) return;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &PlayerControl::WindowProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    ::RegisterClassExW(&wc);
  }

  // Returns S_OK at once when a window exists. Position falls back to the site's window context,
  // and the parent to the site's window. OnInPlaceDeactivate balances OnInPlaceActivate if window
  // creation fails. inPlaceSite_ is stored only on success, and this is passed as the create
  // parameter for WindowProc.
  HRESULT Activate(IOleClientSite* site, HWND parent, LPCRECT pos) {
    if (window_) return S_OK;
    if (!site) return E_INVALIDARG;
    ComPtr<IOleInPlaceSite> inPlace;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite,
                                    reinterpret_cast<void**>(inPlace.Receive())))) {
      return E_NOINTERFACE;
    }
    if (inPlace->CanInPlaceActivate() != S_OK) return E_FAIL;
    inPlace->OnInPlaceActivate();
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;
    if (SUCCEEDED(inPlace->GetWindowContext(frame.Receive(), document.Receive(), &position, &clip,
                                            &info))) {
      if (!pos) pos = &position;
    }
    HWND host = parent;
    if (!host) inPlace->GetWindow(&host);
    if (!host) return E_FAIL;
    RECT rc = pos ? *pos : RECT{};
    placed_ = rc;
    host_ = host;
    RegisterWindowClass();
    window_ = ::CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, host,
                                nullptr, ModuleInstance(), this);
    if (!window_) {
      inPlace->OnInPlaceDeactivate();
      return HRESULT_FROM_WIN32(::GetLastError());
    }
    inPlaceSite_ = inPlace;
    return S_OK;
  }

  // The object pointer is stored at WM_NCCREATE, so earlier messages go to DefWindowProc. At
  // WM_NCDESTROY both the pointer and window_ are cleared, so no later message reaches the object.
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<PlayerControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (self->window_ == window) self->window_ = nullptr;
      return ::DefWindowProcW(window, msg, wParam, lParam);
    }
    return self->HandleMessage(window, msg, wParam, lParam);
  }

  // Erasing is skipped (returns 1) because every paint fills the whole client area. WM_PAINT only
  // validates the region with BeginPaint/EndPaint and then draws through Draw, which does its own
  // drawing.
  LRESULT HandleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        ::EndPaint(window, &ps);
        (void)dc;
        Draw(false);
        return 0;
      }
      case WM_SIZE: ::InvalidateRect(window, nullptr, FALSE); return 0;
      case WM_TIMER:
        if (wParam == kFrameTimer) OnFrameTimer();
        return 0;
      case kMsgEngineEvent:
        // Example: from generation 0, StartStream's StopStream makes it 1 and its own increment
        // makes it 2, so the engine tags events with 2. Stop makes it 3, and an event tagged 2
        // still queued is dropped.
        if (static_cast<UINT>(lParam) == generation_) OnEngineEvent(static_cast<DWORD>(wParam));
        return 0;
      case kMsgStreamNotice:
        if (static_cast<UINT>(lParam) == generation_)
          OnStreamNotice(static_cast<StreamNotice>(wParam));
        return 0;
      // Clicking takes focus so the keys below reach this window.
      case WM_LBUTTONDOWN: ::SetFocus(window); return 0;
      // Double click toggles full screen, as Return does.
      case WM_LBUTTONDBLCLK: SetFullScreen(!fullScreen_); return 0;
      // DLGC_WANTALLKEYS keeps a dialog host from taking Return, Escape and the arrows for itself.
      case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
      case WM_KEYDOWN:
        if (wParam == VK_RETURN)
          SetFullScreen(!fullScreen_);
        else if (wParam == VK_ESCAPE)
          SetFullScreen(false);
        else if (wParam == 'M')
          SetVolume(volume_, !muted_);
        else if (wParam == VK_UP)
          SetVolume(volume_ + kVolumeStep, muted_);
        else if (wParam == VK_DOWN)
          SetVolume(volume_ - kVolumeStep, muted_);
        return 0;
      case WM_MOUSEWHEEL: {
        // Integer division by WHEEL_DELTA (120): -240 gives -2, so volume drops by 10 with mute
        // unchanged. A delta below 120 gives 0, so the volume stays but the volume line still
        // shows. Turning up always unmutes.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        SetVolume(volume_ + notches * kVolumeStep, notches > 0 ? false : muted_);
        return 0;
      }
      default: return ::DefWindowProcW(window, msg, wParam, lParam);
    }
  }

  // Invalidates without erasing; the drawing itself happens at WM_PAINT.
  void Repaint() {
    if (window_) ::InvalidateRect(window_, nullptr, FALSE);
  }

  // Texts follow language_, and the channel name shows only while the state allows it at this
  // moment. OnFrameTimer compares the result with shownOverlay_ to decide on a redraw.
  Overlay CurrentOverlay() const {
    const std::uint32_t now = Now();
    const Texts& texts = TextsFor(language_);
    Overlay overlay;
    if (state_.ShowsChannelName(now)) overlay.channel = channel_;
    overlay.state = state_.StateLine(texts, now);
    overlay.volume = state_.VolumeLine(texts, now);
    return overlay;
  }

  // Draws the picture, or the idle or error page.
  void Draw(bool newFrame) {
    // Without a window, as before activation or after deactivation, nothing is drawn.
    if (!window_) return;
    const Overlay overlay = CurrentOverlay();
    shownOverlay_ = overlay;
    // The presenter is used only once this engine has drawn a frame; if Present returns false, the
    // GDI page is drawn instead.
    if (presenter_ && engine_ && framesDrawn_ > 0 &&
        presenter_->Present(engine_.Get(), newFrame, overlay))
      return;
    DrawPage(overlay);
  }

  // The background is dark red for the error phase and dark blue otherwise; the idle picture is
  // drawn only in the idle phase, and the overlay always.
  void DrawPage(const Overlay& overlay) {
    DrawBuffered(window_, [&](HDC memory, const RECT& client) {
      const GdiObject<HBRUSH> background(
          ::CreateSolidBrush(state_.phase() == Phase::kError ? RGB(40, 12, 12) : RGB(12, 16, 24)));
      ::FillRect(memory, &client, background.Get());
      if (state_.phase() == Phase::kIdle) DrawIdlePicture(memory, client);
      DrawOverlay(memory, client, overlay);
    });
  }

  // The idle page's picture: "logo.bmp" beside the page, or in the skin
  // folder below the page's folder.
  void DrawIdlePicture(HDC dc, const RECT& area) {
    // The bitmap is cached until the idle page changes. A failed load leaves it empty, so the
    // files are looked for again on the next idle paint.
    if (!idlePicture_) {
      idlePicture_.Reset(LoadIdlePicture());
    }
    HBITMAP picture = idlePicture_.Get();
    if (!picture) return;
    BITMAP info{};
    ::GetObjectW(picture, sizeof info, &info);
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(source, picture);
    // The picture is stretched into the box Letterbox gives for its width and height within area,
    // with HALFTONE, which needs the brush origin set.
    const RECT box =
        Letterbox(area, static_cast<DWORD>(info.bmWidth), static_cast<DWORD>(info.bmHeight));
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    ::StretchBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, source, 0, 0,
                 info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
  }

  // The folder is the page path up to and including its last slash or backslash: "pages\idle.htm"
  // tries "pages\logo.bmp", then "pages\skin\Default\logo.bmp". A path without a slash yields no
  // picture.
  HBITMAP LoadIdlePicture() const {
    std::u16string folder = idlePage_;
    const size_t slash = folder.find_last_of(u"\\/");
    folder = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
    if (folder.empty()) return nullptr;
    for (const char16_t* name : {u"logo.bmp", u"skin\\Default\\logo.bmp"}) {
      const std::u16string path = folder + name;
      if (HANDLE picture = ::LoadImageW(nullptr, Wide(path), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) {
        return static_cast<HBITMAP>(picture);
      }
    }
    return nullptr;
  }

  // Turning on makes the window a top-most popup with no parent, covering the monitor it is on.
  // Turning off makes it a child of host_ again at placed_. Repeating the current mode does
  // nothing.
  void SetFullScreen(bool on) {
    if (!window_ || on == fullScreen_) return;
    fullScreen_ = on;
    if (on) {
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
      ::SetParent(window_, nullptr);
      ::SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
      const RECT& m = monitor.rcMonitor;
      ::SetWindowPos(window_, HWND_TOPMOST, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_FRAMECHANGED);
      ::SetFocus(window_);
    } else {
      ::SetWindowLongPtrW(window_, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
      ::SetParent(window_, host_);
      ::SetWindowPos(window_, HWND_TOP, placed_.left, placed_.top, placed_.right - placed_.left,
                     placed_.bottom - placed_.top, SWP_FRAMECHANGED);
    }
    Repaint();
  }

  void SetVolume(int percent, bool muted) {
    // Clamped to 0..100: 98 + 5 gives 100. The engine takes 0..1, so 80 becomes 0.8.
    volume_ = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    muted_ = muted;
    if (engine_) {
      engine_->SetVolume(volume_ / 100.0);
      engine_->SetMuted(muted_ ? TRUE : FALSE);
    }
    // The volume line is shown and drawn at once, without waiting for the next frame.
    state_.ShowVolume(volume_, muted_, Now());
    Draw(false);
  }

  // --- playback -------------------------------------------------------------

  bool EnsureMedia() {
    // factory_ is set last, so it marks a finished setup. A failed step leaves it empty and the
    // next call starts again from device creation, while mediaStarted_ keeps MFStartup to one call
    // per control.
    if (factory_) return true;
    if (!mediaStarted_) {
      if (FAILED(::MFStartup(MF_VERSION, MFSTARTUP_FULL))) return false;
      mediaStarted_ = true;
    }
    const UINT flags = D3D11_CREATE_DEVICE_VIDEO_SUPPORT | D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    HRESULT hr = ::D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, flags, nullptr, 0,
                                     D3D11_SDK_VERSION, device_.Receive(), nullptr, nullptr);
    if (FAILED(hr)) {
      // WARP, the software rasterizer, stands in when no hardware device can be made with these
      // flags.
      hr = ::D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, nullptr, 0,
                               D3D11_SDK_VERSION, device_.Receive(), nullptr, nullptr);
    }
    if (FAILED(hr)) return false;
    // The engine uses the device from its own threads.
    if (auto multithread = device_.Query<ID3D10Multithread>()) {
      multithread->SetMultithreadProtected(TRUE);
    }
    UINT token = 0;
    if (FAILED(::MFCreateDXGIDeviceManager(&token, dxgiManager_.Receive())) ||
        FAILED(dxgiManager_->ResetDevice(device_.Get(), token))) {
      return false;
    }
    if (FAILED(::CoCreateInstance(media::kClsidMediaEngineClassFactory, nullptr,
                                  CLSCTX_INPROC_SERVER, media::kIidMediaEngineClassFactory,
                                  reinterpret_cast<void**>(factory_.Receive())))) {
      factory_.Reset();
      return false;
    }
    return true;
  }

  // The presenter is chosen once per control, when the first play has a window and a device. The
  // environment setting is read only then, which is why the bench makes a new control for each
  // presenter it measures.
  void EnsurePresenter() {
    if (presenter_ || !window_ || !device_) return;
    const char* setting = std::getenv(kPresenterSetting);
    presenter_ = ChoosePresenter(setting ? setting : "", UnderWine()) == PresenterKind::kGdiReadback
                     ? MakeGdiPresenter(window_, device_.Get())
                     : MakeSwapChainPresenter(window_, device_.Get());
  }

  // The old stream is stopped, a new generation starts, and first-frame timing is reset before any
  // check. Each failure shows the error page through Fail. A new EngineNotify with the current
  // generation is made per play. HTTP addresses go through the player's own byte stream and others
  // through SetSource, and the frame timer starts only after Play succeeds.
  void StartStream() {
    StopStream(false);
    ++generation_;
    playStartedAt_ = Now();
    firstFrameMs_ = -1;
    state_.Apply(Event::kPlay, playStartedAt_);
    const AddressKind kind = ClassifyAddress(address_);
    if (kind == AddressKind::kEmpty) return Fail(Failure::kNoAddress);
    if (kind == AddressKind::kUnsupported) return Fail(Failure::kUnsupported);
    if (!window_ || !EnsureMedia()) return Fail(Failure::kNoVideoDevice);
    EnsurePresenter();

    // Under Wine every engine stays for good (engine_retirement.h): past a
    // bound the error page shows rather than the process failing for want
    // of threads or memory.
    if (!MayMakeEngine()) return Fail(Failure::kNoResources);
    ComPtr<IMFAttributes> attributes;
    if (FAILED(::MFCreateAttributes(attributes.Receive(), 3))) return Fail(Failure::kNoVideoDevice);
    // Adopt takes over the reference the new object is made with, so notify_ is its only owner
    // here.
    notify_ = ComPtr<EngineNotify>::Adopt(new EngineNotify(window_, generation_));
    attributes->SetUnknown(media::kAttributeCallback, notify_.Get());
    attributes->SetUnknown(media::kAttributeDxgiManager, dxgiManager_.Get());
    // BGRA output matches the BGRA support the device was created with.
    attributes->SetUINT32(media::kAttributeVideoOutputFormat, DXGI_FORMAT_B8G8R8A8_UNORM);
    if (FAILED(factory_->CreateInstance(0, attributes.Get(), engine_.Receive()))) {
      engine_.Reset();
      return Fail(Failure::kNoVideoDevice);
    }
    engine_->SetVolume(volume_ / 100.0);
    engine_->SetMuted(muted_ ? TRUE : FALSE);

    const Bstr url(address_);
    HRESULT hr;
    if (kind == AddressKind::kHttp) {
      // The callback captures window and generation by value and only posts, so a notice from a
      // stopped stream is dropped by the generation check.
      const HWND window = window_;
      const UINT generation = generation_;
      CreateHttpByteStream(
          std::wstring(Wide(address_)),
          [window, generation](StreamNotice notice) {
            ::PostMessageW(window, kMsgStreamNotice, static_cast<WPARAM>(notice), generation);
          },
          stream_.Receive());
      ComPtr<media::IMediaEngineEx> engineEx;
      hr = engine_->QueryInterface(media::kIidMediaEngineEx,
                                   reinterpret_cast<void**>(engineEx.Receive()));
      if (SUCCEEDED(hr)) hr = engineEx->SetSourceFromByteStream(stream_.Get(), url.Get());
    } else {
      hr = engine_->SetSource(url.Get());
    }
    if (SUCCEEDED(hr)) hr = engine_->Play();
    if (FAILED(hr)) return Fail(Failure::kUndecodable);
    ::SetTimer(window_, kFrameTimer, kFramePeriodMs, nullptr);
    Draw(false);
  }

  // Lets go of the engine and the stream; the state stays.
  void ReleaseEngine() {
    // Killing the timer first stops OnFrameTimer from using the engine about to go. Detaching
    // stops late engine events, and RetireEngine takes both engine and stream before the
    // references here are dropped. framesDrawn_ returns to 0 so Draw falls back to the page until
    // the next engine draws.
    if (window_) ::KillTimer(window_, kFrameTimer);
    // Nothing the old engine reports is wanted any more; it is let go of on
    // a thread of its own (engine_retirement.h), so a switch never waits.
    if (notify_) notify_->Detach();
    notify_.Reset();
    RetireEngine(engine_.Get(), stream_.Get());
    engine_.Reset();
    stream_.Reset();
    framesDrawn_ = 0;
    if (presenter_) presenter_->Reset();
  }

  // The generation is raised so messages already queued for the old stream are ignored. show is
  // false when a new play or deactivation follows at once.
  void StopStream(bool show) {
    ReleaseEngine();
    ++generation_;
    state_.Apply(Event::kStop, Now());
    if (show) Draw(false);
  }

  // Releases the engine before the state changes, so the error page that follows is drawn by GDI.
  void Fail(Failure failure) {
    ReleaseEngine();
    state_.Fail(failure, Now());
    Draw(false);
  }

  // Runs every 10 ms. A frame counts as new when the engine answers S_OK and either nothing has
  // been drawn yet or the timestamp differs from the last one. Example: Play at tick 1000 and the
  // first present at tick 1420 give firstFrameMs_ 420.
  void OnFrameTimer() {
    if (!engine_) return;
    LONGLONG pts = 0;
    // The engine may answer S_OK again for a frame already shown.
    if (engine_->OnVideoStreamTick(&pts) == S_OK && presenter_ &&
        (framesDrawn_ == 0 || pts != lastPts_)) {
      lastPts_ = pts;
      const Overlay overlay = CurrentOverlay();
      if (presenter_->Present(engine_.Get(), true, overlay)) {
        shownOverlay_ = overlay;
        if (framesDrawn_++ == 0) {
          firstFrameMs_ = static_cast<std::int32_t>(Now() - playStartedAt_);
          state_.Apply(Event::kFirstFrame, Now());
        }
        return;
      }
    }
    // No new frame: redraw only when the overlay changed (a time-out).
    const Overlay overlay = CurrentOverlay();
    // Redraws only when some overlay text changed, for example when the channel name's display
    // time ran out.
    if (overlay.channel != shownOverlay_.channel || overlay.state != shownOverlay_.state ||
        overlay.volume != shownOverlay_.volume) {
      Draw(false);
    }
  }

  // With no error object, the failure counts as network. Network and aborted codes map to
  // kNetwork, and every other code to kUndecodable.
  void OnEngineEvent(DWORD event) {
    if (!engine_) return;
    switch (event) {
      case media::kEventError: {
        ComPtr<media::IMediaError> error;
        USHORT code = media::kErrorNetwork;
        if (SUCCEEDED(engine_->GetError(error.Receive())) && error) code = error->GetErrorCode();
        Fail(code == media::kErrorNetwork || code == media::kErrorAborted ? Failure::kNetwork
                                                                          : Failure::kUndecodable);
        break;
      }
      // The state becomes ended only if seeking to 0 or playing again fails.
      case media::kEventEnded:
        // A channel keeps going: a recorded stream starts again.
        if (FAILED(engine_->SetCurrentTime(0.0)) || FAILED(engine_->Play())) {
          state_.Apply(Event::kEnded, Now());
          Draw(false);
        }
        break;
      default: break;
    }
  }

  // Drops and resumes only update the state line; not-found and failure end the play through Fail.
  void OnStreamNotice(StreamNotice notice) {
    switch (notice) {
      case StreamNotice::kDropped:
        state_.Apply(Event::kStreamDropped, Now());
        Draw(false);
        break;
      case StreamNotice::kResumed:
        state_.Apply(Event::kStreamResumed, Now());
        Draw(false);
        break;
      case StreamNotice::kNotFound: Fail(Failure::kNotFound); break;
      case StreamNotice::kFailed: Fail(Failure::kNetwork); break;
    }
  }

  ComPtr<IOleClientSite> site_;
  // Held only while in-place active, between a successful Activate and InPlaceDeactivate.
  ComPtr<IOleInPlaceSite> inPlaceSite_;
  // Null when not active; WindowProc also clears it when the window is destroyed from outside.
  HWND window_ = nullptr;
  // The parent the window returns to when leaving full screen.
  HWND host_ = nullptr;
  // Latest placement from Activate or SetObjectRects, kept through full screen.
  RECT placed_{};
  bool fullScreen_ = false;

  std::u16string idlePage_, language_ = u"en_US", authAddress_, userId_, password_;
  std::u16string address_, channel_;
  bool started_ = false;
  // Cached idle bitmap, reset when the idle page changes.
  GdiObject<HBITMAP> idlePicture_;

  // Set only after MFStartup succeeds, so the destructor calls MFShutdown only then.
  bool mediaStarted_ = false;
  ComPtr<ID3D11Device> device_;
  ComPtr<IMFDXGIDeviceManager> dxgiManager_;
  ComPtr<media::IMediaEngineClassFactory> factory_;
  std::unique_ptr<Presenter> presenter_;
  ComPtr<media::IMediaEngine> engine_;
  ComPtr<IMFByteStream> stream_;
  ComPtr<EngineNotify> notify_;
  // Raised on every start and stop; posted messages must carry the current value to be handled.
  UINT generation_ = 0;

  PlayerState state_;
  Overlay shownOverlay_;
  // Percent, 0..100, applied to every new engine.
  int volume_ = 80;
  bool muted_ = false;
  // Frames this engine has presented, 0 after each release.
  std::int32_t framesDrawn_ = 0;
  LONGLONG lastPts_ = 0;
  // -1 until the current play presents its first frame.
  std::int32_t firstFrameMs_ = -1;
  std::uint32_t playStartedAt_ = 0;
};

}  // namespace

// QueryInterface takes the caller's reference and Release drops the one from creation, so on an
// unsupported iid the object is freed and its failure code is returned with *out left null.
HRESULT CreatePlayerControl(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* control = new PlayerControl();
  const HRESULT hr = control->QueryInterface(iid, out);
  control->Release();
  return hr;
}

// Reads the count of live PlayerControl objects kept by the two functions below.
long LiveObjectCount() { return g_liveObjects.load(); }
void AddLiveObject() { ++g_liveObjects; }
void RemoveLiveObject() { --g_liveObjects; }

}  // namespace kavrel::player
