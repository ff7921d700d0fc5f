/*
 * Builds each skinned window's control tree at WM_CREATE and answers the shared non-client
 * messages from what the paint manager read out of the skin: the size box, the caption rectangle
 * and the round corner. HandleMessage asks OnMessage first, then applies the base answers, then
 * the paint manager, then CWindowWnd. CreateSkin must run before any hit test or region update has
 * a tree to read.
 */
#include "ui/skinned_window.h"

#include <windowsx.h>

#include "common/text/text_table.h"
#include "ui/builder.h"

namespace kavrel {
namespace {

// Created on first use and never destroyed; it is one caption shared by every skinned window of
// the process.
Text& MessageCaption() {
  static auto* caption = new Text();
  return *caption;
}

}  // namespace

CSkinnedWindow::CSkinnedWindow(Text skinFile, Effects effects)
    : skinFile_(std::move(skinFile)), effects_(effects) {}

CSkinnedWindow::~CSkinnedWindow() { Destroy(); }

void CSkinnedWindow::SetMessageCaption(const Text& caption) { MessageCaption() = caption; }

MessageAnswer CSkinnedWindow::ShowMessage(const Text& text, MessageIcon icon,
                                          MessageButtons buttons) {
  // This window's handle is the owner; the caption is whatever SetMessageCaption last stored, and
  // it stays empty until then.
  MessageBoxRequest request{text, MessageCaption(), icon, buttons,
                            reinterpret_cast<NativeWindow>(m_hWnd)};
  return effects_.messageBoxes->Show(request);
}

// Returning -1 from WM_CREATE makes creation fail, so Create answers null, which the missing-skin
// test checks.
LRESULT CSkinnedWindow::CreateSkin() {
  LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
  // Init comes before the builder, which creates controls against this manager; OnBeforeSkin runs
  // between the two.
  pm_.Init(m_hWnd);
  OnBeforeSkin();
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root = builder.Create(skinFile_, &pm_);
  if (!root) {
    ShowMessage(TextTable::Instance().Lookup(kSkinFailureTextKey));
    return -1;
  }
  // This is reached only with a built tree, so after a failed skin no notifier is registered and
  // skinBuilt_ stays false.
  pm_.AttachDialog(std::move(root));
  pm_.AddNotifier(this);
  skinBuilt_ = true;
  // The skin's size is the window's: the whole window is client area.
  UiSize size = pm_.GetInitSize();
  // A skin without a positive size in both directions leaves the window at the size Create gave
  // it.
  if (size.cx > 0 && size.cy > 0)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // OnSkinBuilt's answer becomes WM_CREATE's, so -1 there refuses the window as well.
  return OnSkinBuilt();
}

LRESULT CSkinnedWindow::HitTest(LPARAM screenPoint) {
  // GET_X_LPARAM keeps negative screen coordinates signed; the point is then made client-relative
  // to match the client, size box and control positions.
  POINT pt{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  ::ScreenToClient(m_hWnd, &pt);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  FrameGeometry g;
  g.client = UiRect{client.left, client.top, client.right, client.bottom};
  g.sizeBox = pm_.GetSizeBox();
  g.caption = pm_.GetCaptionRect();
  g.maximised = ::IsZoomed(m_hWnd) != FALSE;
  // The control under the point lets the frame rules give clickable controls in the caption strip
  // HTCLIENT instead of HTCAPTION.
  const CControlUI* under = pm_.FindControl(UiPoint{pt.x, pt.y});
  return static_cast<LRESULT>(HitTestFrame(GetFrameRules(), g, UiPoint{pt.x, pt.y}, under));
}

void CSkinnedWindow::ApplyRegion() {
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  UiSize corner = pm_.GetRoundCorner();
  UiRect region;
  // RoundRegionFor decides whether to set a region at all; a minimised window keeps its old one.
  // It fills `region` one larger than the window, e.g. 500 x 350 gives 501 x 351.
  if (!RoundRegionFor(::IsIconic(m_hWnd) != FALSE, corner,
                      UiSize{window.right - window.left, window.bottom - window.top}, region))
    return;
  // If SetWindowRgn fails, the wrapper still deletes the region; only on success is it released.
  GdiObject<HRGN> rounded(::CreateRoundRectRgn(region.left, region.top, region.right, region.bottom,
                                               corner.cx, corner.cy));
  // Once the window takes the region it owns it.
  if (rounded && ::SetWindowRgn(m_hWnd, rounded.Get(), TRUE)) (void)rounded.Release();
  OnRegionSet(region.right, region.bottom);
}

LRESULT CSkinnedWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // OnMessage sees even WM_CREATE, so a derived window that consumes it skips the skin build
  // entirely.
  if (OnMessage(msg, wParam, lParam, result)) return result;
  switch (msg) {
    case WM_CREATE: return CreateSkin();
    // Answering 0 without changing the proposed rectangle leaves the whole window as client area.
    case WM_NCCALCSIZE: return 0;  // the whole window is client area
    case WM_NCHITTEST: return HitTest(lParam);
    case WM_NCACTIVATE:
      // No frame is drawn: keep the system from painting one on (de)activation.
      if (!::IsIconic(m_hWnd)) return wParam == 0 ? TRUE : FALSE;
      break;
    // WM_SIZE still falls through after the region is set, so the paint manager and the default
    // handler see it too.
    case WM_SIZE: ApplyRegion(); break;
    default: break;
  }
  if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace kavrel
