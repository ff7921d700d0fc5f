// UpgradeCheck: asks the service once per run whether a newer client exists.
//
// A worker thread fetches pcUpgrade.action, retrying after every failure
// until an answer arrives, and when the offered version sorts after the
// running one it sends WM_UPGRADE_RESULT (wParam 0, lParam forceUpgrade) to
// the main window and waits for its handling. The owner keeps the object
// for the run; destroying it stops the retries and waits for the worker
// (at most one request's time-outs). Accessors may be called from any thread.
// The worker is a BackgroundWorker of the object, which it joins.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "common/platform/background_worker.h"
#include "common/platform/text.h"

namespace kavrel {

class MessageTarget;

class UpgradeCheck {
 public:
  static constexpr std::chrono::milliseconds kRetryInterval{30000};
  // The check asks for the Korean answer ("lang=kr"), which the service
  // writes in the Korean code page whatever machine asks. Read in the
  // machine's ANSI code page, its message would be garbled everywhere that
  // code page is another; where it is 949 both readings agree.
  static constexpr unsigned kAnswerCodePage = 949;

  // Starts the worker. `retryInterval` is the pause after a failed request.
  static std::unique_ptr<UpgradeCheck> Start(
      MessageTarget* notifyWindow, const Text& server, const Text& currentVersion,
      std::chrono::milliseconds retryInterval = kRetryInterval);
  ~UpgradeCheck();
  UpgradeCheck(const UpgradeCheck&) = delete;
  UpgradeCheck& operator=(const UpgradeCheck&) = delete;

  Text UpgradeMessage() const;
  Text Version() const;
  int ForceUpgrade() const;
  bool NewerAvailable() const;
  // True once the worker has handled an answer (or was stopped).
  bool Finished() const;
  // Waits until the worker has ended or the time-out; true when it has.
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;
  int Attempts() const;

 private:
  UpgradeCheck(MessageTarget* notifyWindow, Text server, Text currentVersion,
               std::chrono::milliseconds retryInterval);
  void Run(const StopToken& stop);
  void MarkFinished();

  MessageTarget* const notifyWindow_;
  const Text server_;
  const Text currentVersion_;
  const std::chrono::milliseconds retryInterval_;

  mutable std::mutex mutex_;
  bool finished_ = false;
  int attempts_ = 0;
  Text version_;
  Text upgradeMsg_;
  int forceUpgrade_ = 0;
  bool newerAvailable_ = false;
  BackgroundWorker worker_;  // last: joined before the fields it uses go
};

}  // namespace kavrel
