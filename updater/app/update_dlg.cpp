/*
 * Binds the updater dialog to its CUpdateDlg and carries out what UpdateRunFlow decides.
 * DialogProc finds the object through DWLP_USER. HandleMessage passes commands and worker notices
 * to the flow and hands the answered RunAction to Perform. After each flow change, Show compares
 * the flow's screen with shown_ and touches only the controls that differ. Threads run one at a
 * time per job: the version check starts at initialisation, the download on Update, and the
 * replacement once the download thread is joined. All of them share one Workers object through
 * shared_ptr.
 */
#include "updater/app/update_dlg.h"

#include <commctrl.h>

#include "common/platform/stream_socket.h"
#include "updater/app/resource.h"
#include "updater/run_messages.h"

namespace kavrel {
namespace {

// The bottom band (versions and buttons) keeps the dialog colour; the rest
// of the client area is the white panel.
constexpr int kBottomBandPixels = 45;
// How long closing waits for a stopped download to reach its next read.
constexpr int kStopWaitMs = 2000;
// Polling step while closing: at most 2000 / 10 = 200 checks of updateEnded.
constexpr int kStopPollMs = 10;

// Short form for handing a Text to the wide Win32 calls below.
const wchar_t* W(const Text& text) { return AsWide(text); }

// The controls that draw their text on the white panel.
bool OnWhitePanel(int id) {
  return id == IDC_PICTURE || id == IDC_FILE_COUNT || id == IDC_STATUS || id == IDC_SPEED ||
         id == IDC_SERVER_HEADING;
}

bool IsWorkerMessage(UINT message) {
  // Relies on the WM_UPD_* values forming one contiguous range from WM_UPD_LINKING to
  // WM_UPD_SERVERS_LISTED.
  return message >= WM_UPD_LINKING && message <= WM_UPD_SERVERS_LISTED;
}

// Joins a thread that has ended, or leaves one that has not to the end of
// the process (it holds its own share of what it uses).
void JoinIfEnded(std::thread& thread, bool ended) {
  // A thread never started, or already joined or detached, needs nothing.
  if (!thread.joinable()) return;
  if (ended)
    thread.join();
  else
    thread.detach();
}

// The program's icon at the system's size for one use (big or small).
IconHandle ProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  // Sizes come from the system metrics, so the big and the small icon each match their use.
  return IconHandle(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                    IMAGE_ICON, ::GetSystemMetrics(widthMetric),
                                                    ::GetSystemMetrics(heightMetric), 0)));
}

}  // namespace

CUpdateDlg::CUpdateDlg(CUpdateConfig& config, Text commandLine, Options options)
    : config_(config),
      commandLine_(std::move(commandLine)),
      options_(std::move(options)),
      flow_(options_.lookup, options_.clock ? *options_.clock : SystemClock()) {}

CUpdateDlg::~CUpdateDlg() {
  if (hwnd_) {
    // Closed by its owner without a closing path (tests): no more messages
    // may reach this object.
    ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    ::DestroyWindow(hwnd_);
  }
  // Runs after the window is gone and DWLP_USER is cleared, so the stopping thread's notices
  // cannot reach this object.
  StopUpdateThread();
  if (replaceThread_.joinable()) replaceThread_.join();  // a replacement is never cut short
  // The version check may still be waiting on its server; it keeps its own share of Workers.
  if (versionThread_.joinable()) versionThread_.detach();
}

INT_PTR CUpdateDlg::DoModal(HINSTANCE instance, HWND owner) {
  // Close reads this flag to choose EndDialog over DestroyWindow.
  modal_ = true;
  return ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_UPDATE_DIALOG), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

HWND CUpdateDlg::Create(HINSTANCE instance, HWND owner) {
  modal_ = false;
  HWND window = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_UPDATE_DIALOG), owner,
                                     DialogProc, reinterpret_cast<LPARAM>(this));
  // On failure the null window is returned and nothing is shown.
  if (window) ::ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

INT_PTR CALLBACK CUpdateDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_INITDIALOG is the first message that carries `this`, in lParam; storing it in DWLP_USER
  // lets every later message find the object.
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CUpdateDlg*>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->hwnd_ = window;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<CUpdateDlg*>(::GetWindowLongPtrW(window, DWLP_USER));
  // Messages sent before WM_INITDIALOG, or after the destructor cleared DWLP_USER, get default
  // handling.
  if (!self) return FALSE;
  // Clearing hwnd_ on the window's last message tells Show, Close and the destructor that no
  // window remains.
  if (message == WM_NCDESTROY) {
    self->hwnd_ = nullptr;
    return FALSE;
  }
  return self->HandleMessage(message, wParam, lParam);
}

INT_PTR CUpdateDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsWorkerMessage(message)) {
    // The two version-check results are read from Workers, not from the message parameters, and
    // only refresh the screen; no action follows.
    if (message == WM_UPD_SERVER_VERSION) {
      flow_.OnServerVersion(workers_->results.ServerVersion());
    } else if (message == WM_UPD_SERVERS_LISTED) {
      flow_.OnServersListed(workers_->results.TakeServers());
    } else {
      // The replacement thread is joined before the flow reacts to its end notice, so no later
      // step waits on it.
      if (message == WM_UPD_REPLACED && replaceThread_.joinable()) replaceThread_.join();
      // The file name travels beside the message, in target, and is taken only for a file start;
      // each start thus logs its own name.
      const Text fileName = message == WM_UPD_FILE_START ? workers_->target.TakeFileName() : Text();
      const RunAction action = flow_.OnNotice(message, wParam, lParam, ::GetTickCount(), fileName);
      // Show comes before Perform, so the controls reflect the notice before any message box or
      // close.
      Show();
      Perform(action);
      return TRUE;
    }
    Show();
    return TRUE;
  }
  switch (message) {
    case WM_PAINT: OnPaint(); return TRUE;
    // This is the icon shown while the minimised window is dragged.
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(bigIcon_.Get());
    case WM_CTLCOLORSTATIC:
      return OnControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND: OnCommand(wParam); return TRUE;
    case WM_CLOSE: RequestClose(); return TRUE;
    default: return FALSE;
  }
}

void CUpdateDlg::OnInitDialog() {
  // A failure here only warns; the window still opens and the flow still starts.
  if (!StartSocketLibrary()) {
    MessageBoxRequest warning;
    warning.text = u"NetWork Error";
    warning.caption = u"Error Msg";
    warning.owner = reinterpret_cast<NativeWindow>(hwnd_);
    options_.effects.messageBoxes->Show(warning);
  }
  // The instance is taken from the window, so Create and DoModal share this path.
  const HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  bigIcon_ = ProgramIcon(instance, SM_CXICON, SM_CYICON);
  smallIcon_ = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
  ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.Get()));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));
  // One brush, kept for the window's life, serves both the panel fill and the white statics'
  // background.
  whiteBrush_.Reset(::CreateSolidBrush(RGB(255, 255, 255)));

  // Called before the flow starts and before any worker exists.
  DeletePendingFiles(config_.SettingsPath());
  flow_.Start(config_.installedVersion);
  Show();

  // Workers needs the window handle, so it is made here rather than in the constructor.
  workers_ = std::make_shared<Workers>(hwnd_);
  // Each thread captures its own copy of workers_, which keeps Workers alive even when the window
  // is gone.
  versionThread_ = std::thread([workers = workers_, &config = config_, pause = options_.pause] {
    VersionCheckThread(config, workers->target, workers->results, pause);
  });
}

void CUpdateDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(hwnd_, &paint);
  RECT client;
  ::GetClientRect(hwnd_, &client);
  if (::IsIconic(hwnd_)) {
    // Centres the icon, with +1 rounding the half up: a 36-pixel client and a 32-pixel icon give x
    // = (36 - 32 + 1) / 2 = 2.
    const int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, bigIcon_.Get());
  } else {
    RECT panel = client;
    // For example, a 300-pixel-high client has white rows 0 to 254, and the dialog colour from row
    // 255 on.
    panel.bottom -= kBottomBandPixels;
    // A client 45 pixels high or less gets no white panel.
    if (panel.bottom > panel.top) ::FillRect(dc, &panel, whiteBrush_.Get());
  }
  ::EndPaint(hwnd_, &paint);
}

INT_PTR CUpdateDlg::OnControlColour(HDC dc, HWND control) {
  // Returning FALSE lets the dialog manager colour the other statics as usual.
  if (!OnWhitePanel(::GetDlgCtrlID(control))) return FALSE;
  ::SetBkColor(dc, RGB(255, 255, 255));
  // The returned brush paints the control's background, and SetBkColor paints behind its text,
  // both white.
  return reinterpret_cast<INT_PTR>(whiteBrush_.Get());
}

void CUpdateDlg::OnCommand(WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // IDOK also arrives from the Enter key, through the default button.
  if (id == IDOK) {
    OnUpdatePressed();
  } else if (id == IDCANCEL) {
    RequestClose();
  } else if (id == IDC_SERVER_COMBO && code == CBN_SELCHANGE) {
    // CB_GETCURSEL answers CB_ERR (-1) when nothing is selected; the flow receives that value as
    // is.
    const LRESULT index = ::SendDlgItemMessageW(hwnd_, IDC_SERVER_COMBO, CB_GETCURSEL, 0, 0);
    flow_.OnServerSelected(static_cast<int>(index));
    // Recording the selection as already shown keeps the next Show from setting back the user's
    // choice.
    shown_.selectedServer = flow_.Screen().selectedServer;
  }
}

void CUpdateDlg::OnUpdatePressed() {
  // The flow answers the chosen server, or nothing when Update is not allowed now.
  const std::optional<CUpdateServer> server = flow_.OnUpdatePressed();
  Show();
  // A second press while a download runs starts nothing.
  if (!server || updateThread_.joinable()) return;
  // The plan is built on the window thread and owned by Workers, so the replacement later uses the
  // same plan as the download.
  workers_->plan = std::make_unique<CUpdateFiles>(config_);
  updateThread_ = std::thread(
      [workers = workers_, server = *server, &config = config_, reader = options_.reader] {
        UpdateThread(server, config, *workers->plan, workers->target, &workers->stop, reader);
        // updateEnded is set only after UpdateThread returns; StopUpdateThread polls it to decide
        // between join and detach.
        workers->updateEnded = true;
      });
}

void CUpdateDlg::Perform(RunAction action) {
  switch (action) {
    case RunAction::None: return;
    case RunAction::StartReplacement:
      // The update thread posted its last notice; it is ending.
      if (updateThread_.joinable()) updateThread_.join();
      if (!workers_ || !workers_->plan) {
        // No plan to replace (a notice without an update): nothing was put in place.
        const RunAction next = flow_.OnNotice(WM_UPD_REPLACED, 0, 0, ::GetTickCount());
        Show();
        Perform(next);
        return;
      }
      // This thread is joined when WM_UPD_REPLACED arrives, or in the destructor.
      replaceThread_ =
          std::thread([workers = workers_] { ReplaceThread(*workers->plan, workers->target); });
      return;
    case RunAction::ShowFinalMessage: {
      const FinalMessage texts = flow_.FinalMessageTexts();
      MessageBoxRequest box;
      box.text = texts.text;
      box.caption = texts.caption;
      box.icon = MessageIcon::None;
      box.buttons = MessageButtons::Ok;
      box.owner = reinterpret_cast<NativeWindow>(hwnd_);
      const MessageAnswer answer = options_.effects.messageBoxes->Show(box);
      // Only OK counts as answered; the flow picks the next action, which Perform runs in turn.
      Perform(flow_.OnFinalMessageAnswered(answer == MessageAnswer::Ok));
      return;
    }
    case RunAction::Close: Close(); return;
  }
}

void CUpdateDlg::RequestClose() {
  const RunAction action = flow_.OnCloseRequested();
  if (hwnd_) Show();
  Perform(action);
}

void CUpdateDlg::StopUpdateThread() {
  if (!updateThread_.joinable()) return;
  workers_->stop = true;
  // The download stops at its next read; a server that sends nothing more is
  // not waited for.
  for (int waited = 0; !workers_->updateEnded && waited < kStopWaitMs; waited += kStopPollMs)
    ::Sleep(kStopPollMs);
  JoinIfEnded(updateThread_, workers_->updateEnded);
}

void CUpdateDlg::Close() {
  // The download is stopped before the window ends, so its last notices meet a live object.
  StopUpdateThread();
  // The version check may wait on a silent server; it is not stopped.
  if (versionThread_.joinable()) versionThread_.detach();
  // hwnd_ is already null when the window was destroyed first.
  if (hwnd_) {
    if (modal_)
      ::EndDialog(hwnd_, IDCANCEL);
    else
      ::DestroyWindow(hwnd_);
  }
  // This runs after the window ends, in either mode; when there is no request, nothing is opened.
  if (std::optional<ShellOpenRequest> restart = RestartRequest(commandLine_, config_.programFolder))
    options_.effects.shell->Open(*restart);
}

void CUpdateDlg::Show() {
  if (!hwnd_) return;
  const UpdateScreen& now = flow_.Screen();
  // The first call writes every control, since shown_ starts as a default screen that may equal
  // the real one.
  const bool all = !shownOnce_;
  shownOnce_ = true;

  // Texts that keep the template's own when empty.
  const auto setBuiltIn = [&](int id, const Text& text, const Text& before) {
    // Empty text leaves the template's own text; for example, a language file without button texts
    // keeps the built-in button captions.
    if (!text.empty() && (all || text != before)) ::SetDlgItemTextW(hwnd_, id, W(text));
  };
  if (!now.caption.empty() && (all || now.caption != shown_.caption))
    ::SetWindowTextW(hwnd_, W(now.caption));
  setBuiltIn(IDOK, now.updateButton, shown_.updateButton);
  setBuiltIn(IDCANCEL, now.cancelButton, shown_.cancelButton);
  setBuiltIn(IDC_SERVER_HEADING, now.serverHeading, shown_.serverHeading);
  setBuiltIn(IDC_LOCAL_VERSION, now.localVersion, shown_.localVersion);
  setBuiltIn(IDC_SERVER_VERSION, now.serverVersion, shown_.serverVersion);

  // Texts shown as they are, empty included.
  const auto set = [&](int id, const Text& text, const Text& before) {
    // Here empty text is written too, clearing what an earlier step showed.
    if (all || text != before) ::SetDlgItemTextW(hwnd_, id, W(text));
  };
  set(IDC_FILE_COUNT, now.fileCount, shown_.fileCount);
  set(IDC_STATUS, now.status, shown_.status);
  set(IDC_SPEED, now.speed, shown_.speed);

  const auto setBar = [&](int id, const BarState& bar, const BarState& before) {
    // Range and position are sent together whenever either one changes.
    if (!all && bar == before) return;
    ::SendDlgItemMessageW(hwnd_, id, PBM_SETRANGE32, bar.low, bar.high);
    ::SendDlgItemMessageW(hwnd_, id, PBM_SETPOS, bar.position, 0);
  };
  setBar(IDC_FILE_BAR, now.fileBar, shown_.fileBar);
  setBar(IDC_FILES_BAR, now.filesBar, shown_.filesBar);

  // The list is rebuilt whole when any entry differs.
  if (all || now.servers != shown_.servers) {
    ::SendDlgItemMessageW(hwnd_, IDC_SERVER_COMBO, CB_RESETCONTENT, 0, 0);
    for (const Text& name : now.servers)
      ::SendDlgItemMessageW(hwnd_, IDC_SERVER_COMBO, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(W(name)));
  }
  // The selection is set again after a rebuild, since CB_RESETCONTENT drops it.
  if (all || now.servers != shown_.servers || now.selectedServer != shown_.selectedServer)
    ::SendDlgItemMessageW(hwnd_, IDC_SERVER_COMBO, CB_SETCURSEL,
                          static_cast<WPARAM>(now.selectedServer), 0);

  const auto enable = [&](int id, bool on, bool before) {
    if (all || on != before) ::EnableWindow(::GetDlgItem(hwnd_, id), on ? TRUE : FALSE);
  };
  enable(IDC_SERVER_COMBO, now.serverListEnabled, shown_.serverListEnabled);
  enable(IDOK, now.updateEnabled, shown_.updateEnabled);
  enable(IDCANCEL, now.cancelEnabled, shown_.cancelEnabled);

  // New log lines go into the sorted list, whose last line is then selected.
  const std::vector<Text>& log = flow_.LogInOrderAdded();
  // logShown_ counts the lines already added, so only the flow's new lines are appended, in the
  // order they were added.
  if (logShown_ < log.size()) {
    for (; logShown_ < log.size(); ++logShown_)
      ::SendDlgItemMessageW(hwnd_, IDC_LOG_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(W(log[logShown_])));
    // The count is taken from the control, since sorting decides positions; it is at least 1 here,
    // so the index is never -1.
    const LRESULT count = ::SendDlgItemMessageW(hwnd_, IDC_LOG_LIST, LB_GETCOUNT, 0, 0);
    ::SendDlgItemMessageW(hwnd_, IDC_LOG_LIST, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
  }
  // What is now on screen is kept for the next comparison.
  shown_ = now;
}

}  // namespace kavrel
