// The installation's main window skin as a control tree without a window,
// for tests of what works on the main window's controls. For tests only.
#pragma once

#include "ui/manager.h"

namespace kavrel {

// The client's width and height at its normal size.
constexpr UiSize kMainSkinTestSize{936, 600};

// Points the toolkit at install/skin/Default/, builds "MainUI.xml" into
// `pm` and lays it out at kMainSkinTestSize. False when the skin does not
// build.
bool LoadMainSkin(CControlManagerUI& pm);

}  // namespace kavrel
