#include "client/stats/usage_reporter.h"

#include <utility>

#include "client/foundation/device_identity.h"
#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/stats/os_display_name.h"
#include "client/stats/usage_post.h"
#include "client/stats/usage_queue_file.h"
#include "client/stats/usage_record.h"
#include "common/platform/code_page.h"
#include "common/platform/http_session.h"
#include "common/platform/stream_socket.h"
#include "common/text/decimal_text.h"

namespace kavrel {

Text ReadStatisticsServerAddress(SettingsFile& settings) {
  return settings.ReadValue(kStatisticsServerKey, ValueCoding::Enciphered);
}

std::int64_t TimeOffsetFromServerTime(std::int64_t serverMilliseconds, std::int64_t localNow) {
  // A negative time cannot be the server's clock: treat it as no answer.
  if (serverMilliseconds <= 0) return 0;
  return serverMilliseconds / 1000 - localNow;
}

UsageReporter::UsageReporter(const Text& serverAddress, UsageReporterOptions options)
    : clock_(options.clock ? *options.clock : SystemClock()),
      queueFile_(std::move(options.queueFile)) {
  StartSocketLibrary();
  ParseServerAddress(serverAddress, address_);
  LoadUnsent(queueFile_, unsentRecords);
  macText_ = options.macAddress ? options.macAddress() : MacAddressText();
  timeOffset_ = QueryTimeOffset(serverAddress);
  osName_ = options.osName ? options.osName() : OsDisplayName();
  RecordLaunchTiming(false);
  createdAt_ = clock_.Now();
}

UsageReporter::~UsageReporter() {
  shutdown_ = true;
  AbandonPosts();
  worker_.RequestStop();  // the rounds not started are dropped
  worker_.Join();
  Finish();
}

std::int64_t UsageReporter::QueryTimeOffset(const Text& serverAddress) {
  HttpSessionOptions options;
  options.agent = kServerTimeAgent;
  options.connectTimeoutMs = kServerTimeConnectTimeoutMs;
  options.connectRetries = kServerTimeConnectRetries;
  options.receiveTimeoutMs = kStatisticsReceiveTimeoutMs;
  std::unique_ptr<HttpSession> session = Http().Open(options);
  const HttpResult result =
      WithTimeLimit(*session, std::chrono::milliseconds(kStatisticsReceiveTimeoutMs),
                    [&] { return session->Get(serverAddress + kServerTimePath); });
  // An error page is not the server's time, even when it starts with digits.
  if (!result.ok || result.statusCode != 200) return 0;
  std::string bytes;
  for (char c : result.body) {
    if (c != '\r' && c != '\n') bytes += c;
  }
  Text answer = BytesToText(bytes, kCodePageUtf8);
  const std::size_t nul = answer.find(u'\0');
  if (nul != Text::npos) answer.resize(nul);
  return TimeOffsetFromServerTime(ReadDecimalInt64(answer), clock_.Now());
}

void UsageReporter::RecordLaunchTiming(bool signal) {
  const std::int64_t now = clock_.Now();
  Text body;
  if (!launchRecorded_) {
    launchTime_ = now;
    launchRecorded_ = true;
    body = LaunchBody();
  } else {
    body = LaunchTimingBody(now - launchTime_);
  }
  QueueRecord(body);
  if (signal) Wake();
}

void UsageReporter::RecordServerReached() {
  QueueRecord(ServerReachedBody(clock_.Now() - createdAt_));
  Wake();
}

void UsageReporter::RecordChannelView(const Text& channelKey, const Text& channelName,
                                      const Text& groupId, const Text& groupName,
                                      std::int32_t code) {
  const std::int64_t now = clock_.Now();
  const bool endsAView = channelViewOpen_;
  if (endsAView) {
    QueueRecord(ChannelViewBody(code, channelKey_, channelName_, now - channelViewStart_, groupId_,
                                groupName_));
  }
  channelViewOpen_ = true;
  channelViewStart_ = now;
  channelKey_ = channelKey;
  channelName_ = channelName;
  groupId_ = groupId;
  groupName_ = groupName;
  if (endsAView) Wake();
}

void UsageReporter::RecordExit() {
  // The record is queued before the stop is announced: a worker that sees
  // the stop between the two would otherwise end without it, and the exit
  // record would wait in the queue file for the next run.
  QueueRecord(ExitBody());
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopRequested_ = true;
  }
  // Without a worker the records are saved below, after the bound.
  worker_.Start([this](const StopToken&) { SendLast(); });

  // The client ends right after this: what the server has not confirmed
  // must be in the queue file before we return, and within a short time.
  std::unique_lock<std::mutex> guard(lock_);
  const auto isFinished = [this] { return finished_; };
  if (progress_.wait_for(guard, std::chrono::milliseconds(kExitSaveBoundMs - kAbandonGraceMs),
                         isFinished))
    return;
  guard.unlock();
  AbandonPosts();
  guard.lock();
  if (progress_.wait_for(guard, std::chrono::milliseconds(kAbandonGraceMs), isFinished)) return;
  // The worker is overdue. The records it holds become the queue file's;
  // when it comes back it finds finished_ and neither posts nor saves them.
  for (Text& record : pendingRecords) unsentRecords.push_back(std::move(record));
  pendingRecords.clear();
  SaveUnsent(queueFile_, unsentRecords);
  unsentRecords.clear();
  finished_ = true;
  progress_.notify_all();
}

void UsageReporter::AbandonPosts() {
  std::shared_ptr<HttpSession> post;
  {
    std::lock_guard<std::mutex> guard(lock_);
    postsAbandoned_ = true;
    post = activePost_;
  }
  if (post) post->Abort();
}

void UsageReporter::QueueRecord(const Text& body) {
  const std::int64_t now = clock_.Now();
  CalendarTime local;
  // By the server's clock when the platform can show that time, else by ours.
  if (!clock_.LocalTime(now + timeOffset_, local) && !clock_.LocalTime(now, local))
    local = CalendarTime();
  Text record = MakeRecord(FormatRecordHeader(macText_, osName_, local), body);
  std::lock_guard<std::mutex> guard(lock_);
  if (finished_) {
    // The undelivered records are saved already (by the worker at its end,
    // or by RecordExit in its place): the record goes straight to the file.
    SaveUnsent(queueFile_, {record});
    return;
  }
  pendingRecords.push_back(std::move(record));
}

void UsageReporter::Wake() {
  // An event with automatic reset: wake-ups while a round waits to start
  // are that round's.
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (wakeQueued_ || stopRequested_) return;
    wakeQueued_ = true;
  }
  const bool started = worker_.Start([this](const StopToken&) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      wakeQueued_ = false;
    }
    SendPending();
  });
  if (!started) {
    // No thread: the records wait for the next wake-up or the queue file.
    std::lock_guard<std::mutex> guard(lock_);
    wakeQueued_ = false;
  }
}

void UsageReporter::SendLast() {
  SendPending();
  // Records that arrived while that post ran get one more post.
  bool late = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    late = !pendingRecords.empty();
  }
  if (late) SendPending();
  Finish();
}

void UsageReporter::SendPending() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (Text& record : pendingRecords) unsentRecords.push_back(std::move(record));
    pendingRecords.clear();
  }
  // One post carries as many of the oldest records as fit; further posts
  // follow while the server takes them.
  while (!shutdown_) {
    std::vector<Text> batch;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // finished_: RecordExit has saved the records in our place.
      if (finished_ || unsentRecords.empty()) return;
      const std::size_t count = CountRecordsThatFit(unsentRecords);
      batch.assign(unsentRecords.begin(),
                   unsentRecords.begin() + static_cast<std::ptrdiff_t>(count));
    }
    if (!Post(EncodePostBody(JoinRecords(batch, batch.size())))) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (finished_) return;
    unsentRecords.erase(unsentRecords.begin(),
                        unsentRecords.begin() + static_cast<std::ptrdiff_t>(batch.size()));
  }
}

bool UsageReporter::Post(const std::string& body) {
  if (address_.host.empty()) return false;
  bool taken = false;
  try {
    HttpSessionOptions options;
    options.connectTimeoutMs = kPostConnectTimeoutMs;
    options.receiveTimeoutMs = kStatisticsReceiveTimeoutMs;
    std::shared_ptr<HttpSession> session = Http().Open(options);
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (postsAbandoned_) return false;
      activePost_ = session;
    }
    const HttpResult result = WithTimeLimit(
        *session, std::chrono::milliseconds(kPostConnectTimeoutMs + kStatisticsReceiveTimeoutMs),
        [&] { return session->PostForm(address_.host, address_.port, kCollectObject, body); });
    taken = result.ok && result.statusCode == 200;
  } catch (...) {
    taken = false;
  }
  std::lock_guard<std::mutex> guard(lock_);
  activePost_.reset();
  return taken;
}

void UsageReporter::Finish() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (finished_) return;  // RecordExit saved everything in our place
    // Records queued after the last batch was taken are saved with the rest.
    for (Text& record : pendingRecords) unsentRecords.push_back(std::move(record));
    pendingRecords.clear();
    SaveUnsent(queueFile_, unsentRecords);
    unsentRecords.clear();
    finished_ = true;
  }
  progress_.notify_all();
}

bool UsageReporter::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  return worker_.WaitUntilIdle(timeout);
}

}  // namespace kavrel
