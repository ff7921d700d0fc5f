#include "common/platform/background_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kavrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = 10s;

// A task that blocks until the test opens the gate, ignoring stop requests
// (like a request stuck in a call that does not look at its token).
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void Pass() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      reached_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    }
  }
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kWait, [this] { return reached_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool reached_ = false;
};

// Queued tasks run one after another, in order, on a thread other than the
// caller's; the worker is idle only once the last one is done.
TEST(BackgroundWorkerTest, RunsQueuedTasksInOrderOffTheCallersThread) {
  BackgroundWorker worker;
  EXPECT_TRUE(worker.Idle());
  auto gate = std::make_shared<Gate>();
  std::vector<int> order;
  std::thread::id ranOn;
  ASSERT_TRUE(worker.Start([&, gate](const StopToken&) {
    gate->Pass();
    order.push_back(1);
    ranOn = std::this_thread::get_id();
  }));
  ASSERT_TRUE(worker.Start([&](const StopToken&) { order.push_back(2); }));
  ASSERT_TRUE(gate->WaitReached());
  EXPECT_FALSE(worker.Idle());
  EXPECT_FALSE(worker.WaitUntilIdle(20ms));
  gate->Open();
  ASSERT_TRUE(worker.WaitUntilIdle(kWait));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

// A stop wakes a task sleeping on its token, drops the tasks still queued
// and refuses new ones until the join; afterwards the worker runs again.
TEST(BackgroundWorkerTest, StopWakesTheTaskDropsTheQueueAndJoinAllowsARestart) {
  BackgroundWorker worker;
  std::atomic<bool> sawStop{false};
  std::atomic<bool> queuedRan{false};
  std::promise<void> started;
  ASSERT_TRUE(worker.Start([&](const StopToken& stop) {
    started.set_value();
    sawStop = stop.WaitFor(60s);
  }));
  ASSERT_TRUE(worker.Start([&](const StopToken&) { queuedRan = true; }));
  ASSERT_EQ(started.get_future().wait_for(kWait), std::future_status::ready);
  const auto before = Clock::now();
  worker.RequestStop();
  EXPECT_FALSE(worker.Start([](const StopToken&) {}));
  worker.Join();
  EXPECT_LT(Clock::now() - before, 5s);
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(queuedRan);

  std::atomic<bool> stopSeen{true};
  ASSERT_TRUE(worker.Start([&](const StopToken& stop) { stopSeen = stop.StopRequested(); }));
  ASSERT_TRUE(worker.WaitUntilIdle(kWait));
  EXPECT_FALSE(stopSeen);
}

// StartIfIdle drops a task while another one runs.
TEST(BackgroundWorkerTest, StartIfIdleDropsATaskWhileOneRuns) {
  BackgroundWorker worker;
  auto gate = std::make_shared<Gate>();
  std::atomic<int> runs{0};
  ASSERT_TRUE(worker.StartIfIdle([&, gate](const StopToken&) {
    gate->Pass();
    ++runs;
  }));
  ASSERT_TRUE(gate->WaitReached());
  EXPECT_FALSE(worker.StartIfIdle([&](const StopToken&) { ++runs; }));
  gate->Open();
  ASSERT_TRUE(worker.WaitUntilIdle(kWait));
  EXPECT_TRUE(worker.StartIfIdle([&](const StopToken&) { ++runs; }));
  ASSERT_TRUE(worker.WaitUntilIdle(kWait));
  EXPECT_EQ(runs, 2);
}

// Each start after a finished task makes a new thread; the finished one is
// joined first (assigning over a joinable thread would end the process).
TEST(BackgroundWorkerTest, ManyStartsAfterFinishedTasksEachRun) {
  BackgroundWorker worker;
  std::atomic<int> runs{0};
  constexpr int kStarts = 200;
  for (int i = 0; i < kStarts; ++i) {
    ASSERT_TRUE(worker.Start([&](const StopToken&) { ++runs; }));
    if (i % 2 == 0) {
      ASSERT_TRUE(worker.WaitUntilIdle(kWait));
    }
  }
  worker.Join();
  EXPECT_EQ(runs, kStarts);
}

// The owner's state that a task shares; the task writes to it after the
// owner is gone.
struct SharedState {
  std::atomic<bool> finished{false};
};

// An owner whose destructor must not wait long: its worker's task blocks
// past the bound. The join returns in time, the owner is freed, and the task
// later finishes touching only what it shares (ASan reports any use of the
// freed owner or worker).
TEST(BackgroundWorkerTest, BoundedJoinReturnsInTimeAndTheTaskFinishesAfterItsOwner) {
  struct Owner {
    std::shared_ptr<SharedState> state = std::make_shared<SharedState>();
    BackgroundWorker worker;
  };
  auto gate = std::make_shared<Gate>();
  std::shared_ptr<SharedState> state;
  {
    auto owner = std::make_unique<Owner>();
    state = owner->state;
    ASSERT_TRUE(owner->worker.Start([shared = owner->state, gate](const StopToken& stop) {
      gate->Pass();
      shared->finished = stop.StopRequested();  // the stop was requested meanwhile
    }));
    ASSERT_TRUE(gate->WaitReached());
    owner->worker.RequestStop();
    const auto before = Clock::now();
    EXPECT_FALSE(owner->worker.JoinUntil(before + 100ms));
    const auto waited = Clock::now() - before;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 2s);
    EXPECT_TRUE(owner->worker.Idle());  // as new
  }  // the owner and its worker are freed while the task still blocks
  EXPECT_FALSE(state->finished);
  gate->Open();
  for (auto until = Clock::now() + kWait; !state->finished && Clock::now() < until;)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(state->finished);
}

// A bounded join that ends in time joins; `meanwhile` runs while it waits.
TEST(BackgroundWorkerTest, BoundedJoinCallsMeanwhileUntilTheTaskEnds) {
  BackgroundWorker worker;
  auto gate = std::make_shared<Gate>();
  ASSERT_TRUE(worker.Start([gate](const StopToken&) { gate->Pass(); }));
  ASSERT_TRUE(gate->WaitReached());
  int calls = 0;
  EXPECT_TRUE(worker.JoinUntil(Clock::now() + kWait, [&] {
    if (++calls == 3) gate->Open();
  }));
  EXPECT_GE(calls, 3);
  EXPECT_TRUE(worker.Idle());
  EXPECT_TRUE(worker.JoinUntil(Clock::now()));  // nothing runs: at once
}

// A task holding the last reference to its worker's owner frees it on the
// worker's own thread: the worker's destructor cannot join that thread and
// leaves it to end.
TEST(BackgroundWorkerTest, OwnerFreedByItsOwnTaskDoesNotWaitForItself) {
  struct Owner {
    BackgroundWorker worker;
  };
  auto owner = std::make_shared<Owner>();
  auto gate = std::make_shared<Gate>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(owner->worker.Start([owner, gate, done](const StopToken&) {
    gate->Pass();
    *done = true;
  }));
  ASSERT_TRUE(gate->WaitReached());
  std::weak_ptr<Owner> watch = owner;
  owner.reset();
  gate->Open();
  for (auto until = Clock::now() + kWait; !watch.expired() && Clock::now() < until;)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(*done);
}

}  // namespace
}  // namespace kavrel
