/*
 * Start builds the check and launches a worker that runs Run. Run keeps requesting the upgrade
 * address until an answer arrives or a stop is asked for. It then reads the answer's fields and
 * decides whether the offered version is newer, notifying the window outside the lock. All fields
 * shared with the accessors are guarded by one mutex, and finished_ is set last on every path out
 * of Run.
 */
#include "client/service/upgrade_check.h"

#include "client/service/http_get.h"
#include "client/service/service_endpoint.h"
#include "client/service/service_messages.h"
#include "common/platform/message_target.h"
#include "common/text/decimal_text.h"
#include "common/text/format.h"
#include "common/text/version_order.h"
#include "common/xml/xml_document.h"

namespace kavrel {

std::unique_ptr<UpgradeCheck> UpgradeCheck::Start(MessageTarget* notifyWindow, const Text& server,
                                                  const Text& currentVersion,
                                                  std::chrono::milliseconds retryInterval) {
  std::unique_ptr<UpgradeCheck> check(
      new UpgradeCheck(notifyWindow, server, currentVersion, retryInterval));
  // The raw pointer stays valid for the worker because the destructor joins worker_ before the
  // fields go.
  UpgradeCheck* raw = check.get();
  // No thread: as if stopped, so that nobody waits for an answer.
  if (!check->worker_.Start([raw](const StopToken& stop) { raw->Run(stop); })) raw->MarkFinished();
  return check;
}

UpgradeCheck::UpgradeCheck(MessageTarget* notifyWindow, Text server, Text currentVersion,
                           std::chrono::milliseconds retryInterval)
    : notifyWindow_(notifyWindow),
      server_(std::move(server)),
      currentVersion_(std::move(currentVersion)),
      retryInterval_(retryInterval) {}

UpgradeCheck::~UpgradeCheck() = default;

void UpgradeCheck::MarkFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
}

void UpgradeCheck::Run(const StopToken& stop) {
  const Text address = FormatText(endpoint::kUpgrade, server_);
  Text answer;
  for (;;) {
    Text error;
    // A stop is checked before each request, so destroying the check during the retries starts no
    // further request.
    if (stop.StopRequested()) return MarkFinished();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Each attempt is counted before its request, so two failures followed by an answer give 3.
      ++attempts_;
    }
    if (HttpGetRaw(address, answer, error, kServiceConnectTimeoutMs, kServiceConnectRetries,
                   kAnswerCodePage))
      break;
    // A true return means a stop was asked for during the pause, and the run ends without another
    // request.
    if (stop.WaitFor(retryInterval_)) return MarkFinished();
  }

  XmlDocument doc(answer);
  bool newer = false;
  int force = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Elements that are missing leave their fields at the defaults, so an error page gives an
    // empty version and forceUpgrade 0.
    if (doc.FindElement(u"result")) {
      if (doc.FindChildElement(u"version")) version_ = doc.ChildElementTextView();
      if (doc.FindChildElement(u"upgradeMsg")) upgradeMsg_ = doc.ChildElementTextView();
      if (doc.FindChildElement(u"forceUpgrade"))
        forceUpgrade_ = ReadDecimalInt32(doc.ChildElementTextView());
    }
    newerAvailable_ = IsVersionLower(currentVersion_, version_);
    newer = newerAvailable_ && !stop.StopRequested();
    force = forceUpgrade_;
  }
  // Sent outside the lock: the main window reads UpgradeMessage() meanwhile.
  if (newer && notifyWindow_) notifyWindow_->Send(WM_UPGRADE_RESULT, 0, force);
  // This is set after Send returns, so Finished() becomes true only after the window has handled
  // the message.
  MarkFinished();
}

Text UpgradeCheck::UpgradeMessage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return upgradeMsg_;
}
Text UpgradeCheck::Version() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return version_;
}
int UpgradeCheck::ForceUpgrade() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return forceUpgrade_;
}
bool UpgradeCheck::NewerAvailable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return newerAvailable_;
}
bool UpgradeCheck::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}
bool UpgradeCheck::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  return worker_.WaitUntilIdle(timeout);
}
int UpgradeCheck::Attempts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return attempts_;
}

}  // namespace kavrel
