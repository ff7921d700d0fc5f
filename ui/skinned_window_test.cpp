// The skinned-window base: it builds its skin at creation or refuses with
// the skin-failure message, routes notifications to the window, answers the
// shared non-client messages, and the window test kit drives it.
#include "ui/skinned_window.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <memory>

#include "common/platform/files.h"
#include "common/platform/testing/fake_effects.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/text/text_table.h"
#include "ui/testing/window_driver.h"

namespace kavrel {
namespace {

Text TestData() { return AsciiToText(std::string(KAVREL_SOURCE_DIR) + "/ui/testdata/"); }

class TestWindow : public CSkinnedWindow {
 public:
  TestWindow(const char16_t* skin, Effects effects) : CSkinnedWindow(skin, effects) {}
  // Records each notification's type and sender, so tests can check that clicks reach the window.
  void Notify(TNotifyUI& msg) override { notified.push_back({msg.sType, msg.pSender}); }
  struct Seen {
    Text type;
    CControlUI* sender;
  };
  std::vector<Seen> notified;
  int regions = 0;
  UiSize lastRegion;
  // Set only by OnSkinBuilt, which runs only after a successful build, so it stays false when
  // creation is refused.
  bool controlsFound = false;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KavrelSkinnedTestWnd"; }
  LRESULT OnSkinBuilt() override {
    controlsFound = FindControl(u"closebtn") != nullptr;
    return 0;
  }
  // Counts region updates; the minimise test compares the count before and after.
  void OnRegionSet(int width, int height) override {
    ++regions;
    lastRegion = UiSize{width, height};
  }
};

// A language file with the skin-failure text, used for the whole test
// program (the text table reads the file named here instead of the program
// folder's).
class SkinnedWindowTest : public ::testing::Test {
 protected:
  // The test is suite-wide because the text table is a process singleton; the file exists before
  // any window can fail and look up the failure text.
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScopedTempFolder>("kavrel_skinned_lang");
    const Text languageFile = scratch_->File("language.xml");
    ASSERT_TRUE(WriteFileBytes(
        languageFile,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<LANGUAGE><LOGIN_DLG_XMLFAIL>skin failed</LOGIN_DLG_XMLFAIL></LANGUAGE>\n"));
    TextTable::Instance().UseFile(languageFile);
  }
  // Points the table away from the file before the temporary folder that holds it is removed.
  static void TearDownTestSuite() {
    TextTable::Instance().UseFile(Text());
    scratch_.reset();
  }
  // The resource path is process-wide, so each test sets it again; skin names given to windows
  // resolve against it.
  void SetUp() override { CControlManagerUI::SetResourcePath(TestData()); }

  static std::unique_ptr<ScopedTempFolder> scratch_;  // holds the language file
  FakeEffects fakes;
};
std::unique_ptr<ScopedTempFolder> SkinnedWindowTest::scratch_;

TEST_F(SkinnedWindowTest, AMissingSkinShowsTheFailureTextAndRefusesCreation) {
  // This skin is absent from the test data, so the builder answers null and CreateSkin returns -1.
  TestWindow window(u"no-such-skin.xml", fakes.AsEffects());
  EXPECT_EQ(window.Create(nullptr, L"broken", WS_OVERLAPPEDWINDOW, 0), nullptr);
  // Exactly one box appears, carrying the failure text from the suite's language file and
  // ShowMessage's default Error icon.
  ASSERT_EQ(fakes.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(fakes.messageBoxes.shown[0].text, u"skin failed");
  EXPECT_EQ(fakes.messageBoxes.shown[0].icon, MessageIcon::Error);
  EXPECT_FALSE(window.SkinBuilt());
  EXPECT_FALSE(window.controlsFound);
}

TEST_F(SkinnedWindowTest,
       ABuiltSkinSizesTheWindowLosesTheCaptionAndRoutesNotificationsToTheWindow) {
  TestWindow window(u"window.xml", fakes.AsEffects());
  // The window is created at 250 x 200, but CreateSkin resizes it to the skin's size, 400 x 300.
  ASSERT_NE(window.Create(nullptr, L"built", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 20, 20, 250, 200),
            nullptr);
  EXPECT_TRUE(window.SkinBuilt());
  RECT rc;
  ::GetWindowRect(window, &rc);
  EXPECT_EQ(rc.right - rc.left, 400) << "the skin's size";
  EXPECT_EQ(rc.bottom - rc.top, 300);
  EXPECT_TRUE(window.controlsFound);
  EXPECT_TRUE(fakes.messageBoxes.shown.empty());
  LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  // WS_OVERLAPPEDWINDOW includes WS_CAPTION, so a zero here shows that CreateSkin removed it.
  EXPECT_EQ(style & WS_CAPTION, 0);
  EXPECT_NE(style & WS_CLIPCHILDREN, 0);

  WindowDriver driver(window, window.PaintManager());
  // The click travels as real mouse messages, so a single "click" from the button shows that the
  // paint manager's notifications reach the window.
  ASSERT_TRUE(driver.Click(u"closebtn"));
  ASSERT_EQ(window.notified.size(), 1u);
  EXPECT_EQ(window.notified[0].type, u"click");
  EXPECT_EQ(window.notified[0].sender, driver.Find(u"closebtn"));
}

TEST_F(SkinnedWindowTest, NonClientMessagesFollowTheSharedRules) {
  TestWindow window(u"window.xml", fakes.AsEffects());
  ASSERT_NE(window.Create(nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 40, 40, 400, 300), nullptr);
  // The tree is laid out so that the control positions read below are current.
  window.PaintManager().UpdateLayout();
  EXPECT_EQ(window.SendMessage(WM_NCCALCSIZE, FALSE, 0), 0);
  EXPECT_EQ(window.SendMessage(WM_NCACTIVATE, FALSE, 0), TRUE);
  EXPECT_EQ(window.SendMessage(WM_NCACTIVATE, TRUE, 0), FALSE);

  RECT rc;
  ::GetWindowRect(window, &rc);
  auto hit = [&](int x, int y) {
    // Offsets are taken from the window's top-left in screen coordinates, the form WM_NCHITTEST's
    // lParam carries.
    return window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + x, rc.top + y));
  };
  // (1,1) and (398,298) sit in opposite corners of a 400 x 300 window, inside the skin's size box.
  EXPECT_EQ(hit(1, 1), HTTOPLEFT);
  EXPECT_EQ(hit(398, 298), HTBOTTOMRIGHT);
  // The caption strip: the plain "grip" control drags, the title text and
  // the close button (in the right inset) keep their clicks.
  const UiRect grip = window.FindControl(u"grip")->GetPos();
  // y = 12 lies in the caption strip; the grip is a plain control, so the point drags, while the
  // title at the same height keeps its clicks.
  EXPECT_EQ(hit((grip.left + grip.right) / 2, 12), HTCAPTION);
  const UiRect title = window.FindControl(u"title")->GetPos();
  EXPECT_EQ(hit((title.left + title.right) / 2, 12), HTCLIENT);
  EXPECT_EQ(hit(200, 150), HTCLIENT);
}

TEST_F(SkinnedWindowTest, ResizingGivesTheRoundedRegionOneLargerThanTheWindow) {
  TestWindow window(u"window.xml", fakes.AsEffects());
  ASSERT_NE(window.Create(nullptr, L"region", WS_POPUP | WS_VISIBLE, 0, 40, 40, 400, 300), nullptr);
  ::SetWindowPos(window, nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
  // A resize to 500 x 350 delivers WM_SIZE, and the region is one pixel larger each way.
  EXPECT_EQ(window.lastRegion, (UiSize{501, 351}));
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies the window's region into `region`; ERROR means the window had none.
  EXPECT_NE(::GetWindowRgn(window, region), ERROR);
  ::DeleteObject(region);
  int before = window.regions;
  ::ShowWindow(window, SW_MINIMIZE);
  // This is sent explicitly so ApplyRegion runs while IsIconic is true; the region count must not
  // move.
  window.SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(window.regions, before) << "a minimised window keeps its region";
}

TEST_F(SkinnedWindowTest, TheDriverTypesReadsAndSeesVisibility) {
  TestWindow window(u"window.xml", fakes.AsEffects());
  ASSERT_NE(window.Create(nullptr, L"kit", WS_POPUP | WS_VISIBLE, 0, 40, 40, 400, 300), nullptr);
  WindowDriver driver(window, window.PaintManager());
  EXPECT_TRUE(driver.Type(u"user", u"viewer1"));
  EXPECT_EQ(driver.TextOf(u"user"), u"viewer1");
  EXPECT_EQ(driver.TextOf(u"nobody"), u"");
  EXPECT_FALSE(driver.Click(u"nobody"));

  // Hiding the container "left" hides "user" inside it, though "user" itself stays visible.
  driver.Find(u"left")->SetVisible(false);
  EXPECT_FALSE(driver.IsShown(u"user")) << "hidden through its container";
  EXPECT_FALSE(driver.Click(u"user"));
  EXPECT_TRUE(driver.IsShown(u"closebtn"));

  auto* list = driver.FindAs<CListUI>(u"list");
  auto* row = new CListLabelElementUI();
  row->SetText(u"channel");
  list->Add(row);
  // The list is cleared so that only notifications from the double click are searched; other types
  // may arrive alongside.
  window.notified.clear();
  ASSERT_TRUE(driver.DoubleClick(row));
  bool doubleClicked = false;
  for (const auto& seen : window.notified)
    doubleClicked |= seen.type == u"itemdoubleclick" && seen.sender == row;
  EXPECT_TRUE(doubleClicked);

  window.Close(7);
  // The window is gone only once RunUntilIdle has dispatched the queued messages that follow
  // Close.
  EXPECT_TRUE(WindowDriver::RunUntilIdle());
  EXPECT_FALSE(::IsWindow(window));
}

}  // namespace
}  // namespace kavrel
