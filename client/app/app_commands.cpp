/*
 * Carries out the main window's outward commands from a CommandContext. Addresses come from the
 * settings file, texts come from the text table, and every action goes through the context's
 * effect seams. The home page and the feedback mail stop with an error box when their setting is
 * empty; the renewal page opens whatever value it reads.
 */
#include "client/app/app_commands.h"

#include "client/app/web_pages.h"
#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "common/platform/files.h"
#include "common/text/text_table.h"

namespace kavrel {
namespace {

Text Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

void ShowErrorText(const CommandContext& context, const char16_t* key) {
  ShowError(*context.effects.messageBoxes, Lookup(key), context.owner);
}

}  // namespace

void OpenHomePage(const CommandContext& context) {
  Text address = context.settings->ReadValue(kHomePageKey, ValueCoding::Plain);
  if (address.empty()) {
    ShowErrorText(context, u"WND_BUT_NOHOMEURL");
    return;
  }
  OpenWebPage(*context.effects.shell, address, context.owner);
}

void OpenRenewalPage(const CommandContext& context) {
  OpenWebPage(*context.effects.shell,
              context.settings->ReadValue(kRenewPageKey, ValueCoding::Plain), context.owner);
}

void OpenFeedbackMail(const CommandContext& context) {
  Text address = context.settings->ReadValue(kFeedbackMailKey, ValueCoding::Plain);
  if (address.empty()) {
    ShowErrorText(context, u"WND_BUT_NOFEEDURL");
    return;
  }
  ShellOpenRequest mail;
  // The mail target is the address behind a mailto scheme, with the looked-up subject text as its
  // query.
  mail.target = u"mailto:" + address + u"?subject=" + Lookup(u"WND_BUT_FEEDSUBJECT");
  mail.owner = context.owner;
  context.effects.shell->Open(mail);
}

UpdaterStart StartUpdater(const CommandContext& context) {
  // Without a caption text (no language file) every untitled window would
  // match: only a known caption identifies the updater.
  Text caption = Lookup(u"UPDATE_DLG_CAPTION");
  NativeWindow updater =
      caption.empty() ? kNoWindow : context.effects.instances->FindWindowWithCaption(caption);
  if (updater != kNoWindow) {
    context.effects.instances->BringForward(updater);
    return UpdaterStart::BroughtForward;
  }
  Text program = context.programFolder + kUpdaterProgram;
  // The program is looked for before starting, so a missing updater is reported as Missing rather
  // than as a failed start.
  if (!FileExists(program)) return UpdaterStart::Missing;
  return context.effects.processes->Start({program, kUpdaterCommandLine, Text()})
             ? UpdaterStart::Started
             : UpdaterStart::StartFailed;
}

}  // namespace kavrel
