// The client program's entry point.
#include <windows.h>

#include "client/app/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return kavrel::RunClient(instance, kavrel::SystemEffects());
}
