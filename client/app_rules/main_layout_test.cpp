// The absolute layout at the start size, at a large size and in compact
// mode, against rectangles worked out by hand from the layout's rules. The
// caption strip spans the window in all three.
#include "client/app_rules/main_layout.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// One hand-worked row: a control's name and the rectangle the layout must give it.
struct Expected {
  const char16_t* name;
  UiRect rect;
};

// Of gives an empty rectangle for a name that was never placed, so a missing control fails here as
// a mismatch against that empty rectangle; the message prints the name and the rectangle actually
// found, edge by edge.
void ExpectPlaced(const MainLayout& layout, std::initializer_list<Expected> expected) {
  for (const Expected& e : expected) {
    UiRect r = layout.Of(e.name);
    EXPECT_EQ(r, e.rect) << TextToUtf8(e.name) << " at " << r.left << "," << r.top << "," << r.right
                         << "," << r.bottom;
  }
}

TEST(MainLayoutTest, TheStartSizePlacesPlayerSplitterPanelAndWebView) {
  // A 936 x 529 window: its region and layout are 937 x 530.
  MainLayout layout = ComputeMainLayout(LayoutConstants{}, 937, 530);
  // Worked from the region 937 x 530: V = 937 - 341 - 3 - 7 = 586, F = 592, X2 = 934, Y2 = 530 - 3
  // - 85 = 442, L = 592 + 100 + 12 = 704, G = 705 and M = (530 - 3) / 2 = 263.
  EXPECT_EQ(layout.player, (UiRect{3, 25, 586, 527}));
  ExpectPlaced(layout,
               {{u"captionbar", {0, 0, 936, 25}},          {u"frameWnd", {0, 25, 937, 530}},
                {u"listcontrol", {586, 25, 593, 527}},     {u"hidebtn", {586, 263, 592, 272}},
                {u"showbtn", {586, 263, 592, 272}},        {u"infolayout", {592, 25, 934, 527}},
                {u"channellayout", {592, 85, 934, 442}},   {u"tvlayout", {592, 85, 934, 442}},
                {u"listlayout", {592, 85, 704, 442}},      {u"listloadgifbk", {592, 85, 704, 442}},
                {u"pgupbtn", {637, 91, 652, 99}},          {u"pgdnbtn", {637, 432, 652, 440}},
                {u"channellist", {598, 103, 698, 428}},    {u"tvsepline", {704, 86, 705, 442}},
                {u"guidetab", {705, 86, 934, 442}},        {u"tvguidelayout", {705, 86, 934, 442}},
                {u"noticeloadgifbk", {705, 86, 934, 442}}, {u"tvswitch", {705, 161, 934, 442}},
                {u"firstdaylist", {705, 165, 934, 442}},   {u"seconddaylist", {705, 165, 934, 442}},
                {u"thirddaylist", {705, 165, 934, 442}},   {u"playinglist", {705, 90, 934, 442}},
                {u"playlist", {705, 90, 934, 442}},        {u"iewnd", {594, 442, 934, 527}}});
  // Twenty-four entries, so an extra or repeated place call fails here even when every rectangle
  // above matches.
  EXPECT_EQ(layout.controls.size(), 24u);
  EXPECT_TRUE(layout.Of(u"nosuchcontrol").IsEmpty());
}

TEST(MainLayoutTest, ALargerWindowKeepsThePanelWidthAndGrowsThePlayer) {
  // At 1281 x 801 the panel keeps 341 pixels: V = 1281 - 341 - 3 - 7 = 930, Y2 = 801 - 3 - 85 =
  // 713 and M = 798 / 2 = 399, so only the player and the panel's heights grow.
  MainLayout layout = ComputeMainLayout(LayoutConstants{}, 1281, 801);
  EXPECT_EQ(layout.player, (UiRect{3, 25, 930, 798}));
  ExpectPlaced(layout, {{u"captionbar", {0, 0, 1280, 25}},
                        {u"listcontrol", {930, 25, 937, 798}},
                        {u"hidebtn", {930, 399, 936, 408}},
                        {u"infolayout", {936, 25, 1278, 798}},
                        {u"channellist", {942, 103, 1042, 699}},
                        {u"pgdnbtn", {981, 703, 996, 711}},
                        {u"guidetab", {1049, 86, 1278, 713}},
                        {u"iewnd", {938, 713, 1278, 798}}});
}

TEST(MainLayoutTest, CompactModeGivesThePlayerEverythingLeftOfTheSplitter) {
  LayoutConstants compact;
  compact.PanelWidth = 0;
  // With PanelWidth 0 the splitter still starts at 596 - 0 - 3 - 7 = 586, and X2 = 593 sits inside
  // the splitter strip, so the web view's left edge V + 8 = 594 lies right of its right edge 593.
  MainLayout layout = ComputeMainLayout(compact, 596, 530);
  EXPECT_EQ(layout.player, (UiRect{3, 25, 586, 527}));
  ExpectPlaced(layout, {{u"captionbar", {0, 0, 595, 25}},
                        {u"listcontrol", {586, 25, 593, 527}},
                        {u"showbtn", {586, 263, 592, 272}},
                        {u"iewnd", {594, 442, 593, 527}}});
}

}  // namespace
}  // namespace kavrel
