// CUpdateApp: renewick.exe from start to end.
//
// Start-up initialises the common controls and the socket library (a
// failure shows the resource text IDS_SOCKET_FAILED and ends), loads the
// process-wide CUpdateConfig from the program folder, takes the window
// caption from the language file (the built-in caption when it has none),
// and claims the single-instance mutex "kavrel_renewick": when another updater has its
// window open, that window is brought forward and this start ends. Then the
// updater window runs modally; the program ends when it closes.
//
// UI thread only.
#pragma once

#include <windows.h>

#include "common/platform/effects.h"
#include "common/platform/text.h"

namespace kavrel {

// The caption of the updater window: the language file's, or the built-in
// one of the dialog template.
Text UpdaterCaption();

class CUpdateApp {
 public:
  explicit CUpdateApp(Effects effects = SystemEffects()) : effects_(effects) {}

  // Runs the program; `fullCommandLine` as the system gives it and
  // `ownProgram`, this program's file path (see UpdaterCommandLine). Answers
  // the process exit code.
  int Run(HINSTANCE instance, const Text& fullCommandLine, const Text& ownProgram);

 private:
  Effects effects_;
};

}  // namespace kavrel
