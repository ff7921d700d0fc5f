/*
 * Drives the updater window through one run as a state machine, with helpers for a second instance
 * and for restarting. Start fills the fixed texts and enters Checking. The server list, the window
 * notices and the button presses then move the run through Ready, Downloading or Stalled,
 * Replacing, Done and Closed. Each handler first checks the current state and ignores input that
 * belongs to another stage. It writes only into the screen_ fields and the two log lists, and
 * returns a RunAction that the caller must carry out, such as starting the replacement, showing
 * the final message or closing. Every text is fetched by key through lookup_.
 */
#include "updater/run_flow.h"

#include <algorithm>

#include "common/platform/ascii.h"
#include "common/text/format.h"
#include "common/text/text_table.h"
#include "updater/run_messages.h"
#include "updater/update_download.h"

namespace kavrel {
namespace {

// A progress bar's range is a 16-bit number.
constexpr std::uintptr_t kMaxBarRange = 0xFFFF;
constexpr std::uint32_t kMsPerSecond = 1000;
constexpr std::uintptr_t kBytesPerKb = 1024;

// Clamps a count to the bar's range, so 70000 becomes 65535.
int BarValue(std::uintptr_t value) { return static_cast<int>(std::min(value, kMaxBarRange)); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Strips only spaces and tabs from both ends, and returns a view into the same text without
// copying.
TextView Trimmed(TextView text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The file name of a path, without a trailing ".exe", in ASCII lower case.
Text ProgramName(TextView path) {
  // Takes the text after the last separator of either kind, so "C:\Games\Kavrel.EXE" gives
  // "kavrel".
  const size_t slash = path.find_last_of(u"\\/");
  if (slash != TextView::npos) path.remove_prefix(slash + 1);
  Text name = LowerAscii(path);
  const Text exe = u".exe";
  // The length test keeps a name that is only ".exe" as it is.
  if (name.size() > exe.size() && name.compare(name.size() - exe.size(), exe.size(), exe) == 0)
    name.resize(name.size() - exe.size());
  return name;
}

}  // namespace

const char* RunStateName(RunState state) {
  switch (state) {
    case RunState::Checking: return "Checking";
    case RunState::Stopped: return "Stopped";
    case RunState::Ready: return "Ready";
    case RunState::Downloading: return "Downloading";
    case RunState::Stalled: return "Stalled";
    case RunState::Replacing: return "Replacing";
    case RunState::Done: return "Done";
    case RunState::Closed: return "Closed";
  }
  // Reached only for a value outside the listed states.
  return "?";
}

UpdateRunFlow::UpdateRunFlow(Lookup lookup, const Clock& clock)
    : lookup_(std::move(lookup)), clock_(clock) {
  // An empty lookup falls back to the shared TextTable.
  if (!lookup_) lookup_ = [](TextView key) { return TextTable::Instance().Lookup(key); };
}

Text UpdateRunFlow::Look(TextView key) const { return lookup_(key); }

Text UpdateRunFlow::LogLine(const Text& text) const {
  CalendarTime local;
  // If local time cannot be had, a default CalendarTime supplies the time fields.
  if (!clock_.LocalTime(clock_.Now(), local)) local = CalendarTime();
  return Format(u"%.2u:%.2u:%.2u %s", static_cast<unsigned>(local.hour),
                static_cast<unsigned>(local.minute), static_cast<unsigned>(local.second), text);
}

void UpdateRunFlow::AddLog(const Text& text) {
  Text line = LogLine(text);
  // The log list keeps its lines sorted as text; equal lines go after.
  log_.insert(std::upper_bound(log_.begin(), log_.end(), line), line);
  // logAdded_ keeps every line in the order it was added, beside the sorted log_.
  logAdded_.push_back(std::move(line));
}

void UpdateRunFlow::StatusAndLog(TextView key) {
  screen_.status = Look(key);
  AddLog(screen_.status);
}

void UpdateRunFlow::Enter(RunState state) {
  state_ = state;
  // Only Ready offers the server list and Update. Cancel goes in every state
  // but Replacing: closing then would leave the replacement half done.
  const bool ready = state == RunState::Ready;
  screen_.serverListEnabled = ready;
  screen_.updateEnabled = ready;
  screen_.cancelEnabled = state != RunState::Replacing;
}

// Must run before any notice: Checking is the only state that OnServersListed accepts.
void UpdateRunFlow::Start(const Text& installedVersion) {
  screen_.caption = Look(update_keys::kCaption);
  screen_.updateButton = Look(update_keys::kUpdateButton);
  screen_.cancelButton = Look(update_keys::kCancelButton);
  screen_.serverHeading = Look(update_keys::kSelectServer);
  const Text local = Look(update_keys::kLocalVersion);
  // The local version line is set only when its text exists; the server version first shows the
  // "getting" text until OnServerVersion arrives.
  if (!local.empty()) screen_.localVersion = Format(local, installedVersion);
  const Text serverVersion = Look(update_keys::kServerVersion);
  const Text getting = Look(update_keys::kGettingVersion);
  if (!serverVersion.empty() && !getting.empty())
    screen_.serverVersion = Format(serverVersion, getting);
  Enter(RunState::Checking);
}

void UpdateRunFlow::OnServerVersion(const Text& version) {
  // Accepted in every state except Closed, since the version may come before or after the list.
  if (state_ == RunState::Closed) return;
  screen_.serverVersion = Format(Look(update_keys::kServerVersion), version);
}

void UpdateRunFlow::OnServersListed(std::vector<CUpdateServer> servers) {
  if (state_ != RunState::Checking) return;
  servers_ = std::move(servers);
  if (servers_.empty())
    AddLog(Format(Look(update_keys::kNoServer), 0));
  else
    AddLog(Format(Look(update_keys::kServerCount), static_cast<unsigned>(servers_.size())));
  // Each addition selects the entry just added, so the last one stays selected.
  screen_.servers.clear();
  for (const CUpdateServer& server : servers_) screen_.servers.push_back(server.Name);
  // With three servers the selection is 2; with none it becomes -1 and the run stops.
  screen_.selectedServer = static_cast<int>(servers_.size()) - 1;
  screen_.filesBar.position = 0;
  Enter(servers_.empty() ? RunState::Stopped : RunState::Ready);
}

void UpdateRunFlow::OnServerSelected(int index) {
  // An index outside the list is ignored, and the selection stays.
  if (state_ == RunState::Ready && index >= 0 && index < static_cast<int>(servers_.size()))
    screen_.selectedServer = index;
}

std::optional<CUpdateServer> UpdateRunFlow::OnUpdatePressed() {
  if (state_ != RunState::Ready) return std::nullopt;
  const int index = screen_.selectedServer;
  // An out-of-range selection stalls the run instead of downloading.
  if (index < 0 || index >= static_cast<int>(servers_.size())) {
    Enter(RunState::Stalled);
    return std::nullopt;
  }
  Enter(RunState::Downloading);
  AddLog(Format(Look(update_keys::kConnecting), servers_[index].Name));
  // The caller receives a copy of the chosen server and starts the download from it.
  return servers_[index];
}

void UpdateRunFlow::OnProgress(std::uintptr_t bytes, std::intptr_t contentLength,
                               std::uint32_t nowMs) {
  // The speed clock starts at the first progress notice of the run.
  if (!speedClockStarted_) {
    speedClockStarted_ = true;
    speedClock_ = nowMs;
  }
  // A zero count starts a new file: the bar is reset to 0..100 and the byte baseline to zero.
  if (bytes == 0) {
    screen_.fileBar = BarState{0, 100, 0};
    lastBytes_ = 0;
    return;
  }
  // Tick counts wrap; the unsigned difference is still the time between.
  std::uint32_t seconds = (nowMs - speedClock_) / kMsPerSecond;
  speedClock_ = nowMs;
  // Rounds a sub-second gap up to one second, which also avoids a division by zero.
  if (seconds == 0) seconds = 1;
  // A count below the last one belongs to a file whose first notice was lost.
  const std::uintptr_t fresh = bytes >= lastBytes_ ? bytes - lastBytes_ : bytes;
  // Kilobytes per second: 512000 new bytes after 2500 ms give 500 KB over 2 s, so 250.
  const std::uintptr_t speed = fresh / kBytesPerKb / seconds;
  lastBytes_ = bytes;
  screen_.speed = Format(Look(update_keys::kSpeed), speed);

  // Without a length there is no percent: the bar and the status stay.
  // The length arrives as the signed half of a message; read it back whole.
  const std::uintptr_t total = static_cast<std::uintptr_t>(contentLength);
  if (total == 0) return;
  const double share = static_cast<double>(bytes) / static_cast<double>(total) * 100.0;
  // 750 of 1000 bytes gives 75; a share above 100 is capped at 100.
  const int percent = static_cast<int>(std::min(share, 100.0));
  screen_.fileBar.position = percent;
  // The description's own progress comes before any file start.
  screen_.status = Format(Look(update_keys::kProgress),
                          currentFile_.empty() ? CurrentFileName() : currentFile_, percent);
}

RunAction UpdateRunFlow::OnNotice(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                  std::uint32_t nowMs, const Text& fileName) {
  // Notices that are not listed in the first switch, such as WM_UPD_REPLACED, pass this filter and
  // check the state themselves.
  if (state_ == RunState::Closed) return RunAction::None;
  // Each notice belongs to one stage of the run; one that arrives at another
  // stage (any program may post to a window) changes nothing.
  const bool checking = state_ == RunState::Checking;
  const bool downloading = state_ == RunState::Downloading || state_ == RunState::Stalled;
  switch (message) {
    case WM_UPD_LINKING:
    case WM_UPD_NO_UPDATE:
    case WM_UPD_VERSION_FAILED:
    case WM_UPD_SERVERLIST_FAILED:
      if (!checking) return RunAction::None;
      break;
    case WM_UPD_PLAN_READY:
    case WM_UPD_NEED_SPACE:
    case WM_UPD_DOWNLOADS_DONE:
    case WM_UPD_FILE_START:
    case WM_UPD_PROGRESS:
    case WM_UPD_FAILED:
      if (!downloading) return RunAction::None;
      break;
    default: break;
  }
  switch (message) {
    case WM_UPD_LINKING: AddLog(Look(update_keys::kLinking)); break;
    case WM_UPD_PLAN_READY: {
      const std::uintptr_t entries = wParam;
      screen_.fileCount = Format(u"%d/%d", 0, entries);
      // The bar's position keeps filesDone_, so a plan that arrives after files have started does
      // not reset it.
      screen_.filesBar = BarState{0, BarValue(entries), BarValue(filesDone_)};
      break;
    }
    case WM_UPD_NEED_SPACE:
      StatusAndLog(update_keys::kNeedSpace);
      Enter(RunState::Stalled);
      break;
    case WM_UPD_DOWNLOADS_DONE: {
      const std::uintptr_t downloaded = wParam;
      const std::uintptr_t entries = static_cast<std::uintptr_t>(lParam);
      // The count of missing files is clamped at zero if more files arrived than were planned.
      const std::uintptr_t missing = entries > downloaded ? entries - downloaded : 0;
      screen_.status = Format(Look(update_keys::kSucceeded), downloaded, missing);
      // The bar shows the files that arrived, the last one included.
      screen_.filesBar.position = BarValue(downloaded);
      // Only a complete download leads to replacement; any shortfall stalls the run with the
      // failed text.
      if (downloaded == entries) {
        screen_.fileCount = Look(update_keys::kEnded);
        Enter(RunState::Replacing);
        return RunAction::StartReplacement;
      }
      screen_.fileCount = Look(update_keys::kFailed);
      Enter(RunState::Stalled);
      break;
    }
    case WM_UPD_FILE_START: {
      // wParam counts the files already done, and lParam is the total.
      filesDone_ = wParam;
      screen_.filesBar.position = BarValue(filesDone_);
      screen_.fileCount = Format(u"%d/%d", wParam, static_cast<std::uintptr_t>(lParam));
      // An empty name falls back to CurrentFileName().
      currentFile_ = fileName.empty() ? CurrentFileName() : fileName;
      screen_.status = Format(Look(update_keys::kFileAdd), currentFile_);
      AddLog(screen_.status);
      break;
    }
    case WM_UPD_PROGRESS: OnProgress(wParam, lParam, nowMs); break;
    case WM_UPD_FAILED: StatusAndLog(update_keys::kFailed); break;
    case WM_UPD_REPLACED:
      if (state_ != RunState::Replacing) break;
      // A zero wParam means the replacement failed. A close that was asked for during it is
      // carried out now, and from Stalled that closes the window.
      if (wParam == 0) {
        StatusAndLog(update_keys::kFailed);
        Enter(RunState::Stalled);
        if (closeWhenReplaced_) return OnCloseRequested();
        break;
      }
      // When a close was asked for during the replacement, the run closes at once and no final
      // message is shown.
      if (closeWhenReplaced_) {
        Enter(RunState::Done);
        return OnCloseRequested();
      }
      Enter(RunState::Done);
      return RunAction::ShowFinalMessage;
    case WM_UPD_NO_UPDATE:
      StatusAndLog(update_keys::kNotUpdate);
      Enter(RunState::Stopped);
      break;
    case WM_UPD_VERSION_FAILED:
      StatusAndLog(update_keys::kVersionFailed);
      Enter(RunState::Stopped);
      break;
    case WM_UPD_SERVERLIST_FAILED:
      StatusAndLog(update_keys::kServerListFailed);
      Enter(RunState::Stopped);
      break;
    default: break;
  }
  return RunAction::None;
}

RunAction UpdateRunFlow::OnCloseRequested() {
  if (state_ == RunState::Closed) return RunAction::None;
  // Closing during Replacing is only remembered; WM_UPD_REPLACED acts on it later.
  if (state_ == RunState::Replacing) {
    closeWhenReplaced_ = true;
    return RunAction::None;
  }
  // After this, any further close request or notice does nothing.
  servers_.clear();
  Enter(RunState::Closed);
  return RunAction::Close;
}

FinalMessage UpdateRunFlow::FinalMessageTexts() const {
  return FinalMessage{Look(update_keys::kOk), Look(update_keys::kInfo)};
}

bool RaiseRunningUpdater(InstanceSeam& instances, const Text& caption, const Text& marker) {
  // Returns true only when another instance holds the marker and its window was found and raised.
  // False tells the caller to run as the updater itself.
  if (instances.ClaimMutex(marker) != InstanceClaim::AlreadyRunning) return false;
  const NativeWindow running = instances.FindWindowWithCaption(caption);
  if (running == kNoWindow) return false;
  instances.BringForward(running);
  return true;
}

// Drops the first word when it names this program, ignoring case and ".exe":
// "\"C:\K\Renewick.exe\" -x" with own "renewick" gives "-x". Any other line is returned whole,
// after trimming.
Text UpdaterCommandLine(TextView fullCommandLine, TextView ownProgram) {
  const TextView line = Trimmed(fullCommandLine);
  // The first word: quoted, or up to the first blank.
  TextView first;
  size_t rest = 0;
  if (!line.empty() && line.front() == u'"') {
    const size_t close = line.find(u'"', 1);
    first = line.substr(1, close == TextView::npos ? TextView::npos : close - 1);
    // For an unclosed quote the whole rest of the line counts as the program, so nothing remains
    // after it.
    rest = close == TextView::npos ? line.size() : close + 1;
  } else {
    while (rest < line.size() && !IsBlank(line[rest])) ++rest;
    first = line.substr(0, rest);
  }
  if (first.empty() || ProgramName(first) != ProgramName(ownProgram)) return Text(line);
  return Text(Trimmed(line.substr(rest)));
}

std::optional<ShellOpenRequest> RestartRequest(const Text& commandLine, const Text& programFolder) {
  // Nothing is restarted for an empty command line.
  if (commandLine.empty()) return std::nullopt;
  ShellOpenRequest request;
  request.verb = u"open";
  request.target = commandLine;
  request.workingFolder = programFolder;
  request.show = ShowState::Normal;
  return request;
}

RunAction UpdateRunFlow::OnFinalMessageAnswered(bool ok) {
  // Only OK in Done closes the window; it goes through OnCloseRequested, which returns Close from
  // that state.
  if (!ok || state_ != RunState::Done) return RunAction::None;
  return OnCloseRequested();
}

}  // namespace kavrel
