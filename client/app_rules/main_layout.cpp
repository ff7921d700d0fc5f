#include "client/app_rules/main_layout.h"

namespace kavrel {

UiRect MainLayout::Of(TextView name) const {
  for (const PlacedControl& c : controls)
    if (c.name == name) return c.rect;
  return UiRect{};
}

MainLayout ComputeMainLayout(const LayoutConstants& k, int W, int H) {
  const int top = k.CaptionHeight;  // 25: below the caption strip
  const int V =
      W - k.PanelWidth - k.BorderWidth - k.SplitterWidth;  // left edge of the splitter strip
  const int F = V + 6;                                     // left edge of the side panel
  const int X2 = W - k.BorderWidth;
  const int Y2 = H - k.BorderWidth - k.AdViewHeight;        // top of the side web view
  const int L = F + k.ChannelListWidth + 2 * k.ListMargin;  // right edge of the channel column
  const int G = L + 1;                                      // left edge of the guide
  const int M = (H - k.BorderWidth) / 2;                    // middle of the splitter strip
  const int bottom = H - k.BorderWidth;

  MainLayout layout;
  layout.player = UiRect{k.BorderWidth, top, V, bottom};
  auto place = [&](const char16_t* name, UiRect r) { layout.controls.push_back({name, r}); };
  // The caption strip spans the window (one pixel less than the region) in
  // every mode, so its window buttons sit at the right edge.
  place(u"captionbar", {0, 0, W - 1, top});
  place(u"frameWnd", {0, top, W, H});
  place(u"listcontrol", {V, top, V + k.SplitterWidth, bottom});
  place(u"hidebtn", {V, M, V + 6, M + 9});
  place(u"showbtn", {V, M, V + 6, M + 9});
  place(u"infolayout", {F, top, X2, bottom});
  place(u"channellayout", {F, top + 60, X2, Y2});
  place(u"tvlayout", {F, top + 60, X2, Y2});
  place(u"listlayout", {F, top + 60, L, Y2});
  place(u"listloadgifbk", {F, top + 60, L, Y2});
  place(u"pgupbtn", {V + 51, top + 66, V + 66, top + 74});
  place(u"pgdnbtn", {V + 51, Y2 - 10, V + 66, Y2 - 2});
  place(u"channellist", {F + 6, top + 78, L - 6, Y2 - 14});
  place(u"tvsepline", {L, top + 61, L + 1, Y2});
  place(u"guidetab", {G, top + 61, X2, Y2});
  place(u"tvguidelayout", {G, top + 61, X2, Y2});
  place(u"noticeloadgifbk", {G, top + 61, X2, Y2});
  place(u"tvswitch", {G, top + 136, X2, Y2});
  place(u"firstdaylist", {G, top + 140, X2, Y2});
  place(u"seconddaylist", {G, top + 140, X2, Y2});
  place(u"thirddaylist", {G, top + 140, X2, Y2});
  place(u"playinglist", {G, top + 65, X2, Y2});
  place(u"playlist", {G, top + 65, X2, Y2});
  place(u"iewnd", {V + 8, Y2, X2, Y2 + k.AdViewHeight});
  return layout;
}

}  // namespace kavrel
