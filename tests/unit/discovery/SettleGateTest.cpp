#include "discovery/SettleGate.h"

#include "support/FakeLoop.h"

#include <gtest/gtest.h>

namespace torvik::settle_gate_test {
namespace {

using namespace std::chrono_literals;

constexpr auto kSettle = 500ms;
constexpr auto kGap = 2000ms;

// A gate on virtual time whose comparisons the test answers.
struct GateKit {
  test::FakeLoop loop;
  int checks = 0;
  int reports = 0;
  SettleGate gate{loop, kSettle, kGap, [this] { ++checks; }, [this] { ++reports; }};

  /// One event that settles and is found to be a change (or not).
  void change(bool changed = true) {
    gate.eventArrived();
    const int before = checks;
    loop.advance(kSettle);
    ASSERT_EQ(checks, before + 1);
    gate.checked(changed);
  }
};

TEST(SettleGate, ABurstIsComparedOnceWhenNoEventCameForTheSettleTime) {
  GateKit kit;
  for (int i = 0; i < 10; ++i) {
    kit.gate.eventArrived();
    kit.loop.advance(kSettle - 1ms);
  }
  EXPECT_EQ(kit.checks, 0) << "each event starts the settle time again";
  kit.loop.advance(1ms);
  EXPECT_EQ(kit.checks, 1);
  EXPECT_EQ(kit.reports, 0) << "nothing is reported before the comparison says so";
  kit.gate.checked(true);
  EXPECT_EQ(kit.reports, 1);
  kit.loop.advance(kGap * 2);
  EXPECT_EQ(kit.checks, 1);
  EXPECT_EQ(kit.reports, 1);
}

TEST(SettleGate, EventsThatChangedNothingAreNotReported) {
  GateKit kit;
  kit.change(false);
  kit.loop.advance(kGap * 2);
  EXPECT_EQ(kit.reports, 0);
  EXPECT_EQ(kit.loop.pendingTimers(), 0u);
}

TEST(SettleGate, ReportsKeepTheMinimumGap) {
  GateKit kit;
  kit.change();
  ASSERT_EQ(kit.reports, 1);
  const auto first = kit.loop.now();
  kit.change(); // found kSettle after the first report
  EXPECT_EQ(kit.reports, 1);
  kit.loop.advance(kGap - kSettle - 1ms);
  EXPECT_EQ(kit.reports, 1);
  kit.loop.advance(1ms);
  EXPECT_EQ(kit.reports, 2);
  EXPECT_EQ(kit.loop.now() - first, kGap);
  // Once the gap has passed, a change is reported as soon as it has settled.
  kit.loop.advance(kGap);
  kit.change();
  EXPECT_EQ(kit.reports, 3);
}

TEST(SettleGate, AChangeWaitingForTheGapSurvivesLaterEventsThatChangeNothing) {
  GateKit kit;
  kit.change();
  kit.change();      // held back by the gap …
  kit.change(false); // … then events that change nothing measurable while it waits
  kit.loop.advance(kGap);
  EXPECT_EQ(kit.reports, 2);
  kit.loop.advance(kGap * 2);
  EXPECT_EQ(kit.reports, 2);
}

TEST(SettleGate, ChangesWhileWaitingForTheGapAreReportedTogether) {
  GateKit kit;
  kit.change();
  kit.change();
  kit.change();
  kit.loop.advance(kGap * 2);
  EXPECT_EQ(kit.reports, 2);
}

TEST(SettleGate, NothingIsReportedWhileEventsStillSettle) {
  GateKit kit;
  kit.change();
  kit.change(); // waits for the gap
  kit.loop.advance(kGap - kSettle - 200ms);
  kit.gate.eventArrived(); // the gap ends while this event settles
  kit.loop.advance(kSettle - 1ms);
  EXPECT_EQ(kit.reports, 1);
  kit.loop.advance(1ms);
  ASSERT_EQ(kit.checks, 3);
  kit.gate.checked(false);
  EXPECT_EQ(kit.reports, 2);
}

TEST(SettleGate, EventsDuringAComparisonAreComparedAgainAfterIt) {
  GateKit kit;
  kit.gate.eventArrived();
  kit.loop.advance(kSettle);
  ASSERT_EQ(kit.checks, 1);
  // The file changes again while the first comparison runs, and settles before it ends.
  kit.gate.eventArrived();
  kit.loop.advance(kSettle);
  EXPECT_EQ(kit.checks, 1) << "one comparison at a time";
  kit.gate.checked(false);
  EXPECT_EQ(kit.checks, 2) << "the first comparison may have missed the change";
  kit.gate.checked(true);
  EXPECT_EQ(kit.reports, 1);
}

TEST(SettleGate, AChangeFoundWhileNewEventsSettleWaitsForThem) {
  GateKit kit;
  kit.gate.eventArrived();
  kit.loop.advance(kSettle);
  kit.gate.eventArrived();
  kit.gate.checked(true);
  EXPECT_EQ(kit.reports, 0);
  kit.loop.advance(kSettle);
  ASSERT_EQ(kit.checks, 2);
  kit.gate.checked(false);
  EXPECT_EQ(kit.reports, 1) << "the change found first is still due";
}

TEST(SettleGate, LeavesNoTimerBehind) {
  test::FakeLoop loop;
  {
    SettleGate gate(
        loop, kSettle, kGap, [] {}, [] {});
    gate.eventArrived();
    ASSERT_EQ(loop.pendingTimers(), 1u);
  }
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

} // namespace
} // namespace torvik::settle_gate_test
