#include "ui/layouts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "ui/builder.h"
#include "ui/manager.h"
#include "ui/testing/control_fixture.h"

namespace kavrel {
namespace {

TEST_F(UiFixture, VerticalAndHorizontalLayoutShareWhatFixedSizesLeave) {
  Load(
      u"<VerticalLayout name='root' inset='10,10,10,10' childpadding='5'>"
      u"  <Control name='top' height='30'/>"
      u"  <HorizontalLayout name='row'>"
      u"    <Control name='left' width='100' padding='2,0,3,0'/>"
      u"    <Control name='fill'/>"
      u"    <Control name='capped' maxwidth='50'/>"
      u"    <Control name='hidden' visible='false' width='1000'/>"
      u"  </HorizontalLayout>"
      u"  <Control name='bottom' height='40' width='60'/>"
      u"  <Control name='floater' float='true' pos='5,6,25,16'/>"
      u"</VerticalLayout>");
  EXPECT_EQ(Find(u"top")->GetPos(), (UiRect{10, 10, 390, 40}));
  // 280 high inside the inset: 30 + 40 fixed, two paddings of 5 -> 200 left.
  EXPECT_EQ(Find(u"row")->GetPos(), (UiRect{10, 45, 390, 245}));
  EXPECT_EQ(Find(u"bottom")->GetPos(), (UiRect{10, 250, 70, 290}));
  EXPECT_EQ(Find(u"left")->GetPos(), (UiRect{12, 45, 112, 245}));
  // 380 - 105 = 275 shared by two; the capped one keeps 50.
  EXPECT_EQ(Find(u"fill")->GetPos(), (UiRect{115, 45, 252, 245}));
  EXPECT_EQ(Find(u"capped")->GetPos().Width(), 50);
  EXPECT_EQ(Find(u"floater")->GetPos(), (UiRect{5, 6, 25, 16}));
}

// Both stacks are one routine over an axis: a skin and its mirror image
// (widths for heights, left for top) must give mirrored rectangles, with
// fixed sizes, limits, padding and child padding all in play.
TEST(StackLayouts, AHorizontalStackIsTheMirrorOfAVerticalOne) {
  struct Child {
    const char16_t* vertical;    // attributes in the vertical stack
    const char16_t* horizontal;  // the same, mirrored
  };
  const Child children[] = {
      {u"height='30' padding='1,2,3,4'", u"width='30' padding='2,1,4,3'"},
      {u"width='50' minheight='100'", u"height='50' minwidth='100'"},
      {u"maxheight='40' maxwidth='120'", u"maxwidth='40' maxheight='120'"},
      {u"", u""},
      {u"height='500' maxheight='20' minwidth='300'", u"width='500' maxwidth='20' minheight='300'"},
  };
  auto layOut = [&](const char16_t* tag, bool mirrored, CControlManagerUI& manager) {
    Text skin = u"<Window><" + Text(tag) + (mirrored ? u" inset='6,5,8,7'" : u" inset='5,6,7,8'") +
                u" childpadding='4'>";
    for (size_t i = 0; i < std::size(children); ++i) {
      skin += u"<Control name='c" + Text(1, char16_t(u'0' + i)) + u"' " +
              (mirrored ? children[i].horizontal : children[i].vertical) + u"/>";
    }
    skin += u"</" + Text(tag) + u"></Window>";
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root = builder.CreateFromText(skin, &manager);
    ASSERT_NE(root, nullptr);
    manager.SetClientSize(mirrored ? UiSize{300, 400} : UiSize{400, 300});
    ASSERT_TRUE(manager.AttachDialog(std::move(root)));
  };
  CControlManagerUI vertical, horizontal;
  layOut(u"VerticalLayout", false, vertical);
  layOut(u"HorizontalLayout", true, horizontal);
  for (size_t i = 0; i < std::size(children); ++i) {
    const Text name = u"c" + Text(1, char16_t(u'0' + i));
    const UiRect v = vertical.FindControl(name)->GetPos();
    const UiRect h = horizontal.FindControl(name)->GetPos();
    EXPECT_EQ(v.Width(), h.Height()) << i;
    EXPECT_EQ(v.Height(), h.Width()) << i;
    EXPECT_EQ(v.top, h.left) << i;
    EXPECT_EQ(v.left, h.top) << i;
  }
  // And the vertical stack itself: 286 high inside the inset; 30 and the
  // capped 20 fixed, 6 of padding and 16 between children leave 214 for
  // three shares of 71, 71 and 72: the first raised to its minimum, the
  // second capped.
  EXPECT_EQ(vertical.FindControl(u"c0")->GetPos(), (UiRect{6, 8, 390, 38}));
  EXPECT_EQ(vertical.FindControl(u"c1")->GetPos(), (UiRect{5, 46, 55, 146}));
  EXPECT_EQ(vertical.FindControl(u"c2")->GetPos(), (UiRect{5, 150, 125, 190}));
  EXPECT_EQ(vertical.FindControl(u"c3")->GetPos(), (UiRect{5, 194, 393, 266}));
  EXPECT_EQ(vertical.FindControl(u"c4")->GetPos(), (UiRect{5, 270, 393, 290}));
}

TEST_F(UiFixture, TabLayoutShowsOnePage) {
  Load(
      u"<TabLayout name='tabs' selectedid='1'><Control name='p0'/><Control name='p1'/><Control "
      u"name='p2'/></TabLayout>");
  auto* tabs = Find<CTabLayoutUI>(u"tabs");
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_TRUE(Find(u"p1")->IsVisible());
  EXPECT_FALSE(Find(u"p0")->IsVisible());
  EXPECT_TRUE(tabs->SelectItem(2));
  EXPECT_FALSE(Find(u"p1")->IsVisible());
  EXPECT_TRUE(Find(u"p2")->IsVisible());
  EXPECT_FALSE(tabs->SelectItem(3));
  EXPECT_EQ(tabs->GetCurSel(), 2);
  manager.UpdateLayout();
  EXPECT_EQ(Find(u"p2")->GetPos(), (UiRect{0, 0, 400, 300}));
}

}  // namespace
}  // namespace kavrel
