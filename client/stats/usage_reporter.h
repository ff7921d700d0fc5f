// UsageReporter: reports the client's usage events to the statistics server.
//
// Each record operation formats one record (see usage_record.h) with the
// time by the server's clock and queues it; a worker thread of the reporter,
// when woken, posts every record not yet delivered to "collected" on the
// statistics server. Records the server did not take (no server, no network,
// an answer other than 200) stay queued and are retried with the next post;
// when the worker ends they are appended to the queue file (bi.dat), from
// which the next reporter takes them over at construction.
//
// Nothing is lost on the way: records that arrive while the last post runs
// get one more post, and whatever arrives after that goes to the queue file
// as well; every record is saved whole; and when the queue is larger than
// one post may carry, the oldest records that fit are posted and the rest
// follow in further posts.
//
// Nothing waits long for the statistics server: every request of the
// reporter ends within kStatisticsReceiveTimeoutMs of silence, on every
// platform, so construction (which asks the server's time) never blocks the
// start for longer; and RecordExit returns within about kExitSaveBoundMs
// having put every record the server has not confirmed into the queue file.
// When the worker's last post is still under way then, RecordExit abandons
// it and saves the records itself; the worker then neither posts nor saves
// them again, so no record is sent twice.
//
// Threads: construction and the record operations belong to one thread (the
// user-interface thread); they only format and append under a short lock
// (RecordExit also waits for the worker, within its bound). The posts run on
// the reporter's background worker, outside the lock: a wake-up queues one
// round of posts unless one is queued already. The client never destroys its
// reporter; the destructor (for tests and tools) abandons a post under way,
// waits for the worker and saves what is undelivered.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/stats/server_address.h"
#include "common/platform/background_worker.h"
#include "common/platform/clock.h"
#include "common/platform/text.h"

namespace kavrel {

class HttpSession;
class SettingsFile;

// The statistics server's address from `settings` (deciphered).
Text ReadStatisticsServerAddress(SettingsFile& settings);

// The clock query: "/getTime" with a short connect time-out, one attempt.
constexpr char16_t kServerTimePath[] = u"/getTime";
constexpr std::uint32_t kServerTimeConnectTimeoutMs = 500;
constexpr std::uint32_t kServerTimeConnectRetries = 1;
// The agent of the clock query, as of every service request.
constexpr char16_t kServerTimeAgent[] = u"Kavrel";

// The post of the records.
constexpr char16_t kCollectObject[] = u"collected";
constexpr std::uint32_t kPostConnectTimeoutMs = 2000;

// How long any statistics request may wait for the server's answer once
// connected (its receive time-out), and at most in all: a server that
// accepts and stays silent costs the start no more than this.
constexpr std::uint32_t kStatisticsReceiveTimeoutMs = 2000;

// RecordExit returns within about this long. The worker's last post gets
// all of it but kAbandonGraceMs; then the post is abandoned, and the worker
// gets kAbandonGraceMs to come back before RecordExit saves for it.
constexpr std::uint32_t kExitSaveBoundMs = 400;
constexpr std::uint32_t kAbandonGraceMs = 100;

// Server time minus local time, in whole seconds, from the server's time in
// milliseconds; 0 (unknown) when the answer is not a positive number.
std::int64_t TimeOffsetFromServerTime(std::int64_t serverMilliseconds, std::int64_t localNow);

struct UsageReporterOptions {
  Clock* clock = nullptr;            // null: the system clock; must outlive the reporter
  Text queueFile = u"bi.dat";        // relative paths: the process's current folder
  std::function<Text()> macAddress;  // null: MacAddressText()
  std::function<Text()> osName;      // null: OsDisplayName()
};

class UsageReporter {
 public:
  // `serverAddress` is the "BIServer" setting, for example
  // "http://stats.example:8080". Takes over the queue file (and deletes it),
  // asks the server for its time, starts the worker and queues the launch
  // record without sending it. Blocks for the clock query (at most about the
  // 500 ms connect time-out when the server cannot be reached).
  explicit UsageReporter(const Text& serverAddress, UsageReporterOptions options = {});
  ~UsageReporter();
  UsageReporter(const UsageReporter&) = delete;
  UsageReporter& operator=(const UsageReporter&) = delete;

  // The first call queues the launch record (00006); every later call queues
  // the seconds since then (06001). Wakes the worker when `signal`.
  void RecordLaunchTiming(bool signal);

  // Queues the seconds since construction (02008) and wakes the worker.
  void RecordServerReached();

  // Called when a channel starts, and at exit with empty texts. The first
  // call only remembers the channel; each later call queues a record of the
  // channel remembered until then, how long it was watched and `code`
  // (02011), wakes the worker and remembers the new channel.
  void RecordChannelView(const Text& channelKey, const Text& channelName, const Text& groupId,
                         const Text& groupName, std::int32_t code);

  // Queues the exit record (00007) and wakes the worker for its last post,
  // after which it saves whatever is undelivered and ends. Returns once that
  // is done, or after about kExitSaveBoundMs, having then abandoned the post
  // and saved the unconfirmed records itself. Either way every record not
  // confirmed by the server is in the queue file when it returns.
  void RecordExit();

  // Server time minus local time in seconds (0 when unknown).
  std::int64_t timeOffset() const { return timeOffset_; }

  // Waits until the worker has handled every wake-up so far (after
  // RecordExit: until what was undelivered is in the queue file). False on
  // time-out.
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

 private:
  void QueueRecord(const Text& body);
  void Wake();
  // The worker's last round: the exit records, those that arrived while the
  // round ran, then the queue file.
  void SendLast();
  void SendPending();
  bool Post(const std::string& body);
  void Finish();
  void AbandonPosts();
  std::int64_t QueryTimeOffset(const Text& serverAddress);

  Clock& clock_;
  const Text queueFile_;

  // Record-operation state (the owner's thread).
  bool launchRecorded_ = false;
  bool channelViewOpen_ = false;
  std::int64_t createdAt_ = 0;
  std::int64_t launchTime_ = 0;
  std::int64_t channelViewStart_ = 0;
  Text channelKey_, channelName_, groupId_, groupName_;
  Text osName_;
  Text macText_;
  std::int64_t timeOffset_ = 0;
  ServerAddress address_;

  // Guards everything below, shared with the worker.
  std::mutex lock_;
  std::condition_variable progress_;
  std::vector<Text> pendingRecords;
  // Records taken by the worker and not yet confirmed by the server. Under
  // the lock, so that RecordExit can save them when the worker is overdue.
  std::vector<Text> unsentRecords;
  bool wakeQueued_ = false;                  // a round of posts waits to start
  bool stopRequested_ = false;               // RecordExit queued the last round
  std::atomic<bool> shutdown_{false};        // the destructor asks the worker to end
  bool postsAbandoned_ = false;              // no further post may start
  std::shared_ptr<HttpSession> activePost_;  // the post under way, to abandon
  bool finished_ = false;                    // the queue file holds what is undelivered

  // The rounds of posts; they use this object, which joins the worker
  // before anything else is freed.
  BackgroundWorker worker_;
};

}  // namespace kavrel
