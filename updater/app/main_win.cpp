// renewick.exe: the updater program.
#include <windows.h>

#include "updater/app/update_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  kavrel::CUpdateApp app;
  return app.Run(instance, kavrel::FromWide(::GetCommandLineW()));
}
