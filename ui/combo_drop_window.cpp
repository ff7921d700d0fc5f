/*
 * Opens a combo box's rows as a pop-up window just below the box. OpenComboDropDown heap-allocates
 * the window object, and Open sizes and places it from the combo's position, drop-box size and row
 * height, marks the combo dropped and focuses the pop-up. Each paint and each click lays the
 * combo's own rows out again at the current scroll offset, so a click is tested against the rows
 * as they were last drawn. A click, Escape, Enter or loss of focus posts WM_CLOSE; WM_DESTROY
 * clears the dropped mark and OnFinalMessage deletes the object.
 */
#include "ui/combo_drop_window.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>

#include "ui/combo.h"
#include "ui/gdi_canvas.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

namespace kavrel {
namespace {

// The drop-down list of a combo box: a pop-up that shows the combo's rows
// and closes when a row is chosen or the pop-up loses the activation.
class ComboDropWnd : public CWindowWnd {
 public:
  // Neither the manager nor the combo is owned; both are used on every message, so they must
  // outlive the pop-up.
  ComboDropWnd(CPaintManagerUI& owner, CComboUI* combo) : owner_(owner), combo_(combo) {}

  void Open() {
    HWND parent = owner_.GetPaintWindow();
    const UiRect& pos = combo_->GetPos();
    const UiListInfo& info = combo_->GetListInfo();
    int rows = combo_->GetItemCount();
    // A drop-box size of 0 falls back: the width to the box's own width, the height to 150.
    int cx = combo_->GetDropBoxSize().cx > 0 ? combo_->GetDropBoxSize().cx : pos.Width();
    // The height fits the rows plus 2 for the border, capped by the drop-box height: 3 rows of 22
    // with no size set give min(150, 68) = 68.
    int cy = std::min(combo_->GetDropBoxSize().cy > 0 ? combo_->GetDropBoxSize().cy : 150,
                      rows * info.itemHeight + 2);
    // With no rows, min(150, 2) gives 2, so the pop-up still gets one row's height plus border, 24
    // for rows of 22.
    if (cy < info.itemHeight) cy = info.itemHeight + 2;
    POINT pt{pos.left, pos.bottom};
    ::ClientToScreen(parent, &pt);
    Create(parent, L"", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, pt.x, pt.y, cx, cy);
    // Creation failed, so no window message will ever free the object: it is freed here.
    if (!m_hWnd) {
      delete this;
      return;
    }
    combo_->SetDropped(true);
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetFocus(m_hWnd);
  }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelComboDrop"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS | CS_DROPSHADOW; }

  // Rows are stacked one row height apart and shifted up by scroll_, so row i at scroll 22 starts
  // at (i - 1) * 22.
  void LayoutRows() {
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    int h = combo_->GetListInfo().itemHeight;
    for (int i = 0; i < combo_->GetItemCount(); ++i) {
      combo_->GetItemAt(i)->Arrange(UiRect{0, i * h - scroll_, rc.right, (i + 1) * h - scroll_});
    }
  }

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        LayoutRows();
        GdiCanvas canvas(dc, owner_);
        // A background colour of 0 counts as unset and is painted white.
        UiColor bk = combo_->GetBkColor() ? combo_->GetBkColor() : 0xFFFFFFFFu;
        canvas.FillRect(UiRect{0, 0, rc.right, rc.bottom}, bk);
        UiRect all{0, 0, rc.right, rc.bottom};
        for (int i = 0; i < combo_->GetItemCount(); ++i) combo_->GetItemAt(i)->Paint(canvas, all);
        ::EndPaint(m_hWnd, &ps);
        return 0;
      }
      case WM_LBUTTONUP: {
        LayoutRows();
        UiPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (int i = 0; i < combo_->GetItemCount(); ++i) {
          CControlUI* row = combo_->GetItemAt(i);
          // The click reaches the first row that contains it as a button-down event, the event a
          // row selects itself on.
          if (row->GetPos().Contains(p)) {
            UiEvent e;
            e.type = UiEvent::kButtonDown;
            e.point = p;
            row->DoEvent(e);
            break;
          }
        }
        ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return 0;
      }
      case WM_MOUSEWHEEL: {
        int h = combo_->GetListInfo().itemHeight;
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        int maximum = std::max(0, combo_->GetItemCount() * h - static_cast<int>(rc.bottom));
        // One wheel notch of 120 moves one row: at rows of 22, scroll_ drops by 22 when turned
        // away, clamped between 0 and the height the rows overflow the window by.
        scroll_ = std::clamp(scroll_ - GET_WHEEL_DELTA_WPARAM(wParam) / 120 * h, 0, maximum);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
      }
      case WM_KEYDOWN:
        if (wParam == VK_ESCAPE || wParam == VK_RETURN) ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return 0;
      case WM_KILLFOCUS: ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0); break;
      // Undoes the SetDropped(true) of Open on every path that closes the window.
      case WM_DESTROY: combo_->SetDropped(false); break;
      default: break;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }

  void OnFinalMessage(HWND) override { delete this; }

 private:
  CPaintManagerUI& owner_;
  CComboUI* combo_;
  int scroll_ = 0;
};

}  // namespace

void OpenComboDropDown(CPaintManagerUI& owner, CComboUI* combo) {
  (new ComboDropWnd(owner, combo))->Open();
}

}  // namespace kavrel
