// The bodies of the updater's three worker threads, without a window: each
// reports to a MessageTarget (the updater window on Windows, a recording
// target in tests) and never calls into a window.
//
//   VersionCheckThread  fetches the version file and the server list
//   UpdateThread        fetches the chosen server's description and the plan
//   ReplaceThread       puts the downloaded files in place
//
// They run one after another: the window starts each when the previous one
// reported its end, so the plan and the configuration need no lock. What the
// version check learns is handed over through VersionCheckResults, which
// any thread may use.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "common/platform/message_target.h"
#include "common/platform/text.h"
#include "updater/update_config.h"
#include "updater/update_files.h"

namespace kavrel {

// The pause between WM_UPD_LINKING and the first request.
constexpr unsigned kLinkingPauseMs = 1000;

// Pauses the calling thread for the given milliseconds.
using Pause = std::function<void(unsigned ms)>;
void SleepFor(unsigned ms);

// The server version and the server list, from the version check to the
// window (WM_UPD_SERVER_VERSION, WM_UPD_SERVERS_LISTED). Any thread.
class VersionCheckResults {
 public:
  void SetServerVersion(const Text& version);
  Text ServerVersion() const;
  void SetServers(std::vector<CUpdateServer> servers);
  // The servers set last; empty afterwards.
  std::vector<CUpdateServer> TakeServers();

 private:
  mutable std::mutex mutex_;
  Text serverVersion_;
  std::vector<CUpdateServer> servers_;
};

// Forwards every notice to the window and keeps, for each WM_UPD_FILE_START
// it forwards, the current file name of that moment. The plan download sets
// the process-wide name just before posting the notice, but the window may
// handle the notice after the next file has begun; it takes the names from
// here, in the order of the notices. Any thread.
class FileStartNames final : public MessageTarget {
 public:
  explicit FileStartNames(MessageTarget& window) : window_(window) {}
  bool Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  std::intptr_t Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    return window_.Send(message, wParam, lParam);
  }
  bool Exists() const override { return window_.Exists(); }
  // The name of the oldest file start not yet taken; empty when none is left.
  Text TakeFileName();

 private:
  MessageTarget& window_;
  std::mutex mutex_;
  std::deque<Text> names_;
};

// Downloads the document at `url` into the update folder under the name its
// address ends in, reporting to `notify` when given and stopping between
// reads once `stop` is set. `path` receives where the document was written
// (empty when the address names no usable file). True on success.
bool FetchDocument(const Text& url, const CUpdateConfig& config, MessageTarget* notify,
                   const std::atomic<bool>* stop, Text& path);

// The version check: nothing with an empty version file address; otherwise
// WM_UPD_LINKING, a pause, the version file (WM_UPD_VERSION_FAILED), the
// server version (WM_UPD_SERVER_VERSION; WM_UPD_NO_UPDATE when none is
// due), and, when a server list address is set, the server list
// (WM_UPD_SERVERLIST_FAILED or WM_UPD_SERVERS_LISTED; the list file is
// deleted once read). Writes config.serverVersion.
void VersionCheckThread(CUpdateConfig& config, MessageTarget& window, VersionCheckResults& results,
                        const Pause& pause = SleepFor);

// The update: fetches `server`'s description (its notices go to `window`;
// whether it succeeded is not looked at), loads it into `plan` and, when it
// loads, deletes it and downloads the plan (the WM_UPD_ notices of
// CUpdateFiles::DownloadAll). A description that does not load ends the
// thread without a message. Once `stop` is set the thread ends between two
// reads, leaving any partial file in the update folder.
void UpdateThread(const CUpdateServer& server, const CUpdateConfig& config, CUpdateFiles& plan,
                  MessageTarget& window, const std::atomic<bool>* stop,
                  const DescriptionReader& reader = ReadDescriptionWithPlatform);

// The replacement: CUpdateFiles::ReplaceFiles, then WM_UPD_REPLACED with
// wParam 1 when every file is in place, 0 when it failed.
void ReplaceThread(CUpdateFiles& plan, MessageTarget& window);

}  // namespace kavrel
