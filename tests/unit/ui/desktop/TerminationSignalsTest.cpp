#include "ui/desktop/TerminationSignals.h"

#include <QSignalSpy>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace torvik::termination_signals_test {
namespace {

using namespace std::chrono_literals;

// A session ending, Ctrl+C, the terminal closing and Ctrl+\ all quit the same way.
TEST(TerminationSignals, ASignalReachesTheMainLoopAsOneQuitRequest) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(number);
    TerminationSignals signals(1h);
    ASSERT_TRUE(signals.isWatching());
    QSignalSpy quit(&signals, &TerminationSignals::quitRequested);
    std::raise(number);
    ASSERT_TRUE(quit.wait(10000));
    EXPECT_EQ(quit.count(), 1);
  }
}

// The process's main thread never returns to its loop: only the watching thread can end it. It
// stops the children first, then ends by the signal, as the signal's default action would.
void stuckAfter(int signals, TerminationPolicy::Clock::duration grace, int number = SIGTERM) {
  TerminationSignals termination(grace);
  termination.setChildStopper([] { std::fputs("children stopped\n", stderr); });
  for (int i = 0; i < signals; ++i) {
    std::raise(number);
  }
  // Were the process never ended, the alarm would end it by another signal: a failure, not a hang.
  ::alarm(60);
  for (;;) {
    ::pause();
  }
}

TEST(TerminationSignalsDeathTest, ASecondSignalEndsAStuckProcessAfterStoppingItsChildren) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stuckAfter(2, 1h), testing::KilledBySignal(SIGTERM), "children stopped");
  EXPECT_EXIT(stuckAfter(2, 1h, SIGHUP), testing::KilledBySignal(SIGHUP), "children stopped");
}

TEST(TerminationSignalsDeathTest, AFirstSignalNotTakenUpInTimeEndsAStuckProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stuckAfter(1, 100ms), testing::KilledBySignal(SIGTERM), "children stopped");
}

} // namespace
} // namespace torvik::termination_signals_test
