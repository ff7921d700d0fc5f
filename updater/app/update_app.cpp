/*
 * Runs start-up in a fixed order: common controls, then sockets, then configuration, then the
 * single-instance check, and last the modal window. The only non-zero exit is 1, when sockets
 * cannot start. A found updater, or a closed window, ends with 0. LoadResourceText and
 * UpdaterCaption supply the texts for the failure box and for the window search.
 */
#include "updater/app/update_app.h"

#include <commctrl.h>

#include "common/platform/program_folder.h"
#include "common/platform/stream_socket.h"
#include "common/text/text_table.h"
#include "updater/app/resource.h"
#include "updater/app/update_dlg.h"
#include "updater/run_flow.h"

namespace kavrel {
namespace {

// A string resource of the program, empty when missing.
Text LoadResourceText(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  // With a length of 0 LoadString answers a pointer into the resource itself.
  const int length = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  // A missing resource gives a length of 0, and then empty text, so the failure box shows no text
  // rather than failing.
  if (length <= 0 || !text) return Text();
  // String resources are stored counted and need not end in a null, so the copy takes exactly
  // `length` characters.
  return Text(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
}

}  // namespace

Text UpdaterCaption() {
  Text caption = TextTable::Instance().Lookup(update_keys::kCaption);
  if (caption.empty()) caption = u"" RENEWICK_BUILTIN_CAPTION;
  return caption;
}

int CUpdateApp::Run(HINSTANCE instance, const Text& fullCommandLine, const Text& ownProgram) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  if (!StartSocketLibrary()) {
    MessageBoxRequest failure;
    failure.text = LoadResourceText(instance, IDS_SOCKET_FAILED);
    // The built-in caption is used because the configuration is not loaded yet at this point.
    failure.caption = u"" RENEWICK_BUILTIN_CAPTION;
    effects_.messageBoxes->Show(failure);
    return 1;
  }

  CUpdateConfig& config = UpdateConfig();
  config.Load(ProgramFolder());

  // The check runs before this start's window exists, so the window found can only belong to
  // another updater.
  if (RaiseRunningUpdater(*effects_.instances, UpdaterCaption())) return 0;

  CUpdateDlg::Options options;
  options.effects = effects_;
  CUpdateDlg window(config, UpdaterCommandLine(fullCommandLine, ownProgram), options);
  // DoModal returns only once the window has closed; its result is not used.
  window.DoModal(instance);
  return 0;
}

}  // namespace kavrel
