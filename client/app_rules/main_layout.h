// The main window's absolute layout: where the client puts the caption strip,
// the player, the splitter strip with its buttons, the side panel with the channel column and
// the guide, and the side web view, for a window of a given size. The skin's
// own positions of these controls are overridden on every resize.
#pragma once

#include <vector>

#include "common/platform/text.h"
#include "ui/geometry.h"

namespace kavrel {

// The layout constants of the main window, in pixels.
struct LayoutConstants {
  int CaptionHeight = 25;
  int BorderWidth = 3;
  int SplitterWidth = 7;
  int ListMargin = 6;
  int PanelWidth = 341;  // the side panel's current width: 0 in compact mode
  int FullPanelWidth = 341;
  int AdViewHeight = 85;
  int ChannelListWidth = 100;
  int NormalMinWidth = 936;
  int MinHeight = 529;
  int ChannelItemWidth = 100;
  int ItemHeight = 29;
  int GuideItemWidth = 220;
};

struct PlacedControl {
  Text name;
  UiRect rect;
};

struct MainLayout {
  UiRect player;                        // the player control's window
  std::vector<PlacedControl> controls;  // named controls of "MainUI.xml", in placing order
  // The rectangle placed for `name`; an empty rectangle when none is.
  UiRect Of(TextView name) const;
};

// The layout for the region size `width` x `height` (the window size plus
// one pixel each way, see frame_rules.h).
MainLayout ComputeMainLayout(const LayoutConstants& k, int width, int height);

}  // namespace kavrel
