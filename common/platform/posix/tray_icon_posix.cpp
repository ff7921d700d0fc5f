/*
 * On POSIX there is no tray icon: every notification is refused with false, and the seam is never
 * destroyed.
 */
#include "common/platform/tray_icon.h"

namespace kavrel {
namespace {

class NoTrayIcon final : public TrayIconSeam {
 public:
  bool Notify(TrayCommand, const TrayIconFields&) override { return false; }
};

}  // namespace

TrayIconSeam& SystemTrayIcon() {
  static auto* tray = new NoTrayIcon();
  return *tray;
}

}  // namespace kavrel
