// The effects a window may cause outside itself, gathered so that a window
// takes them in one piece: the system's by default, fakes in tests
// (common/platform/testing/fake_effects.h). The seams are not owned.
#pragma once

#include "common/platform/message_box.h"
#include "common/platform/process_start.h"
#include "common/platform/shell_open.h"
#include "common/platform/single_instance.h"
#include "common/platform/tray_icon.h"

namespace kavrel {

struct Effects {
  ProcessStarter* processes;
  Shell* shell;
  MessageBoxes* messageBoxes;
  InstanceSeam* instances;
  TrayIconSeam* tray;
};

// Every seam's system implementation.
inline Effects SystemEffects() {
  return Effects{&SystemProcessStarter(), &SystemShell(), &SystemMessageBoxes(),
                 &SystemInstanceSeam(), &SystemTrayIcon()};
}

}  // namespace kavrel
