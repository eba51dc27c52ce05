/*
 * Exercises QtLoop on a real Qt event loop, which turns only while processUntil() or a direct call
 * processes events. Tasks and timers are queued from the test's thread or a worker, and their
 * callbacks set flags or fill lists that the test then waits on. What must not happen is checked
 * after a later timer has run or the pending events have been processed. The tests need a
 * QCoreApplication, and the test's thread acts as the loop thread.
 */
#include "ui/base/QtLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace torvik::qt_loop_test {
namespace {

using namespace std::chrono_literals;

/// Runs the event loop until the condition holds or a generous deadline passes.
bool processUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  QDeadlineTimer deadline(limit);
  // The condition is tested before the deadline, so one that came true in the last turn still
  // counts.
  while (!condition()) {
    if (deadline.hasExpired()) {
      return false;
    }
    // The limit of 20 ms returns control under a steady stream of events, so that the condition
    // and the deadline are looked at again.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(QtLoop, RunsPostedTasksOnTheLoopThreadInOrderFromAnyThread) {
  QtLoop loop;
  std::mutex mutex;
  std::vector<int> order;
  std::vector<QThread*> threads;
  auto record = [&](int value) {
    // Guards the lists even if a task ran on the worker, so that such an error shows in the checks
    // below and not as a data race.
    std::lock_guard lock(mutex);
    order.push_back(value);
    threads.push_back(QThread::currentThread());
  };
  // Posted before the worker starts, and the worker is joined before any event is processed, so
  // the only right order is 1 to 50.
  loop.post([&] { record(1); });
  std::thread worker([&] {
    for (int i = 2; i <= 50; ++i) {
      loop.post([&, i] { record(i); });
    }
  });
  worker.join();
  ASSERT_TRUE(processUntil([&] {
    std::lock_guard lock(mutex);
    return order.size() == 50;
  }));
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i], static_cast<int>(i) + 1);
    EXPECT_EQ(threads[i], QThread::currentThread());
  }
}

TEST(QtLoop, NothingRunsBeforeTheLoopTurns) {
  QtLoop loop;
  bool ran = false;
  loop.post([&] { ran = true; });
  loop.after(0ms, [&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(processUntil([&] { return ran; }));
}

TEST(QtLoop, TimersNeverFireEarlyAndFireInDeadlineOrder) {
  QtLoop loop;
  std::vector<int> fired;
  // Read before the timers start, so the time measured cannot come out shorter than the real wait.
  const auto start = loop.now();
  Loop::Clock::time_point firstAt{};
  // The longer wait is started first, so firing in order of starting would give 2, 1 and fail.
  loop.after(120ms, [&] { fired.push_back(2); });
  loop.after(40ms, [&] {
    firstAt = loop.now();
    fired.push_back(1);
  });
  ASSERT_TRUE(processUntil([&] { return fired.size() == 2; }));
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
  EXPECT_GE(firstAt - start, 40ms);
}

TEST(QtLoop, CancelledTimersNeverFire) {
  struct Case {
    const char* name;
    bool cancelFromWorker;
  };
  for (const Case& c : {Case{"loop thread", false}, Case{"worker thread", true}}) {
    SCOPED_TRACE(c.name);
    QtLoop loop;
    bool cancelledRan = false;
    bool witnessRan = false;
    const auto id = loop.after(30ms, [&] { cancelledRan = true; });
    if (c.cancelFromWorker) {
      std::thread([&] { loop.cancel(id); }).join();
    } else {
      loop.cancel(id);
    }
    // Due well after the cancelled timer's 30 ms: once this one has run, the other would have run
    // too.
    loop.after(90ms, [&] { witnessRan = true; });
    ASSERT_TRUE(processUntil([&] { return witnessRan; }));
    EXPECT_FALSE(cancelledRan);
  }
}

TEST(QtLoop, TimersStartedFromAWorkerRunOnTheLoopThreadAndCanBeCancelledBeforeTheyStart) {
  QtLoop loop;
  std::atomic<bool> ran{false};
  std::atomic<bool> cancelledRan{false};
  QThread* ranOn = nullptr;
  std::thread([&] {
    loop.after(10ms, [&] {
      // A plain pointer, written before the atomic flag and read only after the flag is seen as
      // true, which makes the read well ordered.
      ranOn = QThread::currentThread();
      ran = true;
    });
    // Cancelled before the loop thread has even created its timer.
    loop.cancel(loop.after(10ms, [&] { cancelledRan = true; }));
  }).join();
  ASSERT_TRUE(processUntil([&] { return ran.load(); }));
  EXPECT_EQ(ranOn, QThread::currentThread());
  bool settled = false;
  // Waits past the 10 ms of the cancelled timer, so a late firing would still be caught.
  loop.after(60ms, [&] { settled = true; });
  ASSERT_TRUE(processUntil([&] { return settled; }));
  EXPECT_FALSE(cancelledRan.load());
}

TEST(QtLoop, CancellingUnknownOrFiredTimersIsHarmless) {
  QtLoop loop;
  int runs = 0;
  const auto id = loop.after(0ms, [&] { ++runs; });
  ASSERT_TRUE(processUntil([&] { return runs == 1; }));
  loop.cancel(id);
  loop.cancel(987654);
  // A timer may cancel itself, or start another, while it runs.
  Loop::TimerId self = 0;
  // The callback captures self by reference because the id is known only once after() returns;
  // that works since nothing runs before the loop turns.
  self = loop.after(0ms, [&] {
    loop.cancel(self);
    loop.after(0ms, [&] { ++runs; });
  });
  EXPECT_TRUE(processUntil([&] { return runs == 2; }));
}

TEST(QtLoop, DestroyingTheLoopDropsWhatIsStillQueued) {
  // Declared outside the inner scope, so a callback that outlived the loop would still write to a
  // live variable and fail the check.
  bool ran = false;
  {
    QtLoop loop;
    loop.post([&] { ran = true; });
    loop.after(0ms, [&] { ran = true; });
  }
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(ran);
}

TEST(QtLoop, AFloodOfPostedTasksLetsTimersAndSocketSignalsThrough) {
  // Work that posts more work as it runs (results that start the next probes), and a worker
  // that posts a result every few microseconds: the loop must still turn to its timers (the status
  // writer's wait) and its sockets (a termination signal's byte).
  QtLoop loop;
  std::atomic<bool> flooding{true};
  // Each run spins for 200 microseconds and posts itself again. Six are started, so there is about
  // 1.2 ms of work queued at any time until flooding turns false.
  std::function<void()> busy = [&] {
    const auto until = Loop::Clock::now() + 200us;
    while (Loop::Clock::now() < until) {
    }
    if (flooding) {
      loop.post(busy);
    }
  };
  for (int i = 0; i < 6; ++i) {
    loop.post(busy);
  }
  std::thread worker([&] {
    while (flooding) {
      loop.post([] {});
      std::this_thread::sleep_for(20us);
    }
  });
  int ends[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  QSocketNotifier notifier(ends[0], QSocketNotifier::Read);
  bool signalled = false;
  QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
    char byte = 0;
    // Takes the byte out of the socket, or the notifier would keep firing.
    [[maybe_unused]] const auto read = ::read(ends[0], &byte, 1);
    signalled = true;
  });
  bool timerFired = false;
  // The byte is written only when the timer fires, so the socket signal depends on the timer
  // getting through first.
  loop.after(100ms, [&] {
    timerFired = true;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(ends[1], &byte, 1);
  });
  const bool through = processUntil([&] { return timerFired && signalled; }, 20s);
  // The order matters: clearing the flag ends both the worker and the reposting, the join makes
  // sure that no new post comes, and only then can the queue be emptied.
  flooding = false;
  worker.join();
  processUntil([] { return false; }, 100ms); // the last posts run while the loop is still there
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_TRUE(through) << "timer " << timerFired << ", socket " << signalled;
}

TEST(QtLoop, NowFollowsTheSteadyClock) {
  QtLoop loop;
  const auto before = Loop::Clock::now();
  const auto now = loop.now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, Loop::Clock::now());
}

} // namespace
} // namespace torvik::qt_loop_test
