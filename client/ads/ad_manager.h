// CAdManager: keeps the advertisement packages under the program folder's
// "Advertise" folder current with the service's catalogue, and asks the main
// window to show timed advertisements when their moments come.
//
// One per client run, made and freed on the user-interface thread. Its
// constructor reads the saved send list from the settings and starts two
// threads: AdFetchThread, which reads the catalogue once and updates the
// packages and settings, and AdScheduleThread, which waits until the fetch
// has finished and then checks the show moments every 5 seconds for the rest
// of the run. A failed fetch never starts the schedule.
//
// Reports go to the main window as WM_AD_READY: sent with (0, 0) after each
// side advertisement was processed, posted with pointers to the entry's show
// time and page path (valid while the manager lives) for a timed one.
//
// Freeing takes well under a second whatever the servers do: the destructor
// tells both threads to stop, abandons the requests under way (closing
// their sessions) and waits for the threads (BackgroundWorkers of the
// manager) at most kAdStopWait; a thread not done by then is left to end by
// itself. The threads share the
// manager's state through shared ownership, so a thread that outlives the
// manager never uses a freed object; once told to stop, it reports,
// unpacks and writes settings no more. The objects given in the options
// (settings, clock) must outlive the threads: the client's never die.
//
// The main window frees the manager at its final message, on its own
// thread, while the fetch thread may already wait in its send to that
// window: while it waits, the destructor lets messages sent to the calling
// thread through (the window, being destroyed, no longer handles them), so
// the two never wait for each other.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "client/ads/ad_entry.h"
#include "client/ads/ad_package.h"
#include "common/platform/background_worker.h"
#include "common/platform/clock.h"
#include "common/platform/message_target.h"
#include "common/platform/text.h"

namespace kavrel {

class SettingsFile;

// The longest the destructor waits for the manager's threads.
constexpr std::chrono::milliseconds kAdStopWait{250};

// What the client fixes; tests change them.
struct AdManagerOptions {
  SettingsFile* settings = nullptr;  // nullptr: SettingsFile::Instance()
  Text programFolder;                // empty: ProgramFolder()
  const Clock* clock = nullptr;      // nullptr: the system clock
  std::chrono::milliseconds scheduleInterval{5000};
  PackageLimits packageLimits;  // what a package may unpack to
};

// The address the side web view shows for the stored side advertisement
// value (`kSideAdKey`, deciphered): the text after its first "<EOF>" (a value
// without one, an address advertisement, is taken whole), in lower case,
// with `programFolder` put in front unless it holds "http://". Empty for an
// empty value.
Text SideViewAddress(TextView storedValue, TextView programFolder);

class CAdManager {
 public:
  // `mainWindow` receives WM_AD_READY; the manager shares its ownership so
  // that it stays valid for the threads.
  CAdManager(Text serviceAddress, std::shared_ptr<MessageTarget> mainWindow,
             AdManagerOptions options = AdManagerOptions());
  ~CAdManager();
  CAdManager(const CAdManager&) = delete;
  CAdManager& operator=(const CAdManager&) = delete;

  // For tests: waits until the fetch thread has ended (the schedule, once
  // started, runs for the manager's life); true when it did in time.
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;
  // Whether the fetch went through and started the schedule.
  bool ScheduleStarted() const;

  // Copies of the lists, for tests (the current one is complete once the
  // fetch has ended).
  std::vector<AdEntry> SavedSendList() const;
  std::vector<AdEntry> CurrentSendList() const;

 private:
  // The state and the steps the threads share (AdFetchThread, UpdateFixedAd,
  // UpdateSendAds, DownloadSendPackage, SaveSendList, PruneSendFolders,
  // AdScheduleThread); defined in ad_manager.cpp.
  class Work;

  std::shared_ptr<Work> work_;
  BackgroundWorker fetchThread_;
  BackgroundWorker scheduleThread_;
};

}  // namespace kavrel
