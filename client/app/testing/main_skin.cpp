/*
 * Loads the installation's main skin into a control manager with no window: it sets the resource
 * path, builds MainUI.xml, attaches the tree and lays it out at the test size.
 */
#include "client/app/testing/main_skin.h"

#include "ui/builder.h"

namespace kavrel {

bool LoadMainSkin(CControlManagerUI& pm) {
  CControlManagerUI::SetResourcePath(AsciiToText(KAVREL_SOURCE_DIR "/install/skin/Default/"));
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root = builder.Create(u"MainUI.xml", &pm);
  if (!root) return false;
  pm.AttachDialog(std::move(root));
  pm.SetClientSize(kMainSkinTestSize);
  pm.UpdateLayout(true);
  return true;
}

}  // namespace kavrel
