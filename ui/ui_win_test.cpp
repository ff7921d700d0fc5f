// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <imm.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "ui/builder.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

namespace kavrel {
namespace {

// Resolves to the ui/testdata/ directory of the source tree, as Text for the manager's resource
// path.
Text TestData() { return AsciiToText(std::string(KAVREL_SOURCE_DIR) + "/ui/testdata/"); }

// A skinned top-level window of the kind the client builds, recording the
// notifications it receives.
class SkinWnd : public CWindowWnd, public INotifyUI {
 public:
  explicit SkinWnd(const wchar_t* skin) : skin_(skin) {}
  // Destroys the window here, while pm and this class's HandleMessage still exist, so the window's
  // last messages still pass through them; in the base destructor only the base handler would run.
  ~SkinWnd() override {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
  }

  // Each notification appends to both vectors, so types[i] and senders[i] always describe the same
  // notification.
  void Notify(TNotifyUI& msg) override {
    types.push_back(msg.sType);
    senders.push_back(msg.pSender);
  }
  CPaintManagerUI pm;
  std::vector<Text> types;
  std::vector<CControlUI*> senders;
  // Set only after WM_CREATE has built the skin's tree and attached it to pm.
  bool built = false;

  // Looks a control up by name and casts it to T. A missing name, or a control of another kind,
  // gives nullptr and a non-fatal failure that names it.
  template <typename T = CControlUI>
  T* Find(const char16_t* name) {
    auto* c = dynamic_cast<T*>(pm.FindControl(name));
    EXPECT_NE(c, nullptr) << TextToUtf8(name);
    return c;
  }
  // Builds mouse-message coordinates for the middle of a control's rectangle; for a rect of {10,
  // 20, 30, 40} it gives x 20 and y 30.
  LPARAM CentreOf(CControlUI* c) {
    const UiRect& r = c->GetPos();
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Sends a press and a release at the control's centre straight to the window procedure, without
  // going through the message queue.
  void Click(CControlUI* c) {
    SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(c));
    SendMessage(WM_LBUTTONUP, 0, CentreOf(c));
  }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelTestSkinWnd"; }
  // CS_DBLCLKS makes the system turn real double clicks into WM_LBUTTONDBLCLK.
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The control tree is built during WM_CREATE. Returning -1 when the skin fails to load makes
    // window creation fail, so Create returns nullptr and built stays false.
    if (msg == WM_CREATE) {
      pm.Init(m_hWnd);
      CDialogBuilder builder;
      std::unique_ptr<CControlUI> root = builder.Create(FromWide(skin_), &pm);
      if (!root) return -1;
      pm.AttachDialog(std::move(root));
      // Registering the window as a notifier is what fills types and senders.
      pm.AddNotifier(this);
      built = true;
      return 0;
    }
    LRESULT result = 0;
    // Messages the paint manager handles end here with its result; the rest go to
    // CWindowWnd::HandleMessage.
    if (pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }

 private:
  const wchar_t* skin_;
};

class UiWindow : public ::testing::Test {
 protected:
  // Each test gets a fresh 400 by 300 popup at (20, 20) built from window.xml. The resource path
  // must be set before Create, because the skin loads during WM_CREATE.
  void SetUp() override {
    CControlManagerUI::SetResourcePath(TestData());
    ASSERT_NE(wnd.Create(nullptr, L"skin test", WS_POPUP | WS_VISIBLE, 0, 20, 20, 400, 300),
              nullptr);
    ASSERT_TRUE(wnd.built);
  }
  SkinWnd wnd{L"window.xml"};
};

TEST_F(UiWindow, ControlsAreFoundByNameWithTheirKind) {
  struct Case {
    const char16_t* name;
    const char16_t* cls;
  };
  // Each case pairs a control name with the class name that GetClass must report for it.
  for (const Case& c :
       {Case{u"title", u"TextUI"}, Case{u"closebtn", u"ButtonUI"}, Case{u"o1", u"OptionUI"},
        Case{u"user", u"EditUI"}, Case{u"types", u"ComboUI"}, Case{u"tabs", u"TabLayoutUI"},
        Case{u"list", u"ListUI"}}) {
    CControlUI* control = wnd.pm.FindControl(c.name);
    ASSERT_NE(control, nullptr) << TextToUtf8(c.name);
    EXPECT_EQ(control->GetClass(), c.cls);
  }
  EXPECT_EQ(wnd.pm.GetCaptionRect(), (UiRect{0, 0, -40, 24}));
  EXPECT_EQ(wnd.pm.GetSizeBox(), (UiRect{3, 3, 3, 3}));
  EXPECT_EQ(wnd.pm.GetRoundCorner(), (UiSize{4, 4}));
  // The point (390, 10) lies in the top-right corner of the 400-pixel-wide client; hit testing at
  // that point must find the same control as looking up the name.
  EXPECT_EQ(wnd.pm.FindControl(UiPoint{390, 10}), wnd.pm.FindControl(u"closebtn"));
}

TEST_F(UiWindow, MouseAndKeyboardMessagesBecomeNotifications) {
  CControlUI* close = wnd.Find(u"closebtn");
  wnd.Click(close);
  // The close button's click must be the only notification this press and release produce.
  ASSERT_EQ(wnd.types.size(), 1u);
  EXPECT_EQ(wnd.types[0], u"click");
  EXPECT_EQ(wnd.senders[0], close);

  // Clicking o2 selects it and deselects o1, as the two checks after the click show.
  auto* o2 = wnd.Find<COptionUI>(u"o2");
  wnd.Click(o2);
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_FALSE(wnd.Find<COptionUI>(u"o1")->IsSelected());
  EXPECT_EQ(wnd.types.back(), u"selectchanged");
  EXPECT_EQ(wnd.senders.back(), o2);

  auto* edit = wnd.Find<CEditUI>(u"user");
  // The click gives the edit box focus, so the WM_CHAR messages that follow go to it.
  wnd.Click(edit);
  wnd.SendMessage(WM_CHAR, L'k');
  wnd.SendMessage(WM_CHAR, 0xD55C);
  // Both characters, including the one outside ASCII, are inserted at the caret in the order they
  // were sent.
  EXPECT_EQ(edit->GetText(), u"k\uD55C");
  EXPECT_EQ(wnd.types.back(), u"textchanged");
  wnd.SendMessage(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(wnd.types.back(), u"return");
  EXPECT_EQ(wnd.senders.back(), edit);
  // Tab moves the focus from the edit box to the list.
  wnd.SendMessage(WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(wnd.pm.GetFocus(), wnd.Find(u"list"));
}

TEST_F(UiWindow, ListRowsReportClicksAndDoubleClicks) {
  auto* list = wnd.Find<CListUI>(u"list");
  // Thirty rows, enough for PageDown to scroll the body. Each row's tag is 100 plus its index.
  for (int i = 0; i < 30; ++i) {
    auto* row = new CListLabelElementUI();
    row->SetText(AsciiToText("channel " + std::to_string(i)));
    row->SetTag(static_cast<std::uintptr_t>(100 + i));
    list->Add(row);
  }
  // Rows get their positions only in a layout pass, and CentreOf reads those positions.
  wnd.pm.UpdateLayout();
  CControlUI* row = list->GetItem(2);
  LPARAM at = wnd.CentreOf(row);
  // A press and release, then a double click and release, all at row 2; together they must yield
  // exactly three notifications.
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  wnd.SendMessage(WM_LBUTTONUP, 0, at);
  wnd.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  wnd.SendMessage(WM_LBUTTONUP, 0, at);
  ASSERT_EQ(wnd.types.size(), 3u);
  EXPECT_EQ(wnd.types[0], u"itemselect");
  // itemselect comes from the list itself. itemdoubleclick comes from the row, which sits two
  // levels below the list, and row 2's tag is 100 + 2 = 102.
  EXPECT_EQ(wnd.senders[0], list);
  EXPECT_EQ(wnd.types[1], u"itemclick");
  EXPECT_EQ(wnd.types[2], u"itemdoubleclick");
  EXPECT_EQ(wnd.senders[2]->GetParent()->GetParent(), list);
  EXPECT_EQ(wnd.senders[2]->GetTag(), 102u);

  list->PageDown();
  EXPECT_GT(list->GetBody()->GetScrollPos(), 0);
  list->RemoveAll();
  EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(UiWindow, ComboDropDownChoosesARow) {
  auto* combo = wnd.Find<CComboUI>(u"types");
  wnd.Click(combo);
  ASSERT_TRUE(combo->IsDropped());
  // The drop-down is a separate top-level window, found by its class name.
  HWND drop = ::FindWindowW(L"KavrelComboDrop", nullptr);
  ASSERT_NE(drop, nullptr);
  // The second row of 22 pixels.
  ::SendMessageW(drop, WM_LBUTTONUP, 0, MAKELPARAM(10, 30));
  // With rows starting at y 0, y 30 falls in the 22 to 43 band, so index 1 is chosen.
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetText(), u"News");
  EXPECT_EQ(wnd.types.back(), u"itemselect");
  EXPECT_EQ(wnd.senders.back(), combo);
  // Closing the drop-down happens through queued messages; pumping the queue lets the window be
  // destroyed and the combo clear its dropped state.
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  EXPECT_FALSE(::IsWindow(drop));
  EXPECT_FALSE(combo->IsDropped());
}

TEST_F(UiWindow, SetPositionsSurviveAResizeAndTabsSwitch) {
  CControlUI* title = wnd.Find(u"title");
  // A position set by hand must survive the relayout that the resize causes, while the caption
  // stretches to the new 600-pixel width.
  title->SetPos(UiRect{5, 100, 105, 120});
  ::SetWindowPos(wnd, nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(wnd.pm.GetClientSize(), (UiSize{600, 450}));
  EXPECT_EQ(title->GetPos(), (UiRect{5, 100, 105, 120}));
  EXPECT_EQ(wnd.Find(u"caption")->GetPos().right, 600);

  auto* tabs = wnd.Find<CTabLayoutUI>(u"tabs");
  // SelectItem answers true and leaves only the chosen page visible.
  EXPECT_TRUE(tabs->SelectItem(1));
  EXPECT_FALSE(wnd.Find(u"page0")->IsVisible());
  EXPECT_TRUE(wnd.Find(u"page1")->IsVisible());
}

TEST_F(UiWindow, PaintsSkinColoursAndSkipsAMissingPicture) {
  // Paints into a memory bitmap, so the pixels read back do not depend on what covers the window
  // on screen.
  HDC screen = ::GetDC(wnd);
  HDC mem = ::CreateCompatibleDC(screen);
  HBITMAP bmp = ::CreateCompatibleBitmap(screen, 400, 300);
  ::SelectObject(mem, bmp);
  wnd.pm.PaintTo(mem, RECT{0, 0, 400, 300});
  EXPECT_EQ(::GetPixel(mem, 5, 20), RGB(0x0E, 0x11, 0x16));     // caption strip
  EXPECT_EQ(::GetPixel(mem, 395, 2), RGB(0x80, 0x30, 0x30));    // close button
  EXPECT_EQ(::GetPixel(mem, 300, 200), RGB(0x10, 0x10, 0x10));  // list body
  ::DeleteDC(mem);
  ::DeleteObject(bmp);
  ::ReleaseDC(wnd, screen);
  // The skin names one picture that does not exist; painting skips it and records its name.
  ASSERT_EQ(wnd.pm.FailedImages().size(), 1u);
  EXPECT_EQ(wnd.pm.FailedImages()[0], u"missing-picture.png");
}

// A tooltip shows once the mouse rests on its control (the manager's timer)
// and goes when the mouse moves to a control without one.
TEST_F(UiWindow, ToolTipShowsForTheRestingControlOnly) {
  CControlUI* close = wnd.Find(u"closebtn");
  wnd.SendMessage(WM_MOUSEMOVE, 0, wnd.CentreOf(wnd.Find(u"title")));
  // Sending the timer message directly runs the tooltip check at once, without waiting for the
  // timer.
  wnd.SendMessage(WM_TIMER, CPaintManagerUI::kToolTipTimer);
  EXPECT_EQ(wnd.pm.GetToolTipWindow(), nullptr);  // the title has no tooltip

  wnd.SendMessage(WM_MOUSEMOVE, 0, wnd.CentreOf(close));
  wnd.SendMessage(WM_TIMER, CPaintManagerUI::kToolTipTimer);
  HWND tip = wnd.pm.GetToolTipWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(::IsWindowVisible(tip));
  // The buffer holds 80 wide characters, the count passed to TTM_GETTEXTW.
  wchar_t text[80] = {};
  TOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = wnd;
  ti.uId = 1;
  ti.lpszText = text;
  ::SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, L"Close window");

  // Moving onto a control without a tooltip hides the tip at once, with no timer in between.
  wnd.SendMessage(WM_MOUSEMOVE, 0, wnd.CentreOf(wnd.Find(u"title")));
  EXPECT_FALSE(::IsWindowVisible(tip));
  // A late timer after the mouse left shows nothing.
  wnd.SendMessage(WM_TIMER, CPaintManagerUI::kToolTipTimer);
  EXPECT_FALSE(::IsWindowVisible(tip));
}

// With real fonts the caret lands at the character boundary nearest the
// click, measured with the edit box's font.
TEST_F(UiWindow, EditCaretUsesTheFontsWidths) {
  auto* edit = wnd.Find<CEditUI>(u"user");
  edit->SetText(u"iiiWWW");
  // The check that follows needs a proportional font: four narrow glyphs must measure less than
  // four wide ones.
  EXPECT_LT(wnd.pm.MeasureText(u"iiii", edit->GetFont()),
            wnd.pm.MeasureText(u"WWWW", edit->GetFont()));
  const int left = edit->GetPos().left + edit->GetTextPadding().left;
  const int y = (edit->GetPos().top + edit->GetPos().bottom) / 2;
  // A click at left + width("iiiW") - 1 is one pixel short of boundary 4 and a whole W minus one
  // pixel past boundary 3. The nearest boundary is therefore 4, so '|' lands between the first and
  // second W.
  const int fourth = wnd.pm.MeasureText(u"iiiW", edit->GetFont());
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left + fourth - 1, y));
  wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(left + fourth - 1, y));
  EXPECT_EQ(edit->GetCaret(), 4u);
  wnd.SendMessage(WM_CHAR, L'|');
  EXPECT_EQ(edit->GetText(), u"iiiW|WW");
}

// The input method composes at the caret of the focused edit box.
TEST_F(UiWindow, InputMethodComposesAtTheCaret) {
  auto* edit = wnd.Find<CEditUI>(u"user");
  wnd.Click(edit);
  edit->SetText(u"abc");
  // Composition starting is what makes the edit box place the IME window at its caret.
  wnd.SendMessage(WM_IME_STARTCOMPOSITION);
  HIMC context = ::ImmGetContext(wnd);
  ASSERT_NE(context, nullptr);
  COMPOSITIONFORM form = {};
  EXPECT_TRUE(::ImmGetCompositionWindow(context, &form));
  ::ImmReleaseContext(wnd, context);
  EXPECT_EQ(form.dwStyle, DWORD(CFS_POINT));
  EXPECT_EQ(form.ptCurrentPos.x, edit->GetCaretRect().left);
  EXPECT_EQ(form.ptCurrentPos.y, edit->GetCaretRect().top);
  // With "abc" set, the caret sits past the start of the text, so a position taken from the text
  // start would fail here.
  EXPECT_GT(edit->GetCaretRect().left, edit->GetPos().left + edit->GetTextPadding().left);
}

// Ctrl+V pastes the clipboard's text into the focused edit box.
TEST_F(UiWindow, EditPastesTheClipboard) {
  // The clipboard is opened with the test window, so EmptyClipboard gives that window ownership.
  ASSERT_TRUE(::OpenClipboard(wnd));
  ::EmptyClipboard();
  const wchar_t pasted[] = L"k\uD55C\r\nTV";
  // CF_UNICODETEXT takes moveable global memory; sizeof includes the terminating null. Once
  // SetClipboardData succeeds, the system owns the block, so the test does not free it.
  HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(pasted));
  ASSERT_NE(data, nullptr);
  std::memcpy(::GlobalLock(data), pasted, sizeof(pasted));
  ::GlobalUnlock(data);
  ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, data), nullptr);
  ::CloseClipboard();

  auto* edit = wnd.Find<CEditUI>(u"user");
  wnd.Click(edit);
  // The character code that Ctrl+V produces in WM_CHAR.
  wnd.SendMessage(WM_CHAR, 0x16);
  // The CR LF in the clipboard text is dropped, leaving a single line.
  EXPECT_EQ(edit->GetText(), u"k\uD55CTV");
  EXPECT_EQ(wnd.types.back(), u"textchanged");
}

// A dialog that closes itself with a code once its modal loop runs, and
// notes whether its owner was disabled at that moment.
class ModalWnd : public CWindowWnd {
 public:
  bool ownerWasDisabled = false;
  HWND owner = nullptr;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelTestModal"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // WM_APP arrives only through ShowModal's loop, so the owner's state read here is its state
    // during the modal loop.
    if (msg == WM_APP) {
      ownerWasDisabled = !::IsWindowEnabled(owner);
      Close(7);
      return 0;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
};

TEST_F(UiWindow, ModalLoopDisablesTheOwnerAndAnswersTheCloseCode) {
  ModalWnd dialog;
  dialog.owner = wnd;
  // A WS_POPUP created with wnd as its parent has wnd as its owner.
  ASSERT_NE(dialog.Create(wnd, L"modal", WS_POPUP, 0, 0, 0, 100, 80), nullptr);
  dialog.CenterWindow();
  RECT rc;
  ::GetWindowRect(dialog, &rc);
  // Centred over the owner: the owner spans x 20 to 420, its centre is 220, and half the 100-pixel
  // width gives 220 - 50 = 170.
  EXPECT_EQ(rc.left, 20 + 200 - 50);
  // Posted before ShowModal, so the message waits in the queue until the modal loop runs.
  dialog.PostMessage(WM_APP);
  // The WM_CLOSE posted by Close(7) is where ShowModal reads its answer, and dispatching it
  // destroys the dialog, which ends the loop.
  EXPECT_EQ(dialog.ShowModal(), 7u);
  EXPECT_TRUE(dialog.ownerWasDisabled);
  EXPECT_TRUE(::IsWindowEnabled(wnd));
  EXPECT_EQ(dialog.GetHWND(), nullptr);
}

// Renders the manager's tree into a bitmap of the client size.
class Snapshot {
 public:
  // The bitmap is made compatible with the screen DC, then the manager paints into the memory DC
  // that holds it.
  Snapshot(CPaintManagerUI& pm, int cx, int cy) : cx_(cx), cy_(cy) {
    HDC screen = ::GetDC(nullptr);
    dc_ = ::CreateCompatibleDC(screen);
    bmp_ = ::CreateCompatibleBitmap(screen, cx, cy);
    ::ReleaseDC(nullptr, screen);
    ::SelectObject(dc_, bmp_);
    pm.PaintTo(dc_, RECT{0, 0, cx, cy});
  }
  ~Snapshot() {
    ::DeleteDC(dc_);
    ::DeleteObject(bmp_);
  }
  COLORREF At(int x, int y) const { return ::GetPixel(dc_, x, y); }
  // Keeps the picture as a 24-bit BMP beside the test for a person to look at.
  void Save(const char* file) const {
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof(h);
    h.biWidth = cx_;
    // A positive height asks for bottom-up rows, the order a BMP file stores.
    h.biHeight = cy_;
    h.biPlanes = 1;
    h.biBitCount = 24;
    // BMP rows are padded to 4 bytes: 401 pixels take 1203 bytes, rounded up to 1204; 936 pixels
    // take 2808, already aligned.
    int stride = (cx_ * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * cy_);
    ::GetDIBits(dc_, bmp_, 0, cy_, pixels.data(), reinterpret_cast<BITMAPINFO*>(&h),
                DIB_RGB_COLORS);
    BITMAPFILEHEADER f = {};
    // The BMP file signature.
    f.bfType = 0x4D42;
    // The pixels follow the two headers directly; a 24-bit bitmap has no colour table.
    f.bfOffBits = sizeof(f) + sizeof(h);
    f.bfSize = f.bfOffBits + static_cast<DWORD>(pixels.size());
    // A file that cannot be opened is skipped, and the pixel checks still run.
    if (FILE* out = std::fopen(file, "wb")) {
      std::fwrite(&f, sizeof(f), 1, out);
      std::fwrite(&h, sizeof(h), 1, out);
      std::fwrite(pixels.data(), 1, pixels.size(), out);
      std::fclose(out);
    }
  }

 private:
  int cx_, cy_;
  HDC dc_;
  HBITMAP bmp_;
};

// The main window's skin as it ships, in a window of its designed size.
TEST(MainSkin, HasEveryNamedControlAndPaintsItsLook) {
  // The resource path must be set before Create, because the skin loads during WM_CREATE.
  CControlManagerUI::SetResourcePath(
      AsciiToText(std::string(KAVREL_SOURCE_DIR) + "/install/skin/Default/"));
  SkinWnd wnd(L"MainUI.xml");
  ASSERT_NE(wnd.Create(nullptr, L"main", WS_POPUP | WS_VISIBLE, 0, 0, 0, 936, 529), nullptr);
  ASSERT_TRUE(wnd.built);
  struct Case {
    const char16_t* names;
    const char16_t* cls;
  };
  // Each case lists names separated by single spaces, all expected to have one class.
  const Case cases[] = {
      {u"frameWnd listcontrol infolayout channellayout tvlayout listlayout listload listloadgifbk "
       u"tvguidelayout "
       u"noticeload noticeloadgifbk",
       u"ContainerUI"},
      {u"hidebtn showbtn cutbtn normalbtn maxbtn resbtn topbtn notopbtn closebtn minbtn pgupbtn "
       u"pgdnbtn "
       u"listloadgifbkbtn noticeloadgifbkbtn noticeloadbtn listloadbtn loginbtn logoutbtn regbtn "
       u"modifypsd appbtn "
       u"homebtn queryuser feedbtn upgradebtn",
       u"ButtonUI"},
      {u"channeltype", u"ComboUI"},
      {u"channellist playinglist playlist firstdaylist seconddaylist thirddaylist", u"ListUI"},
      {u"listloadtime noticeloadtime channelname nonoticelist", u"LabelUI"},
      {u"usrname", u"TextUI"},
      {u"tvsepline", u"ControlUI"},
      {u"guidetab tvswitch", u"TabLayoutUI"},
      {u"guideplaying guideplay guidefirstday guidesecondday guidethirdday", u"OptionUI"},
      {u"iewnd", u"WebBrowserUI"},
      {u"-1", u"ListLabelElementUI"},
  };
  for (const Case& c : cases) {
    Text names = c.names;
    size_t start = 0;
    // Splits on spaces: the last name ends at the string's size, and start moves one past each
    // space.
    while (start < names.size()) {
      size_t end = names.find(u' ', start);
      if (end == Text::npos) end = names.size();
      Text name = names.substr(start, end - start);
      start = end + 1;
      CControlUI* control = wnd.pm.FindControl(name);
      ASSERT_NE(control, nullptr) << TextToUtf8(name);
      EXPECT_EQ(control->GetClass(), c.cls) << TextToUtf8(name);
    }
  }
  // The control named "-1" is a child of the combo box.
  EXPECT_EQ(wnd.Find(u"-1")->GetParent(), wnd.pm.FindControl(u"channeltype"));

  {
    // Inside its own block, so this snapshot's DC and bitmap are freed before the second snapshot
    // is taken.
    Snapshot shot(wnd.pm, 936, 529);
    shot.Save("main_ui.bmp");
    EXPECT_EQ(shot.At(450, 12), RGB(0x0F, 0x11, 0x15));   // caption strip
    EXPECT_EQ(shot.At(300, 300), RGB(0x00, 0x00, 0x00));  // video area
    EXPECT_EQ(shot.At(588, 300), RGB(0x14, 0x17, 0x1C));  // splitter strip
    EXPECT_EQ(shot.At(650, 40), RGB(0x23, 0x28, 0x32));   // side panel
  }

  auto* list = wnd.Find<CListUI>(u"channellist");
  for (int i = 0; i < 20; ++i) {
    auto* row = new CListLabelElementUI();
    row->SetText(u"KBS " + AsciiToText(std::to_string(i)));
    list->Add(row);
  }
  list->SelectItem(1);
  // Layout after adding rows and selecting row 1, so the row's position is known before painting.
  wnd.pm.UpdateLayout();
  const UiRect row = list->GetItem(1)->GetPos();
  Snapshot filled(wnd.pm, 936, 529);
  filled.Save("main_ui_list.bmp");
  // A point near the right end of the selected row shows the selection colour; a point 2 pixels
  // below the row does not.
  EXPECT_EQ(filled.At(row.right - 3, row.top + 2), RGB(0x3D, 0x6F, 0xB6));  // selected row
  EXPECT_NE(filled.At(row.right - 3, row.bottom + 2), RGB(0x3D, 0x6F, 0xB6));
}

TEST(UiWindowBuild, AMissingSkinRefusesTheWindow) {
  CControlManagerUI::SetResourcePath(TestData());
  SkinWnd wnd(L"no-such-skin.xml");
  // The builder finds no skin, WM_CREATE answers -1, and creation fails.
  EXPECT_EQ(wnd.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  EXPECT_FALSE(wnd.built);
}

class PlainWnd : public CWindowWnd {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelTestPlain"; }
};

// A 32 by 32 monochrome icon: each mask row is 32 bits, or 4 bytes, so 32 rows take 128 bytes. The
// AND mask is all ones and the XOR mask all zeros.
IconHandle MakeIcon() {
  BYTE andMask[32 * 4];
  std::memset(andMask, 0xFF, sizeof(andMask));
  BYTE xorMask[32 * 4] = {};
  return IconHandle(::CreateIcon(nullptr, 32, 32, 1, 1, andMask, xorMask));
}

// GetIconInfo fails for a destroyed icon. On success it hands back bitmaps that the caller must
// delete.
bool IconExists(HICON icon) {
  ICONINFO info = {};
  if (!::GetIconInfo(icon, &info)) return false;
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  return true;
}

// A window object owns the window it made and the icons it gave it: new
// icons free the old ones, and freeing the object destroys the window and
// then its icons.
TEST(WindowOwnership, TheObjectDestroysItsWindowAndFreesItsIcons) {
  // Every icon is made first, so no freed handle value is handed out again
  // while the test looks at it.
  IconHandle first = MakeIcon(), big = MakeIcon(), small = MakeIcon();
  ASSERT_TRUE(first && big && small);
  const HICON firstIcon = first.Get(), bigIcon = big.Get(), smallIcon = small.Get();
  auto wnd = std::make_unique<PlainWnd>();
  const HWND hwnd = wnd->Create(nullptr, L"plain", WS_POPUP, 0, 0, 0, 50, 50);
  ASSERT_NE(hwnd, nullptr);
  // The second SetIcons replaces first, so first must already be freed when the check after it
  // runs.
  wnd->SetIcons(std::move(first), IconHandle());
  wnd->SetIcons(std::move(big), std::move(small));
  EXPECT_FALSE(IconExists(firstIcon));
  EXPECT_EQ(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(bigIcon));
  EXPECT_EQ(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(smallIcon));
  // Freeing the object destroys the window and then frees the icons it held.
  wnd.reset();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_FALSE(IconExists(bigIcon));
  EXPECT_FALSE(IconExists(smallIcon));
}

// A window the object only subclassed is given back, not destroyed.
TEST(WindowOwnership, ASubclassedWindowIsGivenBack) {
  // A plain STATIC window, not made by CWindowWnd.
  const HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // The window's own procedure, which must be back in place after the object goes.
  const LONG_PTR own = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
  {
    PlainWnd wnd;
    // Subclass swaps the window's procedure. Leaving the block runs the destructor, which restores
    // the procedure and leaves the window alive.
    ASSERT_EQ(wnd.Subclass(hwnd), hwnd);
    EXPECT_NE(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), own);
  }
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), own);
  ::DestroyWindow(hwnd);
}

}  // namespace
}  // namespace kavrel
