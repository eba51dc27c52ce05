/*
 * Exercises a slot that holds one probe task at a time on an event loop. Each test builds its own
 * FakeLoop and slot, fills the slot with install(), empties it with finish() and registers
 * callbacks through awaitFree(). Callbacks that had to wait run when runPending() drains the loop,
 * so their effects are checked after that call.
 */
#include "engine/ProbeSlot.h"

#include "support/FakeLoop.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::probe_slot_test {
namespace {

using test::FakeLoop;

TEST(ProbeSlot, AFreeSlotIsTakenAtOnce) {
  FakeLoop loop;
  ProbeSlot slot(loop, {});
  // Starts empty so that a callback that ran with false differs from one that did not run;
  // runPending() is not called here.
  std::optional<bool> resumed;
  slot.awaitFree([&](bool waited) {
    resumed = waited;
    slot.install(true);
  });
  EXPECT_EQ(resumed, false) << "no suspension between the check and the installation";
  EXPECT_TRUE(slot.current());
  EXPECT_TRUE(slot.isFullCycle());
}

TEST(ProbeSlot, WaitersAreServedInOrderEachBehindTheTaskBeforeIt) {
  FakeLoop loop;
  int changes = 0;
  ProbeSlot slot(loop, [&] { ++changes; });
  auto cycle = slot.install(true);
  std::vector<std::string> log;
  std::vector<std::shared_ptr<LoopTask>> installed;
  for (const std::string name : {"tick", "group", "watch"}) {
    // The name is captured by value because the callback runs after this loop iteration has ended.
    slot.awaitFree([&, name](bool waitedForFull) {
      log.push_back(name + (waitedForFull ? " after a full cycle" : ""));
      if (name != "tick") { // a tick that waited for a full cycle skips its own
        installed.push_back(slot.install(false));
      }
    });
  }
  EXPECT_EQ(slot.waiting(), 3u);

  slot.finish(cycle);
  EXPECT_TRUE(cycle->isFinished());
  EXPECT_TRUE(log.empty()) << "waiters resume from the loop, not inside finish()";
  loop.runPending();
  // The tick installs nothing, so the slot stays free and "group" runs in the same drain. "group"
  // then installs a task, which keeps "watch" queued.
  EXPECT_EQ(log, (std::vector<std::string>{"tick after a full cycle", "group after a full cycle"}));
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_FALSE(slot.isFullCycle());

  slot.finish(installed[0]);
  loop.runPending();
  EXPECT_EQ(log.back(), "watch after a full cycle") << "it waited for the cycle too";
  EXPECT_EQ(slot.waiting(), 0u);
  // Two installations and two finishes make at least four notifications; the lower bound allows
  // more.
  EXPECT_GE(changes, 4);
}

TEST(ProbeSlot, ATaskThatIsNoLongerInstalledDoesNotFreeTheSlot) {
  FakeLoop loop;
  ProbeSlot slot(loop, {});
  auto old = slot.install(false);
  slot.finish(old);
  auto current = slot.install(false);
  bool waiterRan = false;
  slot.awaitFree([&](bool) { waiterRan = true; });

  slot.finish(old); // a late second report of the old task
  loop.runPending();
  // The slot now holds another task, so the repeated report must neither empty it nor wake the
  // waiter.
  EXPECT_EQ(slot.current(), current);
  EXPECT_FALSE(waiterRan);

  slot.finish(current);
  loop.runPending();
  EXPECT_TRUE(waiterRan);
}

TEST(ProbeSlot, ATriggerArrivingWhileWaitersAreBeingWokenQueuesBehindThem) {
  FakeLoop loop;
  ProbeSlot slot(loop, {});
  auto task = slot.install(false);
  std::vector<std::string> order;
  slot.awaitFree([&](bool) { order.push_back("first"); });
  slot.finish(task);
  slot.awaitFree([&](bool) { order.push_back("late"); }); // the slot is free, but someone waits
  EXPECT_TRUE(order.empty());
  loop.runPending();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "late"}));
}

} // namespace
} // namespace torvik::probe_slot_test
