// The main window's commands that reach outside the client: the home page,
// the renewal page, the feedback mail and the start of the updater. They
// read their addresses from the settings file, their texts from the text
// table, and act through the effect seams (shell, processes, message boxes,
// window search), so tests answer them. User-interface thread.
#pragma once

#include "common/platform/effects.h"
#include "common/platform/text.h"

namespace kavrel {

class SettingsFile;

// The updater program in the program folder, and the command line it gets:
// the program it starts again when it closes.
constexpr char16_t kUpdaterProgram[] = u"Renewick.exe";
constexpr char16_t kUpdaterCommandLine[] = u"kavrel.exe";

struct CommandContext {
  Effects effects;
  SettingsFile* settings;
  Text programFolder;  // with its final separator
  NativeWindow owner;  // owner of message boxes
};

// "HomePage" in the browser (falling back on the system's default browser);
// "WND_BUT_NOHOMEURL" when it is empty.
void OpenHomePage(const CommandContext& context);
// "PayForUrlAppStore" the same way; an empty value opens the browser alone.
void OpenRenewalPage(const CommandContext& context);
// A mail to "FeedbackMail" with the subject "WND_BUT_FEEDSUBJECT";
// "WND_BUT_NOFEEDURL" when the address is empty.
void OpenFeedbackMail(const CommandContext& context);

enum class UpdaterStart {
  BroughtForward,  // an updater window was open: it was brought forward
  Started,         // the updater program was started
  StartFailed,     // the program is there but could not be started
  Missing,         // no updater program in the program folder
};
// Looks for an open updater window by its caption ("UPDATE_DLG_CAPTION"),
// else starts the updater program. The caller closes the client on
// BroughtForward and Started, and tells the viewer on Missing.
UpdaterStart StartUpdater(const CommandContext& context);

}  // namespace kavrel
