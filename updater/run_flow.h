// The updater window's decisions, without a window: which state follows
// which notice, what every label, bar and log line shows, which controls are
// enabled, and what closing does. The dialog (updater/app/) feeds it the
// workers' messages and the viewer's commands, copies Screen() onto its
// controls and performs the RunAction it answers.
//
// States:
//   Checking    window shown, the version check runs
//   Stopped     the check ended without servers to offer (the log says why)
//   Ready       servers listed; the viewer may press Update
//   Downloading Update pressed: the description and the plan's files load
//   Stalled     a download or the description failed; only Cancel leads on
//   Replacing   every file downloaded; the replacement runs (Cancel disabled,
//               closing waits for its end: a half-done replacement is never
//               left behind)
//   Done        the files are in place; the final message box is up
//   Closed      the window is going; later notices are ignored
//
// Texts come from the language file through the lookup given at
// construction (TextTable by default), read afresh for each use. The
// caption, the button texts, the server heading and the version labels keep
// the dialog's built-in texts when their language text is empty; every
// other text is shown even when empty.
//
// One thread: the window's. Not copyable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/platform/clock.h"
#include "common/platform/shell_open.h"
#include "common/platform/single_instance.h"
#include "common/platform/text.h"
#include "updater/update_config.h"

namespace kavrel {

// The dialog's controls, by the ids of its template.
enum UpdateControlId : int {
  kLogList = 1000,
  kServerCombo = 1001,
  kFileBar = 1002,
  kFilesBar = 1003,
  kPicture = 1004,
  kFileCountLabel = 1005,
  kLocalVersionLabel = 1006,
  kServerVersionLabel = 1007,
  kStatusLabel = 1008,
  kSpeedLabel = 1009,
  kServerHeading = 1010,
};

// The language keys of the updater.
namespace update_keys {
inline constexpr char16_t kCaption[] = u"UPDATE_DLG_CAPTION";
inline constexpr char16_t kUpdateButton[] = u"UPDATE_DLG_BTN_UPDATE";
inline constexpr char16_t kCancelButton[] = u"UPDATE_DLG_BTN_CANCEL";
inline constexpr char16_t kSelectServer[] = u"UPDATE_SELECT_SERVER";
inline constexpr char16_t kLocalVersion[] = u"UPDATE_DLG_LOCALVER";
inline constexpr char16_t kServerVersion[] = u"UPDATE_DLG_SERVERSION";
inline constexpr char16_t kGettingVersion[] = u"UPDATE_DLG_GETVER";
inline constexpr char16_t kLinking[] = u"UPDATE_LOG_LINKING";
inline constexpr char16_t kConnecting[] = u"UPDATE_LOG_CONNECTING";
inline constexpr char16_t kServerCount[] = u"UPDATE_LOG_SERVER_COUNT";
inline constexpr char16_t kNoServer[] = u"UPDATE_LOG_SERVER_FAILED";
inline constexpr char16_t kFileAdd[] = u"UPDATE_FILE_ADD";
inline constexpr char16_t kProgress[] = u"UPDATE_PROGRESS_TEXT";
inline constexpr char16_t kSpeed[] = u"UPDATE_SPEED_TEXT";
inline constexpr char16_t kSucceeded[] = u"UPDATE_SUCCEEDED_TEXT";
inline constexpr char16_t kEnded[] = u"UPDATE_ENDED_TEXT";
inline constexpr char16_t kFailed[] = u"UPDATE_FAILED";
inline constexpr char16_t kNeedSpace[] = u"UPDATE_NEED_SPACE";
inline constexpr char16_t kNotUpdate[] = u"UPDATE_DLG_NOTUPDATE";
inline constexpr char16_t kVersionFailed[] = u"UPDATE_GETVERSION_FAILED";
inline constexpr char16_t kServerListFailed[] = u"UPDATE_GETSERVERLIST_FAILED";
inline constexpr char16_t kInfo[] = u"UPDATE_INFO";
inline constexpr char16_t kOk[] = u"UPDATE_OK";
}  // namespace update_keys

enum class RunState { Checking, Stopped, Ready, Downloading, Stalled, Replacing, Done, Closed };
const char* RunStateName(RunState state);

// A progress bar: its range and position.
struct BarState {
  int low = 0;
  int high = 100;
  int position = 0;
  bool operator==(const BarState& o) const {
    return low == o.low && high == o.high && position == o.position;
  }
};

// What the window shows. Empty caption, button, heading and version texts
// mean "keep the dialog's built-in text".
struct UpdateScreen {
  Text caption;
  Text updateButton;
  Text cancelButton;
  Text serverHeading;         // 1010
  Text localVersion;          // 1006
  Text serverVersion;         // 1007
  Text fileCount;             // 1005
  Text status;                // 1008
  Text speed;                 // 1009
  BarState fileBar;           // 1002: percent of the current file
  BarState filesBar;          // 1003: files done
  std::vector<Text> servers;  // 1001, in list order
  int selectedServer = -1;
  bool serverListEnabled = false;
  bool updateEnabled = false;
  bool cancelEnabled = true;
};

// What the window must do after a call, besides showing Screen().
enum class RunAction {
  None,
  StartReplacement,  // start ReplaceThread
  ShowFinalMessage,  // message box FinalMessage(); then OnFinalMessageAnswered
  Close,             // close the window and open the command line (CloseRequest)
};

// The final message box: text, caption, one OK button, no icon.
struct FinalMessage {
  Text text;
  Text caption;
};

class UpdateRunFlow {
 public:
  using Lookup = std::function<Text(TextView key)>;

  // `lookup` null: TextTable. `clock` (for the log lines' local time) must
  // outlive the flow.
  explicit UpdateRunFlow(Lookup lookup = nullptr, const Clock& clock = SystemClock());
  UpdateRunFlow(const UpdateRunFlow&) = delete;
  UpdateRunFlow& operator=(const UpdateRunFlow&) = delete;

  // Window initialisation: caption, buttons, heading, the installed version
  // and the "getting the version" text. State Checking.
  void Start(const Text& installedVersion);

  // A worker's message (WM_UPD_LINKING ... WM_UPD_SERVERLIST_FAILED; see
  // run_messages.h). `nowMs` is the tick count of the moment it is handled
  // (milliseconds, wrapping at 2^32), used by the speed. `fileName` is the
  // name carried with a WM_UPD_FILE_START (FileStartNames); without one the
  // process-wide current name is read. Progress texts name the file of the
  // last WM_UPD_FILE_START. Unknown messages and anything after closing are
  // ignored.
  RunAction OnNotice(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                     std::uint32_t nowMs, const Text& fileName = Text());

  // The version check read the server version.
  void OnServerVersion(const Text& version);
  // The version check listed the servers: the drop-down list is refilled and
  // its last entry selected; with at least one entry the list and Update are
  // enabled (Ready), with none the log says so (Stopped).
  void OnServersListed(std::vector<CUpdateServer> servers);
  // The viewer picked another server in the drop-down list.
  void OnServerSelected(int index);
  // Update pressed: disables the list and Update; answers the selected server
  // to start UpdateThread with (and logs it), or nothing.
  std::optional<CUpdateServer> OnUpdatePressed();

  // Cancel, Escape, the close box or a posted WM_CLOSE. Answers Close, or
  // None while the replacement runs: the window then closes when it ends.
  RunAction OnCloseRequested();
  FinalMessage FinalMessageTexts() const;
  // The final message box returned; `ok`: it answered OK.
  RunAction OnFinalMessageAnswered(bool ok);

  RunState State() const { return state_; }
  const UpdateScreen& Screen() const { return screen_; }
  // The log as its sorted list keeps it, and the line the list selects (the
  // last), -1 while empty. LogInOrderAdded() holds the same lines as they
  // came, so the window can hand each new one to its own sorted list.
  const std::vector<Text>& LogLines() const { return log_; }
  const std::vector<Text>& LogInOrderAdded() const { return logAdded_; }
  int SelectedLogLine() const { return log_.empty() ? -1 : static_cast<int>(log_.size()) - 1; }

  // The log line of `text` at the clock's local time: "%.2u:%.2u:%.2u %s".
  Text LogLine(const Text& text) const;

 private:
  Text Look(TextView key) const;
  void AddLog(const Text& text);
  // Shows `key`'s text in 1008 and logs it.
  void StatusAndLog(TextView key);
  void OnProgress(std::uintptr_t bytes, std::intptr_t contentLength, std::uint32_t nowMs);
  void Enter(RunState state);

  Lookup lookup_;
  const Clock& clock_;
  RunState state_ = RunState::Checking;
  UpdateScreen screen_;
  std::vector<CUpdateServer> servers_;
  std::vector<Text> log_;
  std::vector<Text> logAdded_;
  bool closeWhenReplaced_ = false;

  // The speed: the tick count of the last progress notice handled (set by
  // the first one) and the byte count of the last one.
  bool speedClockStarted_ = false;
  std::uint32_t speedClock_ = 0;
  std::uintptr_t lastBytes_ = 0;
  std::uintptr_t filesDone_ = 0;
  Text currentFile_;  // the file of the last WM_UPD_FILE_START
};

// The updater's single-instance marker.
inline constexpr char16_t kUpdaterMarker[] = u"kavrel_renewick";

// Start-up: claims `marker`, a named mutex. When it existed already and a top-level window
// with exactly `caption` is open, brings that window forward and answers
// true: this start ends. Otherwise false, even when the marker existed (the
// first instance may not have shown its window yet, or may be gone).
bool RaiseRunningUpdater(InstanceSeam& instances, const Text& caption,
                         const Text& marker = kUpdaterMarker);

// The updater's command line: the program to open when it closes, taken
// from `fullCommandLine` as the system gives it. The client starts the
// updater with "kavrel.exe" as the whole command line, and that is answered
// as it stands. A shell or a console puts the program's own name first
// (quoted, or up to the first blank): when that first word names the updater
// itself (`ownProgram`, its file path; compared by file name, any case, with
// or without ".exe"), only the words after it count. So an updater started
// without arguments answers an empty command line and, when closed, does not
// start itself again.
Text UpdaterCommandLine(TextView fullCommandLine, TextView ownProgram);

// What closing asks of the shell: open `commandLine` with the program folder
// as working folder, normally shown. Nothing when the command line is empty:
// an updater started without one must not start itself again.
std::optional<ShellOpenRequest> RestartRequest(const Text& commandLine, const Text& programFolder);

}  // namespace kavrel
