/*
 * Checks when callbacks are told: a LoopTask's waiters once it finishes, and a Signal's observers
 * on each emit. Both tests append to a list of strings, so a missing, doubled or misplaced call
 * shows. Cancelling a task raises its stop token but tells no waiter; finish does that.
 */
#include "platform/LoopTask.h"

#include "platform/Signal.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::loop_task_test {
namespace {

TEST(LoopTask, TellsItsWaitersOnceInOrderAndLateWaitersAtOnce) {
  auto task = LoopTask::make();
  std::vector<std::string> told;
  task->whenFinished([&] { told.push_back("first"); });
  task->whenFinished([&] { told.push_back("second"); });
  EXPECT_TRUE(told.empty());
  task->cancel();
  EXPECT_TRUE(task->isCancelled());
  EXPECT_TRUE(task->stopToken().stop_requested());
  EXPECT_FALSE(task->isFinished()) << "cancelled work still finishes on its own";
  task->finish();
  // A second finish must tell nobody again.
  task->finish();
  task->whenFinished([&] { told.push_back("late"); });
  EXPECT_EQ(told, (std::vector<std::string>{"first", "second", "late"}));
}

TEST(Signal, ObserversMayLeaveOrJoinWhileBeingTold) {
  Signal<int> signal;
  std::vector<std::string> told;
  // Declared ahead because the first observer captures it by reference before the second one is
  // connected.
  Signal<int>::Connection second = 0;
  signal.connect([&](int value) {
    told.push_back("first " + std::to_string(value));
    // The second observer is still told in this round and gone in the next. Each round also adds
    // one observer, first heard a round later, so emit 2 gives one `joined 2`, not two.
    signal.disconnect(second);
    signal.connect([&](int later) { told.push_back("joined " + std::to_string(later)); });
  });
  second = signal.connect([&](int value) { told.push_back("second " + std::to_string(value)); });
  signal.emit(1);
  EXPECT_EQ(told, (std::vector<std::string>{"first 1", "second 1"}))
      << "changes take effect from the next emit";
  told.clear();
  signal.emit(2);
  EXPECT_EQ(told, (std::vector<std::string>{"first 2", "joined 2"}));
}

} // namespace
} // namespace torvik::loop_task_test
