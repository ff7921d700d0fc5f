/*
 * The updater's worker bodies and the holders they share with the window. VersionCheckThread
 * fetches the version document and then the server list, leaving each result in
 * VersionCheckResults under its mutex and posting a message for every step, so the window only
 * reads results after the matching notice. UpdateThread fetches the chosen server's description,
 * loads it into the plan and downloads the plan's files. ReplaceThread then puts the files in
 * place and reports the outcome. FileStartNames queues one file name per posted file-start notice,
 * and the window takes them in posting order.
 */
#include "updater/run_threads.h"

#include <chrono>
#include <thread>

#include "common/platform/files.h"
#include "updater/path_folders.h"
#include "updater/run_messages.h"
#include "updater/update_download.h"

namespace kavrel {

void SleepFor(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void VersionCheckResults::SetServerVersion(const Text& version) {
  std::lock_guard<std::mutex> lock(mutex_);
  serverVersion_ = version;
}

Text VersionCheckResults::ServerVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serverVersion_;
}

void VersionCheckResults::SetServers(std::vector<CUpdateServer> servers) {
  std::lock_guard<std::mutex> lock(mutex_);
  servers_ = std::move(servers);
}

// The swap leaves servers_ empty, so a second take answers an empty list.
std::vector<CUpdateServer> VersionCheckResults::TakeServers() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<CUpdateServer> out;
  out.swap(servers_);
  return out;
}

// The name is queued under the lock before posting, so the window's TakeFileName finds it once the
// notice arrives. It is popped again when the post fails, which keeps one queued name per
// delivered file start.
bool FileStartNames::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (message != WM_UPD_FILE_START) return window_.Post(message, wParam, lParam);
  std::lock_guard<std::mutex> lock(mutex_);
  names_.push_back(CurrentFileName());
  if (window_.Post(message, wParam, lParam)) return true;
  names_.pop_back();
  return false;
}

Text FileStartNames::TakeFileName() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (names_.empty()) return Text();
  Text name = std::move(names_.front());
  names_.pop_front();
  return name;
}

// The path is cleared first, so it stays empty only when the folder or name check fails. Otherwise
// it is set even if the download then fails, and the answer is ReceiveToFile's result.
bool FetchDocument(const Text& url, const CUpdateConfig& config, MessageTarget* notify,
                   const std::atomic<bool>* stop, Text& path) {
  CUpdateDownload download(url);
  path.clear();
  // A name from the network that would leave the update folder is not used.
  if (config.updateFolder.empty() || !IsSafeFileName(download.FileName())) {
    if (notify && notify->Exists()) notify->Post(WM_UPD_FAILED, 0, 0);
    return false;
  }
  path = config.updateFolder + download.FileName();
  download.SetLocalPath(path);
  download.SetNotifyWindow(notify);
  download.SetStopFlag(stop);
  download.ConnectAndSend();
  return download.ReceiveToFile();
}

void VersionCheckThread(CUpdateConfig& config, MessageTarget& window, VersionCheckResults& results,
                        const Pause& pause) {
  if (config.updateInfoUrl.empty()) return;
  window.Post(WM_UPD_LINKING, 0, 0);
  if (pause) pause(kLinkingPauseMs);

  Text path;
  if (!FetchDocument(config.updateInfoUrl, config, nullptr, nullptr, path)) {
    window.Post(WM_UPD_VERSION_FAILED, 0, 0);
    return;
  }
  // The server version is posted before WM_UPD_NO_UPDATE, so the window shows it whether or not an
  // update is due.
  const bool due = ReadServerVersion(path, config);
  results.SetServerVersion(config.serverVersion);
  window.Post(WM_UPD_SERVER_VERSION, 0, 0);
  if (!due) {
    window.Post(WM_UPD_NO_UPDATE, 0, 0);
    return;
  }

  if (config.serverListUrl.empty()) return;
  if (!FetchDocument(config.serverListUrl, config, nullptr, nullptr, path)) {
    window.Post(WM_UPD_SERVERLIST_FAILED, 0, 0);
    return;
  }
  results.SetServers(ParseServerList(path));
  DeleteFileAt(path);
  window.Post(WM_UPD_SERVERS_LISTED, 0, 0);
}

void UpdateThread(const CUpdateServer& server, const CUpdateConfig& config, CUpdateFiles& plan,
                  MessageTarget& window, const std::atomic<bool>* stop,
                  const DescriptionReader& reader) {
  Text path;
  FetchDocument(server.UpdateXmlUrl, config, &window, stop, path);
  // A stop raised during the description fetch ends the thread before the plan is loaded.
  if (path.empty() || (stop && stop->load())) return;
  if (!plan.Load(path, reader)) return;
  DeleteFileAt(path);
  plan.SetStopFlag(stop);
  plan.DownloadAll(window);
}

void ReplaceThread(CUpdateFiles& plan, MessageTarget& window) {
  // The window maps 1 to Done with the final message and 0 to Stalled.
  const bool inPlace = plan.ReplaceFiles();
  window.Post(WM_UPD_REPLACED, inPlace ? 1 : 0, 0);
}

}  // namespace kavrel
