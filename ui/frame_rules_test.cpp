// The shared non-client rules: sizing edges and corners from the size box,
// the caption strip that drags except over clickable controls, and the
// rounded region.
#include "ui/frame_rules.h"

#include <gtest/gtest.h>

#include "ui/controls.h"

namespace kavrel {
namespace {

// A 936 x 529 window with 3-pixel size boxes and a caption strip 25 high
// that ends 100 pixels before the right edge.
const FrameGeometry kWindow{UiRect{0, 0, 936, 529}, UiRect{3, 3, 3, 3}, UiRect{0, 0, 100, 25},
                            false};

TEST(FrameRulesTest, EdgesAndCornersSizeTheWindow) {
  CControlUI plain;
  struct Case {
    UiPoint p;
    FrameHit hit;
  };
  for (Case c : {Case{{1, 1}, FrameHit::TopLeft}, Case{{934, 1}, FrameHit::TopRight},
                 Case{{400, 1}, FrameHit::Top}, Case{{1, 527}, FrameHit::BottomLeft},
                 Case{{934, 527}, FrameHit::BottomRight}, Case{{400, 527}, FrameHit::Bottom},
                 Case{{1, 300}, FrameHit::Left}, Case{{934, 300}, FrameHit::Right},
                 // just inside the insets: no longer an edge
                 Case{{3, 300}, FrameHit::Client}, Case{{933, 300}, FrameHit::Client},
                 Case{{400, 526}, FrameHit::Client}}) {
    EXPECT_EQ(HitTestFrame(FrameRules{}, kWindow, c.p, &plain), c.hit) << c.p.x << "," << c.p.y;
  }
}

TEST(FrameRulesTest, AMaximisedOrFixedWindowHasNoSizingEdges) {
  FrameGeometry maximised = kWindow;
  maximised.maximised = true;
  FrameRules fixed;
  fixed.sizable = false;
  EXPECT_EQ(HitTestFrame(FrameRules{}, maximised, {1, 300}, nullptr), FrameHit::Client);
  EXPECT_EQ(HitTestFrame(fixed, kWindow, {934, 527}, nullptr), FrameHit::Client);
  CControlUI plain;
  EXPECT_EQ(HitTestFrame(FrameRules{}, maximised, {1, 1}, &plain), FrameHit::Caption);
}

TEST(FrameRulesTest, TheCaptionDragsExceptOverClickableControls) {
  CControlUI plain;
  CContainerUI container;
  CButtonUI button;
  COptionUI option;
  CTextUI text;
  CLabelUI label;
  struct Case {
    const CControlUI* under;
    UiPoint p;
    FrameHit hit;
  };
  for (Case c :
       {Case{&plain, {400, 10}, FrameHit::Caption}, Case{&container, {400, 10}, FrameHit::Caption},
        Case{&label, {400, 10}, FrameHit::Caption}, Case{&button, {400, 10}, FrameHit::Client},
        Case{&option, {400, 10}, FrameHit::Client}, Case{&text, {400, 10}, FrameHit::Client},
        Case{nullptr, {400, 10}, FrameHit::Client},
        // outside the caption rectangle: below it, and in the right inset
        Case{&plain, {400, 25}, FrameHit::Client}, Case{&plain, {836, 10}, FrameHit::Client},
        Case{&plain, {835, 10}, FrameHit::Caption}}) {
    EXPECT_EQ(HitTestFrame(FrameRules{}, kWindow, c.p, c.under), c.hit)
        << (c.under ? TextToUtf8(Text(c.under->GetClass())) : "none") << " at " << c.p.x << ","
        << c.p.y;
  }
  FrameRules onlyButtons;
  onlyButtons.clickableInCaption = {u"ButtonUI"};
  EXPECT_EQ(HitTestFrame(onlyButtons, kWindow, {400, 10}, &text), FrameHit::Caption);
  EXPECT_EQ(HitTestFrame(onlyButtons, kWindow, {400, 10}, &button), FrameHit::Client);
}

TEST(FrameRulesTest, TheRoundRegionCoversTheWindowPlusOnePixel) {
  UiRect region;
  ASSERT_TRUE(RoundRegionFor(false, UiSize{4, 4}, UiSize{936, 529}, region));
  EXPECT_EQ(region, (UiRect{0, 0, 937, 530}));
  EXPECT_TRUE(RoundRegionFor(false, UiSize{0, 3}, UiSize{10, 10}, region));
  EXPECT_FALSE(RoundRegionFor(false, UiSize{0, 0}, UiSize{936, 529}, region));
  EXPECT_FALSE(RoundRegionFor(true, UiSize{4, 4}, UiSize{936, 529}, region));
}

}  // namespace
}  // namespace kavrel
