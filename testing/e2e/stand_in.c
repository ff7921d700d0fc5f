/* A stand-in for a program that the end-to-end tests need present but that is
 * not ours to run: the outside "Advertise.exe" started when the client closes,
 * and the client that the updater starts again when it closes.
 *
 * Every start appends one line, "started <command line>", to the file named
 * after the program with ".starts" added (Advertise.exe.starts), so a test can
 * read how often and with what it was started. Built with STAND_IN_WINDOW, it
 * then shows a plain top-level window titled "Kavrel stand-in" until it is
 * closed: the trivial program against which start-up times are compared. */
#include <windows.h>

static void RecordStart(void) {
  wchar_t path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  lstrcatW(path, L".starts");
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  /* UTF-8, so the test reads it without knowing the ANSI code page. */
  char line[4096] = "started ";
  const int prefix = lstrlenA(line);
  int converted = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line + prefix,
                                      (int)sizeof line - prefix - 2, NULL, NULL);
  int size = converted > 0 ? prefix + converted - 1 : prefix;
  line[size++] = '\n';
  DWORD written = 0;
  WriteFile(file, line, (DWORD)size, &written, NULL);
  CloseHandle(file);
}

#ifdef STAND_IN_WINDOW
static LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  if (message == WM_PAINT) {
    /* Something to see: a screenshot of the window shows its title. */
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    DrawTextW(dc, L"Kavrel stand-in", -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

static int ShowWindowUntilClosed(HINSTANCE instance, int show) {
  WNDCLASSW windowClass = {0};
  windowClass.lpfnWndProc = StandInProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"KavrelStandIn";
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowExW(0, L"KavrelStandIn", L"Kavrel stand-in", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, NULL, NULL, instance, NULL);
  if (!window) return 1;
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return (int)message.wParam;
}
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  (void)previous;
  (void)commandLine;
  RecordStart();
#ifdef STAND_IN_WINDOW
  return ShowWindowUntilClosed(instance, show);
#else
  (void)instance;
  (void)show;
  return 0;
#endif
}
