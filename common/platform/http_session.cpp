#include "common/platform/http_session.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kavrel {

namespace {
std::atomic<HttpPlatform*> g_replacement{nullptr};
}  // namespace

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
    if (!ended.wait_for(lock, limit, [&] { return done; })) session.Abort();
  });
  HttpResult result;
  try {
    result = request();
  } catch (...) {
    result = HttpResult();
    result.failure = "the request raised an exception";
  }
  {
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
