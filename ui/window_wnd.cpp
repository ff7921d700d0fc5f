/*
 * Creates or takes over a window and routes its messages back to the C++ object that owns it.
 * Create passes `this` as the creation parameter. WindowProc then finds the object through
 * GWLP_USERDATA for the object's own classes, and ControlProc finds it through a window property
 * for superclassed or subclassed windows; both hand each message to Route, which calls the virtual
 * HandleMessage. m_OldWndProc is the procedure HandleMessage falls back to: DefWindowProcW, the
 * base class's procedure after RegisterSuperclass, or the original one after Subclass. At
 * WM_NCDESTROY, Route detaches the object and clears m_hWnd before OnFinalMessage, which ends
 * ShowModal's loop and leaves Destroy nothing to destroy.
 */
#include "ui/window_wnd.h"

#include <utility>

#include "ui/paint_manager.h"

namespace kavrel {
namespace {

// Name of the window property that holds the object pointer for superclassed and subclassed
// windows.
const wchar_t kWindowProperty[] = L"KavrelWndX";

}  // namespace

// Runs from the base destructor, where virtual calls resolve to CWindowWnd's own, so any messages
// produced by destroying the window here reach CWindowWnd::HandleMessage and not a derived one.
CWindowWnd::~CWindowWnd() { Destroy(); }

void CWindowWnd::Destroy() {
  // A subclassed window belongs to someone else, so it is only given back. DestroyWindow on the
  // object's own window runs through WM_NCDESTROY, where Route clears m_hWnd.
  if (m_bSubclassed) {
    Unsubclass();
  } else if (m_hWnd && ::IsWindow(m_hWnd)) {
    ::DestroyWindow(m_hWnd);
  }
}

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSW wc = {};
  wc.style = GetClassStyle();
  wc.lpfnWndProc = CWindowWnd::WindowProc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = GetWindowClassName();
  ATOM atom = ::RegisterClassW(&wc);
  // A class already registered by an earlier window counts as success, so each Create after the
  // first reuses it.
  return atom != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass() {
  // A window class made from an existing one: ours keeps its procedure and
  // passes unhandled messages to it.
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  // Looks for the base class among the system classes first, then among the program's own.
  if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &wc) &&
      !::GetClassInfoExW(CPaintManagerUI::GetInstance(), GetSuperClassName(), &wc)) {
    return false;
  }
  // Stored per object, not per class: each object learns the base procedure from its own
  // registration call, which Create makes every time.
  m_OldWndProc = wc.lpfnWndProc;
  wc.lpfnWndProc = CWindowWnd::ControlProc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.lpszClassName = GetWindowClassName();
  ATOM atom = ::RegisterClassExW(&wc);
  return atom != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle,
                        const RECT& rc, HMENU menu) {
  return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left,
                rc.bottom - rc.top, menu);
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y,
                        int cx, int cy, HMENU menu) {
  // One window per object: a second Create fails while the first window is still held.
  if (m_hWnd) return nullptr;
  if (GetSuperClassName() != nullptr ? !RegisterSuperclass() : !RegisterWindowClass())
    return nullptr;
  // The `this` passed here is what the window procedures read at WM_NCCREATE, and they set m_hWnd
  // there. If WM_CREATE answers -1, the window is destroyed, CreateWindowExW returns nullptr, and
  // that nullptr is what is stored and returned.
  m_hWnd = ::CreateWindowExW(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, parent, menu,
                             CPaintManagerUI::GetInstance(), this);
  return m_hWnd;
}

HWND CWindowWnd::Subclass(HWND hWnd) {
  if (!::IsWindow(hWnd) || m_hWnd) return nullptr;
  m_OldWndProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CWindowWnd::ControlProc)));
  // SetWindowLongPtrW answers the previous procedure, or zero on failure; on failure nothing is
  // recorded and the object stays without a window.
  if (!m_OldWndProc) return nullptr;
  ::SetPropW(hWnd, kWindowProperty, this);
  m_bSubclassed = true;
  m_hWnd = hWnd;
  return m_hWnd;
}

void CWindowWnd::Unsubclass() {
  if (!m_bSubclassed || !::IsWindow(m_hWnd)) return;
  ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
  ::RemovePropW(m_hWnd, kWindowProperty);
  // Back to DefWindowProcW, so a later Create of the object's own class does not forward to the
  // procedure of the window it gave back.
  m_OldWndProc = ::DefWindowProcW;
  m_bSubclassed = false;
  m_hWnd = nullptr;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  // UINT(-1) is the answer when there is no window to run.
  if (!::IsWindow(m_hWnd)) return static_cast<UINT>(-1);
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  if (owner) ::EnableWindow(owner, FALSE);
  UINT ret = 0;
  MSG msg;
  // Ends once the window is gone: Route nulls m_hWnd at WM_NCDESTROY, so IsWindow fails on the
  // next check.
  while (::IsWindow(m_hWnd)) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // WM_QUIT ends the modal loop; the outer loop must see it too.
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Only a posted WM_CLOSE, as Close makes, passes through GetMessage. If the window ends any
    // other way, ret stays 0.
    if (msg.message == WM_CLOSE && msg.hwnd == m_hWnd) {
      ret = static_cast<UINT>(msg.wParam);
      // Enable the owner before the window goes, so the focus returns to it.
      if (owner) ::EnableWindow(owner, TRUE);
      if (owner) ::SetFocus(owner);
    }
    // The paint manager gets the first look at each message; only the messages it declines are
    // translated and dispatched in the usual way.
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // Runs on every exit path, including WM_QUIT and a GetMessage error, where the WM_CLOSE branch
  // never ran.
  if (owner) ::EnableWindow(owner, TRUE);
  if (owner) ::SetFocus(owner);
  return ret;
}

void CWindowWnd::Close(UINT ret) {
  if (::IsWindow(m_hWnd)) ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(ret), 0);
}

void CWindowWnd::CenterWindow() {
  if (!::IsWindow(m_hWnd)) return;
  RECT dlg;
  ::GetWindowRect(m_hWnd, &dlg);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  RECT area = mi.rcWork;
  RECT centre = area;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  // A hidden or minimised owner is ignored, and the window centres on the work area instead.
  if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &centre);
  int w = dlg.right - dlg.left;
  int h = dlg.bottom - dlg.top;
  int x = (centre.left + centre.right) / 2 - w / 2;
  int y = (centre.top + centre.bottom) / 2 - h / 2;
  // Right and bottom are clamped before left and top, so a window larger than the work area ends
  // up aligned to its top-left corner. For an owner spanning x 20 to 420 and a width of 100: 220 -
  // 50 = 170, with no clamping.
  if (x + w > area.right) x = area.right - w;
  if (y + h > area.bottom) y = area.bottom - h;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT resourceId) {
  // Loads each icon at the size the system metrics give for big and small icons. A failed load
  // gives an empty handle, which SetIcons accepts.
  auto load = [resourceId](int sizeMetricX, int sizeMetricY) {
    return IconHandle(static_cast<HICON>(::LoadImageW(
        CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
        ::GetSystemMetrics(sizeMetricX), ::GetSystemMetrics(sizeMetricY), LR_DEFAULTCOLOR)));
  };
  SetIcons(load(SM_CXICON, SM_CYICON), load(SM_CXSMICON, SM_CYSMICON));
}

void CWindowWnd::SetIcons(IconHandle big, IconHandle small) {
  // The window lets go of the old icons before they are freed.
  if (m_hWnd) {
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.Get()));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.Get()));
  }
  // Assigning over the held handles frees the previous icons, and by then the window already shows
  // the new ones.
  bigIcon_ = std::move(big);
  smallIcon_ = std::move(small);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  RECT rc;
  if (!::GetClientRect(m_hWnd, &rc)) return;
  // -1 keeps the current width or height. Client rects start at 0, 0, so right and bottom are the
  // client size.
  if (cx != -1) rc.right = cx;
  if (cy != -1) rc.bottom = cy;
  DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
  DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
  // Only a top-level window can have a menu. AdjustWindowRectEx grows the client rect by the frame
  // that this style and ex-style add, giving the outer size to set.
  if (!::AdjustWindowRectEx(&rc, style, !(style & WS_CHILD) && ::GetMenu(m_hWnd) != nullptr,
                            exStyle))
    return;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, msg, wParam, lParam);
}

// Default handling forwards to m_OldWndProc, whichever procedure was there before this object.
LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProcW(m_OldWndProc, m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, find no pointer in the user data,
  // and Route sends them to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
    self = static_cast<CWindowWnd*>(cs->lpCreateParams);
    self->m_hWnd = hWnd;
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  }
  return Route(self, hWnd, msg, wParam, lParam,
               [](HWND h) { ::SetWindowLongPtrW(h, GWLP_USERDATA, 0); });
}

LRESULT CALLBACK CWindowWnd::ControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
    self = static_cast<CWindowWnd*>(cs->lpCreateParams);
    // A window of the superclass created without an object as its parameter gets no property, and
    // its messages go to DefWindowProcW.
    if (self) {
      ::SetPropW(hWnd, kWindowProperty, self);
      self->m_hWnd = hWnd;
    }
  } else {
    self = static_cast<CWindowWnd*>(::GetPropW(hWnd, kWindowProperty));
  }
  return Route(self, hWnd, msg, wParam, lParam, [](HWND h) { ::RemovePropW(h, kWindowProperty); });
}

LRESULT CWindowWnd::Route(CWindowWnd* self, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                          void (*forget)(HWND)) {
  if (!self) return ::DefWindowProcW(hWnd, msg, wParam, lParam);
  // Every message except the last one goes through the virtual handler.
  if (msg != WM_NCDESTROY) return self->HandleMessage(msg, wParam, lParam);
  // WM_NCDESTROY skips HandleMessage and goes straight to the previous procedure. Only after that
  // is the object taken off the window, so no later message can reach it.
  LRESULT r = ::CallWindowProcW(self->m_OldWndProc, hWnd, msg, wParam, lParam);
  forget(hWnd);
  if (self->m_bSubclassed) self->Unsubclass();
  self->m_hWnd = nullptr;
  // Runs last, once the object holds no window, so an object that owns itself may delete itself
  // here; Route touches no member after this call.
  self->OnFinalMessage(hWnd);
  return r;
}

}  // namespace kavrel
