// BackgroundWorker: runs an owner's tasks, one after another, on a thread of
// its own, and keeps the rule that no thread uses a freed object in one place.
//
// Start queues a task; a thread is made when none runs and ends once the
// queue is empty, so an idle worker holds no thread. A new thread is made
// only after the previous one has ended and been joined (under Wine a thread
// started while another one ends could wait for ever to run), and no more
// than one thread per worker exists at any time.
//
// Stopping: RequestStop marks the worker's stop token, wakes tasks waiting in
// StopToken::WaitFor and drops the tasks not started yet; a running task ends
// when it next looks at its token. Join waits for the running task to end.
// JoinUntil waits at most until a deadline: when the task is not done by then
// its thread is left to finish on its own, holding the worker's shared state
// (the stop token, the queue) alive, and the worker becomes as new. Such a
// task must therefore capture only what it owns or shares (shared_ptr), never
// its owner: owners whose destructor must not wait long keep their task state
// in shared ownership. Owners that always Join may capture `this`.
//
// Threads: the operations are meant for the owner's thread (one at a time);
// StopToken and the tasks run on the worker's thread. The destructor requests
// a stop and joins without a bound; an owner that must not wait calls
// JoinUntil first. A join on the worker's own thread (the last owner of the
// task's state freed by the task) leaves the thread to end by itself.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace kavrel {

// What a task polls to learn that its owner wants it to end.
class StopToken {
 public:
  bool StopRequested() const;
  // Sleeps for `duration` or until a stop is requested; true when it was.
  bool WaitFor(std::chrono::milliseconds duration) const;

 private:
  friend class BackgroundWorker;
  struct Shared;
  explicit StopToken(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

class BackgroundWorker {
 public:
  using Task = std::function<void(const StopToken& stop)>;

  BackgroundWorker();
  ~BackgroundWorker();  // RequestStop, then Join
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // Queues `task` behind those not yet run. False, the task dropped, when a
  // stop was requested or no thread could be made.
  bool Start(Task task);
  // Start, but only when no task runs or waits: false, the task dropped,
  // otherwise.
  bool StartIfIdle(Task task);

  void RequestStop();
  // Waits until the queued tasks have run (after RequestStop: until the
  // running one has ended) and joins the thread; a later Start runs again
  // (the stop request is cleared).
  void Join();
  // Join, waiting at most until `deadline` and calling `meanwhile` (when
  // given) every few milliseconds while it waits. False on time-out: the
  // thread then finishes on its own and the worker is as new.
  bool JoinUntil(std::chrono::steady_clock::time_point deadline,
                 const std::function<void()>& meanwhile = nullptr);

  // True when no task runs or waits.
  bool Idle() const;
  // Waits until Idle() or the time-out; answers Idle().
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

 private:
  // The thread's body: runs the queued tasks until the queue is empty or a
  // stop is requested.
  static void Drain(std::shared_ptr<StopToken::Shared> shared);
  bool Queue(Task task, bool onlyIfIdle);
  // Leaves a running thread to end by itself; the worker becomes as new.
  void Abandon();

  std::shared_ptr<StopToken::Shared> shared_;
  std::thread thread_;
};

}  // namespace kavrel
