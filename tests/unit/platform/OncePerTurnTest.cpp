/*
 * Checks that OncePerTurn folds repeated asks into one run of its work on a later turn of the
 * loop. FakeLoop holds the posted work until runPending, so the tests can look at the state in
 * between or destroy the object first.
 */
#include "platform/OncePerTurn.h"

#include "support/FakeLoop.h"

#include <gtest/gtest.h>
#include <memory>

namespace torvik::once_per_turn_test {
namespace {

TEST(OncePerTurn, ManyAsksInOneTurnRunTheWorkOnceAndALaterAskRunsItAgain) {
  test::FakeLoop loop;
  int runs = 0;
  OncePerTurn once(loop, [&runs] { ++runs; });
  once.schedule();
  once.schedule();
  EXPECT_TRUE(once.isPending());
  EXPECT_EQ(runs, 0) << "the work waits for a later turn";
  loop.runPending();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(once.isPending());
  once.schedule();
  loop.runPending();
  EXPECT_EQ(runs, 2);
}

TEST(OncePerTurn, WorkAskedForByTheWorkItselfRunsOnTheNextTurn) {
  test::FakeLoop loop;
  int runs = 0;
  // Created empty so that the work can capture the pointer by reference and reach the object it
  // belongs to.
  std::unique_ptr<OncePerTurn> once;
  once = std::make_unique<OncePerTurn>(loop, [&] {
    // Only the first run asks again, or runPending might not end. The ask counts only if the
    // object no longer regards itself as pending while its work runs.
    if (++runs == 1) {
      once->schedule();
    }
  });
  once->schedule();
  loop.runPending();
  EXPECT_EQ(runs, 2);
}

TEST(OncePerTurn, WorkStillPostedWhenTheObjectIsGoneIsDropped) {
  test::FakeLoop loop;
  int runs = 0;
  auto once = std::make_unique<OncePerTurn>(loop, [&runs] { ++runs; });
  once->schedule();
  once.reset();
  loop.runPending();
  EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace torvik::once_per_turn_test
