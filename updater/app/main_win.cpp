// renewick.exe: the updater program.
#include <windows.h>

#include "updater/app/update_app.h"

// Passes the raw command line and this program's own path to Run, whose answer becomes the process
// exit code.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  wchar_t own[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, own, MAX_PATH);
  kavrel::CUpdateApp app;
  return app.Run(instance, kavrel::FromWide(::GetCommandLineW()), kavrel::FromWide(own));
}
