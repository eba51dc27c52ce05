#include "platform/RunThenPost.h"

#include "platform/WorkerPool.h"
#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace torvik::run_then_post_test {
namespace {

using test::FakeLoop;
using test::ManualExecutor;

TEST(RunThenPost, DeliversTheResultOnTheLoop) {
  FakeLoop loop;
  ManualExecutor executor;
  OwnerGuard guard;
  std::optional<int> delivered;
  runThenPost(
      executor, loop, guard.weak(), [](std::stop_token) { return 6 * 7; },
      [&](int value) { delivered = value; });
  EXPECT_EQ(executor.queued(), 1u);
  executor.runAll();
  EXPECT_FALSE(delivered) << "the result must wait for the loop";
  loop.runPending();
  EXPECT_EQ(delivered, 42);
}

TEST(RunThenPost, DropsResultsOfGoneOwnersAndStoppedWork) {
  struct Case {
    const char* name;
    bool ownerGoneBeforeWork;
    bool ownerGoneBeforeDelivery;
    bool stopBeforeWork;
    bool stopBeforeDelivery;
    bool workRuns;
  };
  const Case cases[] = {
      {"owner gone before the work starts", true, false, false, false, false},
      {"owner gone while the result waits", false, true, false, false, true},
      {"stopped before the work starts", false, false, true, false, false},
      {"stopped while the result waits", false, false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLoop loop;
    ManualExecutor executor;
    auto guard = std::make_unique<OwnerGuard>();
    bool worked = false;
    bool delivered = false;
    auto stop = runThenPost(
        executor, loop, guard->weak(),
        [&](std::stop_token) {
          worked = true;
          return 1;
        },
        [&](int) { delivered = true; });
    if (c.ownerGoneBeforeWork) {
      guard.reset();
    }
    if (c.stopBeforeWork) {
      stop.request_stop();
    }
    executor.runAll();
    if (c.ownerGoneBeforeDelivery) {
      guard.reset();
    }
    if (c.stopBeforeDelivery) {
      stop.request_stop();
    }
    loop.runPending();
    EXPECT_EQ(worked, c.workRuns);
    EXPECT_FALSE(delivered);
  }
}

TEST(RunThenPost, LongWorkSeesTheStopRequest) {
  FakeLoop loop;
  ManualExecutor executor;
  OwnerGuard guard;
  bool sawStop = false;
  std::stop_source stop;
  stop = runThenPost(
      executor, loop, guard.weak(),
      [&](std::stop_token token) {
        stop.request_stop(); // as if the owner cancelled while the work ran
        sawStop = token.stop_requested();
      },
      [] {});
  executor.runAll();
  EXPECT_TRUE(sawStop);
}

TEST(WorkerPool, RunsEveryJobOnAnotherThread) {
  std::mutex mutex;
  std::condition_variable changed;
  int done = 0;
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> ranElsewhere{true};
  {
    WorkerPool pool(2, "test-pool");
    for (int i = 0; i < 8; ++i) {
      pool.submit([&] {
        if (std::this_thread::get_id() == caller) {
          ranElsewhere = false;
        }
        std::lock_guard lock(mutex);
        ++done;
        changed.notify_all();
      });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return done == 8; }));
  }
  EXPECT_TRUE(ranElsewhere);
}

TEST(WorkerPool, AJobQueuedByARunningJobWhileThePoolShutsDownNeverRuns) {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool released = false;
  std::atomic<bool> lateJobRan{false};
  {
    WorkerPool pool(1, "test-pool");
    // The running job queues a follow-up once the destructor has begun: it is let go when the
    // destructor drops the queued job that holds `token`.
    pool.submit([&] {
      std::unique_lock lock(mutex);
      started = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
      lock.unlock();
      pool.submit([&] { lateJobRan = true; });
    });
    std::shared_ptr<void> token(nullptr, [&](void*) {
      std::lock_guard lock(mutex);
      released = true;
      changed.notify_all();
    });
    pool.submit([token = std::move(token)] {});
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
  }
  EXPECT_FALSE(lateJobRan);
}

} // namespace
} // namespace torvik::run_then_post_test
