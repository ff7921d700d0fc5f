/*
 * Holds the platform-independent part of the HTTP seam: reason names for logs, the platform lookup
 * that tests can switch, and a watchdog time limit on a request.
 */
#include "common/platform/http_session.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kavrel {

namespace {
// Store with release and load with acquire, so a replacement set by one thread is fully visible to
// any thread calling Http().
std::atomic<HttpPlatform*> g_replacement{nullptr};
}  // namespace

const char* ToString(HttpError error) {
  switch (error) {
    case HttpError::kNone: return "none";
    case HttpError::kNoSession: return "no session";
    case HttpError::kInvalidAddress: return "invalid address";
    case HttpError::kHostNotFound: return "host not found";
    case HttpError::kConnectFailed: return "connection failed";
    case HttpError::kTimeout: return "timed out";
    case HttpError::kNoAnswer: return "no answer";
    case HttpError::kTruncated: return "answer cut short";
    case HttpError::kBodyTooLarge: return "body too large";
    case HttpError::kAborted: return "aborted";
    case HttpError::kOther: break;
  }
  return "other failure";
}

HttpPlatform& Http() {
  HttpPlatform* replacement = g_replacement.load(std::memory_order_acquire);
  return replacement ? *replacement : RealHttpPlatform();
}

HttpResult WithTimeLimit(HttpSession& session, std::chrono::milliseconds limit,
                         const std::function<HttpResult()>& request) {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate form returns false only when the limit passed while done was still false; only
    // then is the session aborted.
    if (!ended.wait_for(lock, limit, [&] { return done; })) session.Abort();
  });
  HttpResult result;
  try {
    result = request();
  } catch (...) {
    // An exception becomes a kOther failure so the watchdog is still stopped and joined. A
    // joinable std::thread being destroyed would terminate the program.
    result = HttpResult();
    result.error = HttpError::kOther;
    result.failure = "the request raised an exception";
  }
  {
    // done is set under the mutex before notifying, so the watchdog cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  return result;
}

void SetHttpPlatform(HttpPlatform* platform) {
  g_replacement.store(platform, std::memory_order_release);
}

}  // namespace kavrel
