// The updater window as a real dialog under Wine: its template, its texts,
// its closing paths, the single-instance rule, and whole runs against a
// loopback update server. Effects go through the fakes of the platform.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/platform/testing/fake_effects.h"
#include "common/platform/testing/readable_text.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/platform/win32/unique_handle.h"
#include "common/text/text_table.h"
#include "updater/app/resource.h"
#include "updater/app/update_app.h"
#include "updater/app/update_dlg.h"
#include "updater/path_folders.h"
#include "updater/run_messages.h"
#include "updater/testing/routed_http_server.h"

namespace kavrel {
namespace {

const char kTestLanguage[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<LANGUAGE>"
    "<UPDATE_DLG_CAPTION>Updater under test</UPDATE_DLG_CAPTION>"
    "<UPDATE_DLG_BTN_UPDATE>Go</UPDATE_DLG_BTN_UPDATE><UPDATE_DLG_BTN_CANCEL>Stop</"
    "UPDATE_DLG_BTN_CANCEL>"
    "<UPDATE_SELECT_SERVER>Servers:</UPDATE_SELECT_SERVER><UPDATE_DLG_LOCALVER>Local "
    "%s</UPDATE_DLG_LOCALVER>"
    "<UPDATE_DLG_SERVERSION>Server "
    "%s</UPDATE_DLG_SERVERSION><UPDATE_DLG_GETVER>asking</UPDATE_DLG_GETVER>"
    "<UPDATE_LOG_LINKING>linking</UPDATE_LOG_LINKING><UPDATE_LOG_SERVER_COUNT>%d "
    "servers</UPDATE_LOG_SERVER_COUNT>"
    "<UPDATE_FILE_ADD>add %s</UPDATE_FILE_ADD><UPDATE_PROGRESS_TEXT>%s %d%%</UPDATE_PROGRESS_TEXT>"
    "<UPDATE_SPEED_TEXT>%d KB/s</UPDATE_SPEED_TEXT><UPDATE_SUCCEEDED_TEXT>%d ok %d "
    "missing</UPDATE_SUCCEEDED_TEXT>"
    "<UPDATE_ENDED_TEXT>ended</UPDATE_ENDED_TEXT><UPDATE_FAILED>failed</UPDATE_FAILED>"
    "<UPDATE_INFO>Info</UPDATE_INFO><UPDATE_OK>Updated</UPDATE_OK></LANGUAGE>\n";

// An installation in a temp folder of its own, the language file the text
// table reads, and one updater window on this thread with fake effects.
class UpdateDlgTest : public ::testing::Test {
 protected:
  // First: it outlives everything that may hold its files.
  ScopedTempFolder folder_{"kavrel_dlg"};

  void SetUp() override {
    root_ = folder_.Path();
    CreatePathFolders(root_ + u"update\\");
    UseLanguage(kTestLanguage);
    Install("", "");
  }
  void TearDown() override {
    dlg_.reset();
    TextTable::Instance().UseFile(Text());
  }

  void UseLanguage(const std::string& xml) {
    const Text path = root_ + u"language.xml";
    ASSERT_TRUE(WriteFileBytes(path, xml));
    TextTable::Instance().UseFile(path);
  }
  void Install(const std::string& updateInfo, const std::string& serverList) {
    const Text ini = root_ + u"update.ini";
    SetProfileText(ini, kVersionSection, kUpdateInfoKey, Utf8ToText(updateInfo));
    SetProfileText(ini, kVersionSection, kServerListKey, Utf8ToText(serverList));
    SetProfileText(ini, kVersionSection, kSoftwareVersionKey, u"1.5.0.1");
    config_.Load(root_);
  }

  HWND Open(const Text& commandLine = u"kavrel.exe") {
    CUpdateDlg::Options options;
    options.effects = effects_.AsEffects();
    options.pause = [](unsigned) {};
    dlg_ = std::make_unique<CUpdateDlg>(config_, commandLine, options);
    HWND window = dlg_->Create(::GetModuleHandleW(nullptr));
    Pump();
    return window;
  }

  // Runs this thread's messages through the dialog manager until `done`.
  bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        HWND dialog = dlg_ ? dlg_->window() : nullptr;
        if (dialog && ::IsDialogMessageW(dialog, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      if (done()) return true;
      if (::GetTickCount() - start > timeoutMs) return false;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  void Pump() {
    const DWORD until = ::GetTickCount() + 100;
    PumpUntil([&] { return ::GetTickCount() > until; });
  }
  RunState State() const { return dlg_->flow().State(); }

  // Presses a button as its click ends: the button's notice to the dialog.
  // No focus and no input are involved, so another program's window on top
  // (the end-to-end tests share the display) changes nothing. A disabled
  // button takes no click.
  static void Press(HWND window, int id) {
    HWND button = ::GetDlgItem(window, id);
    if (::IsWindowEnabled(button))
      ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
  }

  Text ItemText(HWND window, int id) const {
    wchar_t buffer[512] = {};
    ::GetDlgItemTextW(window, id, buffer, 512);
    return FromWide(buffer);
  }
  Text WindowText(HWND window) const {
    wchar_t buffer[512] = {};
    ::GetWindowTextW(window, buffer, 512);
    return FromWide(buffer);
  }
  std::vector<Text> ListLines(HWND window, int id, UINT countMessage, UINT textMessage) const {
    std::vector<Text> lines;
    const LRESULT count = ::SendDlgItemMessageW(window, id, countMessage, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t buffer[512] = {};
      ::SendDlgItemMessageW(window, id, textMessage, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(buffer));
      lines.push_back(FromWide(buffer));
    }
    return lines;
  }
  std::string Read(const Text& path) const {
    std::string bytes;
    return ReadFileBytes(path, bytes) ? bytes : "<missing>";
  }
  // Expects exactly one shell request: "open" of kavrel.exe in the program folder.
  void ExpectClientStarted() const {
    ASSERT_EQ(effects_.shell.opened.size(), 1u);
    const ShellOpenRequest& r = effects_.shell.opened[0];
    EXPECT_EQ(U8(r.verb), "open");
    EXPECT_EQ(U8(r.target), "kavrel.exe");
    EXPECT_EQ(U8(r.parameters), "");
    EXPECT_EQ(U8(r.workingFolder), U8(config_.programFolder));
    EXPECT_EQ(r.show, ShowState::Normal);
  }

  Text root_;
  CUpdateConfig config_;
  FakeEffects effects_;
  std::unique_ptr<CUpdateDlg> dlg_;
};

// The controls of the template: class, id, position in dialog units and
// style, and what they show at start from the test language file.
TEST_F(UpdateDlgTest, TemplateControlsAndTheirTexts) {
  HWND window = Open();
  ASSERT_TRUE(window);
  struct Control {
    int id;
    const wchar_t* className;
    RECT units;  // x, y, width, height
    LONG style;  // bits that must be set
    bool enabled;
  } controls[] = {
      {IDC_SERVER_HEADING, L"Static", {104, 10, 116, 12}, 0, true},
      {IDC_SERVER_COMBO, L"ComboBox", {104, 25, 198, 0}, CBS_DROPDOWNLIST, false},
      {IDC_LOG_LIST, L"ListBox", {104, 43, 198, 74}, LBS_SORT, true},
      {IDC_FILE_COUNT, L"Static", {103, 120, 133, 10}, 0, true},
      {IDC_STATUS, L"Static", {103, 129, 133, 14}, 0, true},
      {IDC_SPEED, L"Static", {248, 129, 51, 10}, 0, true},
      {IDC_FILE_BAR, L"msctls_progress32", {104, 144, 199, 11}, 0, true},
      {IDC_FILES_BAR, L"msctls_progress32", {104, 158, 199, 11}, 0, true},
      {IDC_LOCAL_VERSION, L"Static", {12, 182, 66, 13}, SS_LEFTNOWORDWRAP, true},
      {IDC_SERVER_VERSION, L"Static", {80, 182, 83, 13}, SS_LEFTNOWORDWRAP, true},
      {IDOK, L"Button", {193, 182, 50, 14}, BS_DEFPUSHBUTTON, false},
      {IDCANCEL, L"Button", {248, 182, 50, 14}, 0, true},
  };
  // The log list's frame: WS_BORDER, drawn by the dialog manager as a sunken edge.
  HWND log = ::GetDlgItem(window, IDC_LOG_LIST);
  EXPECT_TRUE((::GetWindowLongW(log, GWL_STYLE) & WS_BORDER) ||
              (::GetWindowLongW(log, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
  for (const Control& c : controls) {
    SCOPED_TRACE(c.id);
    HWND control = ::GetDlgItem(window, c.id);
    ASSERT_TRUE(control);
    wchar_t className[64] = {};
    ::GetClassNameW(control, className, 64);
    EXPECT_EQ(_wcsicmp(className, c.className), 0);
    EXPECT_EQ(::GetWindowLongW(control, GWL_STYLE) & c.style, c.style);
    EXPECT_EQ(::IsWindowEnabled(control) != FALSE, c.enabled);
    // The dialog manager maps the position and the size each on its own.
    RECT position = {c.units.left, c.units.top, 0, 0};
    RECT size = {0, 0, c.units.right, c.units.bottom};
    ::MapDialogRect(window, &position);
    ::MapDialogRect(window, &size);
    RECT actual;
    ::GetWindowRect(control, &actual);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, position.left);
    EXPECT_EQ(actual.top, position.top);
    EXPECT_EQ(actual.right - actual.left, size.right);
    if (c.units.bottom) {  // a combo sizes itself
      EXPECT_EQ(actual.bottom - actual.top, size.bottom);
    }
  }
  // Styles the table above cannot say: the server list keeps its entries in
  // list order, and the file count is transparent. (The log's scroll bar
  // style is the list box's own to drop while its lines fit.)
  EXPECT_FALSE(::GetWindowLongW(::GetDlgItem(window, IDC_SERVER_COMBO), GWL_STYLE) & CBS_SORT);
  EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(window, IDC_FILE_COUNT), GWL_EXSTYLE) &
              WS_EX_TRANSPARENT);
  // The picture keeps its own size, 164 x 290 pixels.
  RECT picture;
  ::GetWindowRect(::GetDlgItem(window, IDC_PICTURE), &picture);
  EXPECT_EQ(picture.right - picture.left, 164);
  EXPECT_EQ(picture.bottom - picture.top, 290);
  EXPECT_EQ(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
  EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & (WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION),
            WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION);
  EXPECT_TRUE(::SendMessageW(window, WM_GETICON, ICON_BIG, 0));

  EXPECT_EQ(U8(WindowText(window)), "Updater under test");
  EXPECT_EQ(U8(ItemText(window, IDOK)), "Go");
  EXPECT_EQ(U8(ItemText(window, IDCANCEL)), "Stop");
  EXPECT_EQ(U8(ItemText(window, IDC_SERVER_HEADING)), "Servers:");
  EXPECT_EQ(U8(ItemText(window, IDC_LOCAL_VERSION)), "Local 1.5.0.1");
  EXPECT_EQ(U8(ItemText(window, IDC_SERVER_VERSION)), "Server asking");
}

// The client area is white down to 45 pixels above its bottom edge; the
// band below keeps the dialog colour. Read from the window's own drawing,
// which another window on top does not change.
TEST_F(UpdateDlgTest, UpperPanelIsWhite) {
  HWND window = Open();
  ASSERT_TRUE(window);
  RECT frame;
  ::GetWindowRect(window, &frame);
  HWND cover = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"",
                                 WS_POPUP | WS_VISIBLE | SS_BLACKRECT, frame.left, frame.top,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                 nullptr, nullptr, nullptr);
  ::RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  RECT client;
  ::GetClientRect(window, &client);
  HDC dc = ::GetDC(window);
  const int x = client.right - 3;  // right of every control
  EXPECT_EQ(::GetPixel(dc, x, 2), RGB(255, 255, 255));
  EXPECT_EQ(::GetPixel(dc, x, client.bottom - 46), RGB(255, 255, 255));
  EXPECT_EQ(::GetPixel(dc, x, client.bottom - 44), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(::GetPixel(dc, 2, client.bottom - 2), ::GetSysColor(COLOR_BTNFACE));
  ::ReleaseDC(window, dc);
  ::DestroyWindow(cover);
}

// Without the texts the template's own caption and button texts stay.
TEST_F(UpdateDlgTest, MissingTextsKeepTheBuiltInOnes) {
  UseLanguage("<?xml version=\"1.0\"?><LANGUAGE><OTHER>x</OTHER></LANGUAGE>");
  HWND window = Open();
  ASSERT_TRUE(window);
  EXPECT_EQ(U8(WindowText(window)), "zorv_renewick");
  EXPECT_EQ(U8(UpdaterCaption()), "zorv_renewick");
  EXPECT_EQ(U8(ItemText(window, IDOK)), "\xE5\x8D\x87\xE7\xBA\xA7");
  EXPECT_EQ(U8(ItemText(window, IDCANCEL)), "\xE5\x8F\x96\xE6\xB6\x88");
  EXPECT_EQ(U8(ItemText(window, IDC_LOCAL_VERSION)), "");
  EXPECT_EQ(U8(ItemText(window, IDC_SERVER_VERSION)), "");
}

// Every way of closing the window opens the command line in the program folder.
TEST_F(UpdateDlgTest, EveryClosingPathStartsTheClient) {
  struct Path {
    const char* name;
    std::function<void(HWND)> close;
  } paths[] = {
      {"Cancel", [](HWND w) { Press(w, IDCANCEL); }},
      // The dialog manager turns Escape into Cancel for the control it is
      // posted to, whichever window has the focus.
      {"Escape",
       [](HWND w) { ::PostMessageW(::GetDlgItem(w, IDC_LOG_LIST), WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"close box", [](HWND w) { ::PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"posted WM_CLOSE", [](HWND w) { ::PostMessageW(w, WM_CLOSE, 0, 0); }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    effects_.shell.opened.clear();
    HWND window = Open();
    ASSERT_TRUE(window);
    path.close(window);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(window); }, 5000));
    ExpectClientStarted();
  }
  // An updater started without a command line starts nothing.
  effects_.shell.opened.clear();
  HWND window = Open(Text());
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(window); }, 5000));
  EXPECT_TRUE(effects_.shell.opened.empty());
}

// With the real marker and window search: a second start finds the open
// window by its caption and ends; with the marker held and no window it runs.
TEST_F(UpdateDlgTest, SecondStartRaisesTheOpenWindow) {
  // A caption and marker of this process alone: other tests run beside it.
  const std::string pid = std::to_string(::GetCurrentProcessId());
  const Text marker = u"kavrel_renewick_test_" + Utf8ToText(pid);
  UseLanguage("<LANGUAGE><UPDATE_DLG_CAPTION>Updater " + pid + "</UPDATE_DLG_CAPTION></LANGUAGE>");
  HWND window = Open();
  ASSERT_TRUE(window);
  const Text caption = UpdaterCaption();
  EXPECT_FALSE(RaiseRunningUpdater(SystemInstanceSeam(), caption, marker));  // the first start
  // The marker is a mutex: it opens as one.
  EXPECT_TRUE(KernelHandle(::OpenMutexW(SYNCHRONIZE, FALSE, AsWide(marker))));
  EXPECT_TRUE(RaiseRunningUpdater(SystemInstanceSeam(), caption, marker));
  EXPECT_TRUE(::IsWindow(window));

  ::PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); }, 5000));
  EXPECT_FALSE(RaiseRunningUpdater(SystemInstanceSeam(), caption, marker));
}

#if defined(RENEWICK_PROGRAM) && defined(CLIENT_STAND_IN)
// A build path as this process names it: the drive Wine maps to "/".
Text BuildPath(const char* unixPath) {
  Text path = u"Z:" + Utf8ToText(unixPath);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

// Starts renewick.exe from `folder` with `commandLine` as CreateProcess's
// whole command line, closes its window (found by `caption`) with a posted
// WM_CLOSE and waits for the process to end.
void RunAndClose(const Text& folder, const Text& commandLine, const Text& caption) {
  Text line = commandLine;  // CreateProcess may write into it
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(AsWide(folder + u"Renewick.exe"),
                               line.empty() ? nullptr : AsWide(line), nullptr, nullptr, FALSE, 0,
                               nullptr, AsWide(folder), &startup, &process));
  const ProcessHandles started(process);
  HWND window = nullptr;
  for (int waited = 0; !window && waited < 20000; waited += 50) {
    ::Sleep(50);
    window = ::FindWindowW(nullptr, AsWide(caption));
  }
  EXPECT_TRUE(window) << U8(commandLine);
  if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(::WaitForSingleObject(started.process.Get(), 20000), WAIT_OBJECT_0);
}

// The program as the client starts it ("kavrel.exe" as the whole command
// line) opens kavrel.exe when it closes; started without arguments it opens
// nothing, and never itself again.
TEST_F(UpdateDlgTest, ProgramRestartsTheClientItWasStartedWith) {
  ASSERT_TRUE(
      ::CopyFileW(AsWide(BuildPath(RENEWICK_PROGRAM)), AsWide(root_ + u"Renewick.exe"), FALSE));
  ASSERT_TRUE(
      ::CopyFileW(AsWide(BuildPath(CLIENT_STAND_IN)), AsWide(root_ + u"kavrel.exe"), FALSE));
  CreatePathFolders(root_ + u"languages\\");
  const std::string caption = "Updater program " + std::to_string(::GetCurrentProcessId());
  ASSERT_TRUE(WriteFileBytes(
      root_ + u"languages\\language.xml",
      "<LANGUAGE><UPDATE_DLG_CAPTION>" + caption + "</UPDATE_DLG_CAPTION></LANGUAGE>"));
  const Text starts = root_ + u"kavrel.exe.starts";

  // The shell starts the stand-in by its full path in the program folder.
  const std::string started = "started \"" + U8(root_) + "kavrel.exe\"\n";
  RunAndClose(root_, u"kavrel.exe", Utf8ToText(caption));
  // The stand-in may have made the file and not yet written its line.
  for (int waited = 0; waited < 10000; waited += 50) {
    const std::string line = Read(starts);
    if (!line.empty() && line.back() == '\n') break;
    ::Sleep(50);
  }
  EXPECT_EQ(Read(starts), started);

  RunAndClose(root_, u"\"" + root_ + u"Renewick.exe\"", Utf8ToText(caption));
  ::Sleep(1500);
  EXPECT_EQ(Read(starts), started);
  EXPECT_FALSE(::FindWindowW(nullptr, AsWide(Utf8ToText(caption))));
}
#endif

// A loopback update server with one description of two files.
class UpdateDlgServerTest : public UpdateDlgTest {
 protected:
  void Serve(RoutedHttpServer::Pieces firstFile) {
    server_.Route("/version.xml", "<v>1.6.0.0</v>");
    server_.Route("/list.xml",
                  "<List><Service><Name>one</Name><UpdateXmlUrl>" + server_.Url("/none.xml") +
                      "</UpdateXmlUrl></Service><Service><Name>two</Name><UpdateXmlUrl>" +
                      server_.Url("/none.xml") +
                      "</UpdateXmlUrl></Service><Service><Name>three</Name><UpdateXmlUrl>" +
                      server_.Url("/desc.xml") + "</UpdateXmlUrl></Service></List>");
    server_.Route("/desc.xml",
                  "<Update><File><FileName>a.dll</FileName><ProductVersion>1.6.0.0</ProductVersion>"
                  "<URL>" +
                      server_.Url("/files/a.dll") +
                      "</URL></File>"
                      "<File><FileName>b.txt</FileName><ProductVersion>1.6.0.0</ProductVersion>"
                      "<URL>" +
                      server_.Url("/files/b.txt") + "</URL></File></Update>");
    server_.Route("/files/a.dll", std::move(firstFile));
    server_.Route("/files/b.txt", "new b", "Content-Length: 5\r\n");
    Install(server_.Url("/version.xml"), server_.Url("/list.xml"));
    WriteFileBytes(root_ + u"a.dll", "old a");
  }

  RoutedHttpServer server_;
};

// The whole run in the window: three servers with the third selected,
// Update, the files in place, the final message box, the client started.
TEST_F(UpdateDlgServerTest, UpdateRunsToTheFinalMessage) {
  ASSERT_TRUE(server_.ok());
  Serve(TestHttpResponse::RawOk("new a", "Content-Length: 5\r\n").raw);
  std::map<int, Text> atFinalBox;
  int filesBarAtFinalBox = -1;
  HWND window = Open();
  effects_.messageBoxes.onShow = [&](const MessageBoxRequest&) {
    for (int id : {IDC_FILE_COUNT, IDC_STATUS}) atFinalBox[id] = ItemText(window, id);
    filesBarAtFinalBox =
        static_cast<int>(::SendDlgItemMessageW(window, IDC_FILES_BAR, PBM_GETPOS, 0, 0));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDOK)));
  };

  ASSERT_TRUE(PumpUntil([&] { return State() == RunState::Ready; })) << RunStateName(State());
  EXPECT_EQ(ListLines(window, IDC_SERVER_COMBO, CB_GETCOUNT, CB_GETLBTEXT).size(), 3u);
  EXPECT_EQ(::SendDlgItemMessageW(window, IDC_SERVER_COMBO, CB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDOK)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDC_SERVER_COMBO)));
  EXPECT_EQ(U8(ItemText(window, IDC_SERVER_VERSION)), "Server 1.6.0.0");
  const std::vector<Text> log = ListLines(window, IDC_LOG_LIST, LB_GETCOUNT, LB_GETTEXT);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(::SendDlgItemMessageW(window, IDC_LOG_LIST, LB_GETCURSEL, 0, 0), 1);
  for (const Text& line : log) EXPECT_EQ(line[2], u':') << U8(line);

  std::vector<Text> finalLog;
  effects_.messageBoxes.onShow = [&, first =
                                         effects_.messageBoxes.onShow](const MessageBoxRequest& r) {
    first(r);
    finalLog = ListLines(window, IDC_LOG_LIST, LB_GETCOUNT, LB_GETTEXT);
  };
  Press(window, IDOK);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(window); })) << RunStateName(State());
  // Each file is logged once, by its own name, however fast they came.
  int added[2] = {0, 0};
  for (const Text& line : finalLog) {
    added[0] += U8(line).find(" add a.dll") != std::string::npos;
    added[1] += U8(line).find(" add b.txt") != std::string::npos;
  }
  EXPECT_EQ(added[0], 1);
  EXPECT_EQ(added[1], 1);
  ASSERT_EQ(effects_.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(U8(effects_.messageBoxes.shown[0].text), "Updated");
  EXPECT_EQ(U8(effects_.messageBoxes.shown[0].caption), "Info");
  EXPECT_EQ(effects_.messageBoxes.shown[0].icon, MessageIcon::None);
  EXPECT_EQ(U8(atFinalBox[IDC_STATUS]), "2 ok 0 missing");
  EXPECT_EQ(U8(atFinalBox[IDC_FILE_COUNT]), "ended");
  EXPECT_EQ(filesBarAtFinalBox, 2);
  ExpectClientStarted();
  EXPECT_EQ(Read(root_ + u"a.dll"), "new a");
  EXPECT_EQ(Read(root_ + u"b.txt"), "new b");
  EXPECT_FALSE(FileExists(root_ + u"a.dll_bak"));
  EXPECT_EQ(U8(GetProfileText(root_ + u"update.ini", kVersionSection, kSoftwareVersionKey, u"")),
            "1.6.0.0");
}

// Cancel while a file downloads slowly: the window closes at once, the
// partial file stays in the update folder, the installation is untouched.
TEST_F(UpdateDlgServerTest, CancelDuringADownloadLeavesThePartialFile) {
  ASSERT_TRUE(server_.ok());
  RoutedHttpServer::Pieces slow = {{"HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n", 0}};
  for (int i = 0; i < 20; ++i) slow.push_back({std::string(1000, 'n'), 250});
  Serve(slow);
  HWND window = Open();
  ASSERT_TRUE(PumpUntil([&] { return State() == RunState::Ready; })) << RunStateName(State());
  Press(window, IDOK);
  ASSERT_TRUE(PumpUntil([&] { return U8(ItemText(window, IDC_STATUS)).rfind("a.dll ", 0) == 0; }))
      << U8(ItemText(window, IDC_STATUS));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDOK)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDCANCEL)));

  Press(window, IDCANCEL);
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(window); }, 5000));
  ExpectClientStarted();
  // The download stopped: the server goes on sending for seconds, the
  // partial file no longer grows.
  const std::string partial = Read(config_.updateFolder + u"a.dll");
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), 20000u);
  ::Sleep(1000);
  EXPECT_EQ(Read(config_.updateFolder + u"a.dll").size(), partial.size());
  EXPECT_EQ(Read(root_ + u"a.dll"), "old a");
  EXPECT_EQ(U8(GetProfileText(root_ + u"update.ini", kVersionSection, kSoftwareVersionKey, u"")),
            "1.5.0.1");
}

}  // namespace
}  // namespace kavrel
