#include "platform/PacedWork.h"

#include "support/FakeLoop.h"

#include <gtest/gtest.h>
#include <memory>

namespace torvik::paced_work_test {
namespace {

using namespace std::chrono_literals;

constexpr auto kGap = 250ms;

TEST(PacedWork, TheFirstAskRunsOnTheNextTurnAndAStreamOfAsksOncePerGap) {
  test::FakeLoop loop;
  int runs = 0;
  PacedWork paced(loop, kGap, [&runs] { ++runs; });
  paced.schedule();
  paced.schedule();
  EXPECT_EQ(runs, 0) << "the work waits for a later turn";
  loop.runPending();
  EXPECT_EQ(runs, 1);

  // Asks every 10 ms for a second: one run per gap, never two within one.
  for (int i = 0; i < 100; ++i) {
    paced.schedule();
    loop.advance(10ms);
  }
  EXPECT_GE(runs, 4);
  EXPECT_LE(runs, 5);
  loop.advance(kGap);
  const int afterStream = runs;
  EXPECT_FALSE(paced.isPending()) << "the stream's last asks ran at the end of a gap";

  // After a quiet while the next ask runs at once again.
  loop.advance(1s);
  paced.schedule();
  loop.runPending();
  EXPECT_EQ(runs, afterStream + 1);
}

TEST(PacedWork, FlushRunsWaitingWorkNowAndCancelDropsIt) {
  test::FakeLoop loop;
  int runs = 0;
  PacedWork paced(loop, kGap, [&runs] { ++runs; });
  paced.schedule();
  loop.runPending();
  paced.schedule(); // within the gap: waits for its end
  paced.flush();
  EXPECT_EQ(runs, 2);
  loop.advance(kGap);
  EXPECT_EQ(runs, 2) << "the flushed work's timer does not run it again";
  paced.flush();
  EXPECT_EQ(runs, 2) << "nothing waits: nothing runs";

  paced.schedule();
  paced.cancel();
  loop.advance(kGap * 2);
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(paced.isPending());
  paced.schedule();
  loop.advance(kGap);
  EXPECT_EQ(runs, 3) << "a cancel leaves later asks alone";
}

TEST(PacedWork, WorkThatAsksAgainWaitsTheGapOrItsCostTimesTheFactorAfterItEnded) {
  struct Case {
    int costFactor;
    bool drawnLater; ///< the 100 ms are spent by what the work posts (observers drawing next turn)
    std::chrono::milliseconds rest;
  };
  // The work takes 100 ms, in the call itself or on the turn after it.
  for (const Case& c : {Case{0, false, kGap}, Case{2, false, kGap}, Case{4, false, 400ms},
                        Case{4, true, 400ms}, Case{0, true, kGap}}) {
    SCOPED_TRACE(testing::Message() << c.costFactor << (c.drawnLater ? " drawn later" : ""));
    test::FakeLoop loop;
    int runs = 0;
    std::unique_ptr<PacedWork> paced;
    paced = std::make_unique<PacedWork>(
        loop, kGap,
        [&] {
          ++runs;
          if (c.drawnLater) {
            loop.post([&loop] { loop.advance(100ms); });
          } else {
            loop.advance(100ms);
          }
          paced->schedule();
        },
        c.costFactor);
    paced->schedule();
    loop.runPending();
    EXPECT_EQ(runs, 1);
    loop.advance(c.rest - 1ms);
    EXPECT_EQ(runs, 1) << "the rest counts from the end of the work and of what it posted";
    loop.advance(1ms);
    EXPECT_EQ(runs, 2);
    paced->cancel();
  }
}

TEST(PacedWork, WorkWaitingWhenTheObjectIsGoneIsDropped) {
  test::FakeLoop loop;
  int runs = 0;
  auto paced = std::make_unique<PacedWork>(loop, kGap, [&runs] { ++runs; });
  paced->schedule();
  paced.reset();
  loop.runPending();
  auto again = std::make_unique<PacedWork>(loop, kGap, [&runs] { ++runs; });
  again->schedule();
  loop.runPending();
  again->schedule(); // on a timer now
  again.reset();
  loop.advance(kGap);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

} // namespace
} // namespace torvik::paced_work_test
