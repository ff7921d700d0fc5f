#include "common/platform/background_worker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

namespace kavrel {

// Shared by the worker, its thread and the thread's stop token: a thread left
// to finish on its own keeps it alive.
struct StopToken::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<BackgroundWorker::Task> queue;
  bool running = false;  // a thread runs the queue
  bool stopRequested = false;
};

namespace {
// How often JoinUntil calls its `meanwhile` while it waits.
constexpr std::chrono::milliseconds kJoinSlice{10};
}  // namespace

bool StopToken::StopRequested() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->stopRequested;
}

bool StopToken::WaitFor(std::chrono::milliseconds duration) const {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  return shared_->changed.wait_for(lock, duration, [this] { return shared_->stopRequested; });
}

BackgroundWorker::BackgroundWorker() : shared_(std::make_shared<StopToken::Shared>()) {}

BackgroundWorker::~BackgroundWorker() {
  RequestStop();
  Join();
}

void BackgroundWorker::Drain(std::shared_ptr<StopToken::Shared> shared) {
  const StopToken token(shared);
  std::unique_lock<std::mutex> lock(shared->mutex);
  while (!shared->queue.empty() && !shared->stopRequested) {
    Task task = std::move(shared->queue.front());
    shared->queue.pop_front();
    lock.unlock();
    task(token);
    // The task's captures go before the worker counts as idle, and outside
    // the lock: freeing them may free the owner's shared state.
    task = nullptr;
    lock.lock();
  }
  std::deque<Task> dropped;
  dropped.swap(shared->queue);
  shared->running = false;
  shared->changed.notify_all();
  lock.unlock();
}

bool BackgroundWorker::Start(Task task) { return Queue(std::move(task), false); }

bool BackgroundWorker::StartIfIdle(Task task) { return Queue(std::move(task), true); }

bool BackgroundWorker::Queue(Task task, bool onlyIfIdle) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->stopRequested) return false;
    if (onlyIfIdle && shared_->running) return false;
    shared_->queue.push_back(std::move(task));
    if (shared_->running) return true;  // the running thread takes it
    shared_->running = true;
  }
  // The previous thread has left its queue and is only ending.
  if (thread_.joinable()) thread_.join();
  try {
    thread_ = std::thread(&BackgroundWorker::Drain, shared_);
  } catch (const std::system_error&) {
    std::deque<Task> dropped;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    dropped.swap(shared_->queue);
    shared_->running = false;
    shared_->changed.notify_all();
    return false;
  }
  return true;
}

void BackgroundWorker::RequestStop() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopRequested = true;
    dropped.swap(shared_->queue);
  }
  shared_->changed.notify_all();
}

void BackgroundWorker::Abandon() {
  thread_.detach();
  shared_ = std::make_shared<StopToken::Shared>();
}

void BackgroundWorker::Join() {
  if (thread_.joinable()) {
    // A task that frees its own owner cannot wait for itself.
    if (thread_.get_id() == std::this_thread::get_id()) return Abandon();
    thread_.join();
  }
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->stopRequested = false;
}

bool BackgroundWorker::JoinUntil(std::chrono::steady_clock::time_point deadline,
                                 const std::function<void()>& meanwhile) {
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    Abandon();
    return false;
  }
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    while (shared_->running) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      std::chrono::steady_clock::duration wait = deadline - now;
      if (meanwhile) wait = std::min<std::chrono::steady_clock::duration>(wait, kJoinSlice);
      if (shared_->changed.wait_for(lock, wait, [this] { return !shared_->running; })) break;
      if (meanwhile) {
        lock.unlock();
        meanwhile();
        lock.lock();
      }
    }
    if (shared_->running) {
      lock.unlock();
      Abandon();
      return false;
    }
  }
  Join();  // the thread has left its queue: returns at once
  return true;
}

bool BackgroundWorker::Idle() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return !shared_->running;
}

bool BackgroundWorker::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout, [this] { return !shared_->running; });
}

}  // namespace kavrel
