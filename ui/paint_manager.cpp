/*
 * Connects the control manager to a Win32 window. It turns window messages into the base manager's
 * mouse, key, wheel and character calls. It paints the control tree through a memory bitmap, and
 * it supplies GDI fonts, GDI+ images, tooltips, clipboard text and OLE hosts for ActiveX
 * placeholders. Init joins the manager to a process-wide list, and the destructor takes it out
 * again. The static TranslateMessage walks that list so each window's pre-message filters see
 * queued messages before they are dispatched. MessageHandler ignores everything until Init has set
 * the window.
 */
#include "ui/paint_manager.h"

#include <commctrl.h>
#include <imm.h>
#include <windowsx.h>

#include <utility>
#include <vector>

#include "ui/combo_drop_window.h"
#include "ui/gdi_canvas.h"
#include "ui/gdiplus.h"
#include "ui/ole_host.h"
#include "ui/pointer_list.h"

namespace kavrel {
namespace {

// Module handle used for tooltip windows and the instance path; while it is null, GetInstance
// falls back to the executable's own handle.
HINSTANCE g_instance = nullptr;

// Memory device contexts from CreateCompatibleDC.
struct MemoryDcTraits {
  using Handle = HDC;
  static Handle Invalid() { return nullptr; }
  static bool Close(Handle h) { return ::DeleteDC(h) != 0; }
};
using MemoryDc = UniqueHandle<MemoryDcTraits>;

// The list is heap-allocated and never deleted, so it stays usable however late a manager's
// destructor runs.
std::vector<CPaintManagerUI*>& Managers() {
  static auto* managers = new std::vector<CPaintManagerUI*>();
  return *managers;
}

// GDI+ starts when the first manager is constructed; a failed startup leaves started false, so the
// next constructor tries again.
void StartGdiplus() {
  static bool started = false;
  if (started) return;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // Never shut down: pictures may live until the process ends.
  started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
}

// The clipboard's text (empty when it holds none or is busy).
Text ClipboardText(HWND owner) {
  Text text;
  if (!::OpenClipboard(owner)) return text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const char16_t*>(::GlobalLock(data))) {
      // GlobalSize counts bytes and may exceed the string. The scan stops at the first zero or at
      // the block's end, so a 12-byte block without a terminator yields at most 6 characters.
      size_t max = ::GlobalSize(data) / sizeof(char16_t);
      size_t n = 0;
      while (n < max && p[n]) ++n;
      text.assign(p, n);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

// Only the navigation and editing keys are mapped; every other virtual key becomes kOther, and Tab
// is caught in MessageHandler before it gets here.
UiKey ToKey(WPARAM vk) {
  switch (vk) {
    case VK_RETURN: return UiKey::kReturn;
    case VK_BACK: return UiKey::kBack;
    case VK_DELETE: return UiKey::kDelete;
    case VK_LEFT: return UiKey::kLeft;
    case VK_RIGHT: return UiKey::kRight;
    case VK_UP: return UiKey::kUp;
    case VK_DOWN: return UiKey::kDown;
    case VK_HOME: return UiKey::kHome;
    case VK_END: return UiKey::kEnd;
    case VK_PRIOR: return UiKey::kPrior;
    case VK_NEXT: return UiKey::kNext;
    default: return UiKey::kOther;
  }
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() { StartGdiplus(); }

// The tooltip is destroyed only if it still exists; WM_DESTROY clears it when the owner window
// goes first.
CPaintManagerUI::~CPaintManagerUI() {
  if (toolTip_ && ::IsWindow(toolTip_)) ::DestroyWindow(toolTip_);
  RemoveOnce(Managers(), this);
}

void CPaintManagerUI::Init(HWND hWnd) {
  hWnd_ = hWnd;
  AddOnce(Managers(), this);
  RECT rc{};
  if (::GetClientRect(hWnd, &rc)) SetClientSize(UiSize{rc.right, rc.bottom});
  // Placeholders attached before the manager had a window get their hosts now.
  std::vector<CActiveXUI*> placeholders = GetActiveXControls();
  for (CActiveXUI* c : placeholders) {
    // Placeholders that already have a host keep it; the others ask for one now that hWnd_ is set,
    // since both host-creating calls refuse while it is null.
    if (!c->GetHost()) c->RequestHost(*this);
  }
}

// Prefers the live client rectangle; before Init, or if the call fails, the size last stored in
// the base manager is used.
UiSize CPaintManagerUI::GetClientSize() const {
  RECT rc{};
  if (hWnd_ && ::GetClientRect(hWnd_, &rc)) return UiSize{rc.right, rc.bottom};
  return CControlManagerUI::GetClientSize();
}

void CPaintManagerUI::SetMinInfo(UiSize s) { CControlManagerUI::SetMinInfo(s); }

// FALSE leaves the background unerased, because PaintTo overwrites the whole dirty area anyway.
void CPaintManagerUI::Invalidate(const UiRect& r) {
  if (!hWnd_) return;
  RECT rc{r.left, r.top, r.right, r.bottom};
  ::InvalidateRect(hWnd_, &rc, FALSE);
}

void CPaintManagerUI::ShowDropDown(CComboUI* combo) {
  // Does nothing when there is no window or no combo, or when the list is already dropped, so a
  // repeat click opens no second list.
  if (!hWnd_ || !combo || combo->IsDropped()) return;
  OpenComboDropDown(*this, combo);
}

void CPaintManagerUI::CreateActiveXHost(CActiveXUI* control) {
  if (!hWnd_ || !control) return;
  HostPlaceholder(control, std::make_unique<COleControlHost>());
}

void CPaintManagerUI::CreateWebBrowserHost(CWebBrowserUI* browser) {
  if (!hWnd_ || !browser) return;
  auto web = std::make_unique<CWebBrowserHost>();
  web->SetHomePage(browser->GetHomePage());
  HostPlaceholder(browser, std::move(web));
}

// If the CLSID fails to parse or the host fails to create, the control's CLSID string goes into
// failedActiveX_ and the control stays without a host; on success the control takes the host.
void CPaintManagerUI::HostPlaceholder(CActiveXUI* control, std::unique_ptr<COleControlHost> host) {
  CLSID clsid;
  if (!ParseClsid(control->GetClsid(), clsid)) {
    failedActiveX_.push_back(control->GetClsid());
    return;
  }
  // Created hidden; the placeholder's layout places and shows it.
  const UiRect& pos = control->GetPos();
  if (!host->Create(hWnd_, RECT{pos.left, pos.top, pos.right, pos.bottom}, clsid, L"", WS_CHILD,
                    0)) {
    failedActiveX_.push_back(control->GetClsid());
    return;
  }
  control->SetHost(std::move(host));
}

// Empty text measures 0 without touching GDI, and with no DC the base manager's estimate is used.
// The old font is selected back before the DC is released.
int CPaintManagerUI::MeasureText(TextView text, int font) {
  if (text.empty()) return 0;
  HDC dc = ::GetDC(hWnd_);
  if (!dc) return CControlManagerUI::MeasureText(text, font);
  HGDIOBJ old = ::SelectObject(dc, GetHFont(font));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                          static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(hWnd_, dc);
  return size.cx;
}

// Called on every mouse move. It restarts the delay only when the hovered control changes, so
// moving within one control keeps the timer running. A control with no tooltip text hides the tip
// but starts no timer.
void CPaintManagerUI::TrackToolTip() {
  CControlUI* hover = GetHover();
  if (hover == tipControl_) return;
  HideToolTip();
  tipControl_ = hover;
  if (hover && !hover->GetToolTip().empty())
    ::SetTimer(hWnd_, kToolTipTimer, kToolTipDelayMs, nullptr);
}

// The timer is killed first, so it fires once. The hover is then checked again in case it changed
// without a mouse move.
void CPaintManagerUI::ShowToolTip() {
  ::KillTimer(hWnd_, kToolTipTimer);
  CControlUI* hover = GetHover();
  if (!hover || hover != tipControl_ || hover->GetToolTip().empty()) return;
  if (!toolTip_) {
    // The common-controls classes are registered once per process, on the first tooltip any
    // manager creates.
    static const bool registered = [] {
      INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
      return ::InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)registered;
    toolTip_ =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, hWnd_, nullptr, GetInstance(), nullptr);
    if (!toolTip_) return;
    ::SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  // One tracking tool for the whole window; its text is the hovered control's.
  tipText_ = hover->GetToolTip();
  TOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every version of the common controls
  ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = hWnd_;
  ti.uId = 1;
  ti.lpszText = AsWide(tipText_);
  // The first show adds the tool; later shows only replace its text, so the single tool with uId 1
  // is reused.
  if (::SendMessageW(toolTip_, TTM_GETTOOLCOUNT, 0, 0) == 0) {
    ::SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  } else {
    ::SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // The tip goes 20 pixels below the cursor, in screen coordinates, as TTF_ABSOLUTE tracking
  // expects.
  POINT pt{};
  ::GetCursorPos(&pt);
  ::SendMessageW(toolTip_, TTM_TRACKPOSITION, 0, MAKELPARAM(pt.x, pt.y + 20));
  ::SendMessageW(toolTip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

// Clearing tipControl_ means the next mouse move over any control, even the same one, starts the
// delay again.
void CPaintManagerUI::HideToolTip() {
  if (hWnd_) ::KillTimer(hWnd_, kToolTipTimer);
  tipControl_ = nullptr;
  if (!toolTip_) return;
  TOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = hWnd_;
  ti.uId = 1;
  ::SendMessageW(toolTip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
}

// Failed loads are cached as null too, so a missing file is tried and recorded in failedImages_
// only once, and callers get nullptr for it. The returned pointer is owned by images_.
Gdiplus::Bitmap* CPaintManagerUI::GetImage(const Text& file) {
  auto it = images_.find(file);
  if (it != images_.end()) return it->second.get();
  Text path = ResolveResource(file);
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(AsWide(path)));
  // FromFile can return a bitmap whose status is an error; that case is treated the same as no
  // bitmap.
  if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
  if (!bitmap) failedImages_.push_back(file);
  return (images_[file] = std::move(bitmap)).get();
}

// Every out-of-range index shares the -1 slot, so with 3 fonts both 5 and -2 map to -1. A failed
// CreateFontW is cached as empty and not retried; the stock GUI font is returned in its place.
HFONT CPaintManagerUI::GetHFont(int index) {
  if (index < 0 || index >= GetFontCount()) index = -1;
  const HFONT stock = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  auto it = fonts_.find(index);
  if (it != fonts_.end()) return it->second ? it->second.Get() : stock;
  const UiFont& f = GetFont(index);
  // LOGFONT face names hold LF_FACESIZE characters including the terminator, so longer names are
  // cut to fit.
  Text face = f.face.substr(0, LF_FACESIZE - 1);
  // A negative height asks for a character height of f.size rather than a cell height.
  GdiObject<HFONT> font(::CreateFontW(-f.size, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, f.italic,
                                      f.underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                      CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, AsWide(face)));
  const HFONT made = font ? font.Get() : stock;
  fonts_[index] = std::move(font);
  return made;
}

// Layout is updated first so positions match the current size. A zero or negative client size
// paints nothing.
void CPaintManagerUI::PaintTo(HDC dc, const RECT& dirty) {
  UpdateLayout();
  UiSize size = GetClientSize();
  if (size.cx <= 0 || size.cy <= 0) return;
  // Paint off-screen first so nothing flickers.
  GdiObject<HBITMAP> bitmap(::CreateCompatibleBitmap(dc, size.cx, size.cy));
  MemoryDc mem(::CreateCompatibleDC(dc));
  if (!bitmap || !mem) return;
  // The bitmap is selected out again before either goes.
  HGDIOBJ old = ::SelectObject(mem.Get(), bitmap.Get());
  {
    GdiCanvas canvas(mem.Get(), *this);
    UiRect d{dirty.left, dirty.top, dirty.right, dirty.bottom};
    // The whole bitmap is filled before the root paints, so areas no control covers never show
    // leftover bitmap contents.
    canvas.FillRect(UiRect{0, 0, size.cx, size.cy}, 0xFF000000u);
    if (CControlUI* root = GetRoot()) root->Paint(canvas, d);
  }
  ::BitBlt(dc, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, mem.Get(),
           dirty.left, dirty.top, SRCCOPY);
  ::SelectObject(mem.Get(), old);
}

// Returns true when the message is fully handled; false lets the window procedure go on. Mouse
// points come from lParam in client coordinates, except for the wheel.
bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!hWnd_) return false;
  result = 0;
  UiPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    // Returning 1 reports the background as erased, so nothing is painted before PaintTo.
    case WM_ERASEBKGND: result = 1; return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hWnd_, &ps);
      PaintTo(dc, ps.rcPaint);
      ::EndPaint(hWnd_, &ps);
      return true;
    }
    case WM_SIZE:
      // Minimizing reports a zero size; skipping it keeps the last layout for the restore.
      if (wParam != SIZE_MINIMIZED) {
        SetClientSize(UiSize{LOWORD(lParam), HIWORD(lParam)});
        NeedUpdate();
        UpdateLayout();
        ::InvalidateRect(hWnd_, nullptr, FALSE);
      }
      return false;
    // Only positive limits override the system's values; a zero leaves that axis as the system set
    // it.
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      UiSize minimum = GetMinInfo();
      if (minimum.cx > 0) info->ptMinTrackSize.x = minimum.cx;
      if (minimum.cy > 0) info->ptMinTrackSize.y = minimum.cy;
      UiSize maximum = GetMaxInfo();
      if (maximum.cx > 0) info->ptMaxTrackSize.x = maximum.cx;
      if (maximum.cy > 0) info->ptMaxTrackSize.y = maximum.cy;
      return false;
    }
    // Capture keeps delivering the release and any moves even after the pointer leaves the window.
    case WM_LBUTTONDOWN:
      HideToolTip();
      ::SetFocus(hWnd_);
      ::SetCapture(hWnd_);
      return MouseDown(p);
    case WM_LBUTTONUP:
      if (::GetCapture() == hWnd_) ::ReleaseCapture();
      return MouseUp(p);
    // A double-click captures too, because WM_LBUTTONUP follows it and releases the capture.
    case WM_LBUTTONDBLCLK: ::SetCapture(hWnd_); return DoubleClick(p);
    case WM_MOUSEMOVE:
      // TME_LEAVE fires once; WM_MOUSELEAVE clears trackingMouse_, so the next move asks for leave
      // tracking again.
      if (!trackingMouse_) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, hWnd_, 0};
        trackingMouse_ = ::TrackMouseEvent(&t) != FALSE;
      }
      MouseMove(p);
      TrackToolTip();
      return false;
    case WM_MOUSELEAVE:
      trackingMouse_ = false;
      // (-1,-1) lies outside every control, which clears the hover.
      MouseMove(UiPoint{-1, -1});
      HideToolTip();
      return false;
    case WM_TIMER:
      // Other timer ids pass through unhandled.
      if (wParam != kToolTipTimer) return false;
      ShowToolTip();
      return true;
    case WM_DESTROY:
      // The tooltip is owned by the window and goes with it.
      toolTip_ = nullptr;
      tipControl_ = nullptr;
      return false;
    // Wheel messages carry screen coordinates, unlike the other mouse messages here.
    case WM_MOUSEWHEEL: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ScreenToClient(hWnd_, &pt);
      return Wheel(UiPoint{pt.x, pt.y}, GET_WHEEL_DELTA_WPARAM(wParam));
    }
    case WM_CHAR:
      if (wParam == 0x16) {  // Ctrl+V: paste into the focused edit box
        if (ITextInputUI* input = GetFocusedTextInput()) {
          input->InsertText(ClipboardText(hWnd_));
          return true;
        }
      }
      return Char(static_cast<char16_t>(wParam));
    case WM_KEYDOWN:
      // While Shift is held, GetKeyState's high bit is set, so the value is negative and focus
      // moves backwards.
      if (wParam == VK_TAB) return FocusNext(::GetKeyState(VK_SHIFT) < 0);
      return KeyDown(ToKey(wParam));
    case WM_IME_STARTCOMPOSITION:
      // The text being composed (a Hangul syllable) shows at the caret of
      // the edit box; the input method itself does the rest.
      if (ITextInputUI* input = GetFocusedTextInput()) {
        // Without a focused text input or a context, the input method places its window itself.
        if (HIMC context = ::ImmGetContext(hWnd_)) {
          UiRect caret = input->GetCaretRect();
          COMPOSITIONFORM form = {};
          form.dwStyle = CFS_POINT;
          form.ptCurrentPos = POINT{caret.left, caret.top};
          ::ImmSetCompositionWindow(context, &form);
          ::ImmReleaseContext(hWnd_, context);
        }
      }
      return false;
    case WM_KILLFOCUS: return false;
    default: return false;
  }
}

// Filters run in TranslateMessage before dispatch, in the order they were added.
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
  return AddOnce(preFilters_, filter);
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
  return RemoveOnce(preFilters_, filter);
}

void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE CPaintManagerUI::GetInstance() {
  if (!g_instance) g_instance = ::GetModuleHandleW(nullptr);
  return g_instance;
}

// Returns the executable's folder with its trailing separator, e.g. "d\app.exe" gives "d\"; a path
// with no separator gives an empty result.
Text CPaintManagerUI::GetInstancePath() {
  wchar_t path[MAX_PATH + 1] = {};
  DWORD n = ::GetModuleFileNameW(GetInstance(), path, MAX_PATH);
  Text p = FromWide(path, n);
  size_t slash = p.find_last_of(u"\\/");
  return slash == Text::npos ? Text() : p.substr(0, slash + 1);
}

// Returns true when the message was consumed and must not be dispatched. Hosts get a copy, so msg
// itself is left as it was.
bool CPaintManagerUI::TranslateMessage(const MSG* msg) {
  if (!msg) return false;
  // Hosted controls take their keys before the skin's filters.
  MSG copy = *msg;
  if (COleControlHost::PreTranslateMessage(&copy)) return true;
  // Filters of the window the message is for, or of the top-level window
  // that holds it, see it first.
  HWND root = msg->hwnd ? ::GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
  // Managers and filters are walked over copies, so a handler may add or remove either; Contains
  // skips a manager removed during the walk.
  std::vector<CPaintManagerUI*> managers = Managers();
  for (CPaintManagerUI* m : managers) {
    if (!Contains(Managers(), m)) continue;
    // A message for a child window reaches the filters of the manager of its top-level window.
    if (m->hWnd_ != msg->hwnd && m->hWnd_ != root) continue;
    std::vector<IMessageFilterUI*> filters = m->preFilters_;
    for (IMessageFilterUI* f : filters) {
      bool handled = false;
      f->MessageHandler(msg->message, msg->wParam, msg->lParam, handled);
      if (handled) return true;
    }
  }
  return false;
}

// GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop, since only positive
// results continue it.
void CPaintManagerUI::MessageLoop() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

}  // namespace kavrel
