/* Prints the visible top-level windows of the desktop, topmost first, one a
 * line: "<class>\t<title>" in UTF-8. Under Wine without a window manager the
 * X stacking does not always follow the Windows order (a window above one
 * that has no X window of its own, such as a tray balloon, is not
 * restacked), so the tests read the order the programs themselves see. */
#include <windows.h>
#include <stdio.h>

static void PrintUtf8(const wchar_t* text) {
  char bytes[1024];
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, (int)sizeof bytes, NULL, NULL);
  if (size > 0) fputs(bytes, stdout);
}

int wmain(void) {
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window;
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (!IsWindowVisible(window)) continue;
    wchar_t className[256] = L"", title[256] = L"";
    GetClassNameW(window, className, 256);
    GetWindowTextW(window, title, 256);
    PrintUtf8(className);
    fputs("\t", stdout);
    PrintUtf8(title);
    fputs("\n", stdout);
  }
  return 0;
}
