#include "client/app/startup.h"

#include <ole2.h>
#include <commctrl.h>

#include "client/app/main_window.h"
#include "client/foundation/settings_file.h"
#include "client/service/login_session.h"
#include "client/service/service_catalog.h"
#include "common/platform/program_folder.h"
#include "common/platform/win32/com_apartment.h"
#include "common/text/text_table.h"
#include "updater/file_replacement.h"

namespace kavrel {
namespace {

Text Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

void ShowStartError(const Effects& effects, const char16_t* key) {
  ShowError(*effects.messageBoxes, Lookup(key), kNoWindow, Lookup(u"WND_CAPTION_TEXT"));
}

}  // namespace

bool SettleInterruptedUpdate(const Text& programFolder) {
  Text folder = programFolder;
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  // A recovery that fails leaves the journal for the updater's next start;
  // the client starts on what is there, as it would without a journal.
  return RecoverReplacement(folder) != RecoveryResult::kBusy;
}

bool ClaimFirstInstance(const Effects& effects) {
  switch (effects.instances->Claim(kInstanceMarker)) {
    case InstanceClaim::First: return true;
    case InstanceClaim::Failed: ShowStartError(effects, u"APP_MUTEX_FAILED"); return false;
    case InstanceClaim::AlreadyRunning: break;
  }
  NativeWindow running = effects.instances->FindWindowWithProperty(kInstanceMarker);
  if (running != kNoWindow)
    effects.instances->BringForward(running);
  else
    ShowStartError(effects, u"APP_SINGLE_INSTANCE");
  return false;
}

int RunClient(HINSTANCE instance, const Effects& effects) {
  CPaintManagerUI::SetInstance(instance);
  const Text programFolder = ProgramFolder();
  if (!SettleInterruptedUpdate(programFolder)) return 0;
  CControlManagerUI::SetResourcePath(programFolder + u"skin\\Default\\");
  CSkinnedWindow::SetMessageCaption(Lookup(u"WND_CAPTION_TEXT"));
  if (!ClaimFirstInstance(effects)) return 0;

  INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
  ::InitCommonControlsEx(&controls);
  // The hosted player and web views need OLE on this thread.
  const ComApartment ole(ComApartment::Kind::Ole);
  if (!ole.Entered()) return 0;

  // The window object lives for the process: other parts post to it until
  // the end.
  auto* window =
      new ZORVPlayerWnd(MainWindowServices{&ServiceCatalog::Instance(), &LoginSession::Instance(),
                                           &SettingsFile::Instance(), effects, programFolder});
  HWND created = window->Create(nullptr, kMainWindowName, WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE);
  if (created) {
    window->CenterWindow();
    window->ShowWindow(true, true);
    // Ends with WM_QUIT, which the main window posts when it is destroyed.
    CPaintManagerUI::MessageLoop();
  }
  window->ReleaseOwnedParts();
  return 0;
}

}  // namespace kavrel
