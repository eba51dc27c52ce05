/*
 * Drives the engine through EngineKit with a hand-stepped loop and executor, and counts
 * discoveries, probes and pending timers to pin down when checks begin, queue behind one another
 * and end. Where the outcome alone matters, a test lets the kit settle. Where a check must be
 * caught half done, it runs single executor jobs and loop turns, and that order of steps is part
 * of the test. A check passes from discovery on the executor, back through the loop, to its
 * probes, whose results are applied on the loop again.
 */
#include "EngineTestKit.h"
#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"
#include "support/FakeWakeAlarm.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace torvik::health_monitor_triggers_test {
namespace {

using namespace std::chrono_literals;
using test::EngineKit;
using test::entry;
using test::failed;
using test::RecordingWriter;
namespace Keys = AppPreferences::Keys;

TEST(HealthMonitorStart, PreparesTheEnvironmentThenChecksEverythingOnce) {
  EngineKit kit;
  kit.discovered = {entry("alpha"), entry("beta")};
  HealthMonitor& engine = kit.make();
  engine.start();
  // The engine counts as started at once, before its environment job has run. Discovery has to
  // wait for that job, which is why one executor job is stepped by hand before settling.
  EXPECT_TRUE(engine.hasStarted());
  EXPECT_EQ(kit.discoveries, 0) << "nothing before the environment is ready";
  kit.executor.runOne(); // the environment
  EXPECT_EQ(kit.environmentPrepared, 1);
  kit.settle();
  EXPECT_EQ(kit.discoveries, 1);
  EXPECT_EQ(kit.probedNames(), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_TRUE(engine.hasCompletedFirstPass());
  EXPECT_EQ(kit.snapshot("alpha")->state, HealthState::healthy);
  EXPECT_EQ(kit.sessionDropReads, 1);

  engine.start();
  kit.settle();
  EXPECT_EQ(kit.discoveries, 1) << "a second start changes nothing";
  EXPECT_EQ(kit.environmentPrepared, 1);
}

TEST(HealthMonitorTimer, TicksAtTheStoredInterval) {
  struct Case {
    const char* name;
    std::optional<DefaultsValue> stored;
    std::optional<std::chrono::seconds> interval; // nothing: no timer
  };
  // A stored 120 lies 60 away from 60 but 180 away from 300, so it becomes 60. An absent or
  // negative value falls back to 900, while zero means no timer at all.
  const Case cases[] = {
      {"absent", std::nullopt, 900s},
      {"manual", DefaultsValue(0), std::nullopt},
      {"five minutes", DefaultsValue(300), 300s},
      {"120 is nearest to a minute", DefaultsValue(120), 60s},
      {"negative", DefaultsValue(-5), 900s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineKit kit;
    // For the absent case the key stays unset, so the engine has to find its own default.
    if (c.stored) {
      kit.defaults->set(Keys::kProbeInterval, *c.stored);
    }
    HealthMonitor& engine = kit.make();
    kit.startAndSettle();
    EXPECT_EQ(engine.hasTimer(), c.interval.has_value());
    // The check at the start happens in the manual case too; zero switches off the repeats, not
    // the first pass.
    EXPECT_EQ(kit.discoveries, 1);
    if (!c.interval) {
      EXPECT_EQ(kit.loop.pendingTimers(), 0u) << "no timer while idle";
      continue;
    }
    // For 900 s the clock stops at 899, 900 and 1800. The first two stops pin the exact second of
    // the tick, the third shows that the timer arms itself again for a full interval.
    kit.advance(*c.interval - 1s);
    EXPECT_EQ(kit.discoveries, 1);
    kit.advance(1s);
    EXPECT_EQ(kit.discoveries, 2);
    kit.advance(*c.interval);
    EXPECT_EQ(kit.discoveries, 3);
  }
}

TEST(HealthMonitorTimer, ATickRereadsTheKnownFilesWithoutAWalk) {
  EngineKit kit;
  auto ops = kit.operations();
  std::vector<std::vector<std::string>> knownReads;
  // The replacement records its arguments and leaves kit.discoveries alone. That counter therefore
  // stands for walks, and knownReads for re-reads of known files.
  ops.discoverKnownFiles = [&](const std::vector<std::string>& files, std::stop_token) {
    knownReads.push_back(files);
    return kit.discovered;
  };
  kit.discovered = {entry("a"), test::scanned("s", "/p/mcp.json")};
  HealthMonitor& engine = kit.make(std::move(ops));
  kit.startAndSettle();
  // Just the scanned entry contributes its file; the plain entry "a" adds nothing to the list the
  // tick will read.
  EXPECT_EQ(engine.knownScanFiles(), std::vector<std::string>{"/p/mcp.json"});
  kit.advance(900s);
  EXPECT_EQ(kit.discoveries, 1);
  ASSERT_EQ(knownReads.size(), 1u);
  EXPECT_EQ(knownReads[0], std::vector<std::string>{"/p/mcp.json"});
}

TEST(HealthMonitorTimer, ChangingTheIntervalRestartsTheWait) {
  EngineKit kit;
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  // The old tick would come at 900 s. Restarting at 800 with an interval of 300 puts the new one
  // at 1100, so the 299 s step to 1099 passes the old moment and must stay quiet.
  kit.advance(800s);
  kit.defaults->set(Keys::kProbeInterval, 300);
  engine.restartTimer();
  kit.advance(299s);
  EXPECT_EQ(kit.discoveries, 1) << "the old tick at 900 s is gone and the new one is a full interval away";
  kit.advance(1s);
  EXPECT_EQ(kit.discoveries, 2);
  kit.defaults->set(Keys::kProbeInterval, 0);
  engine.restartTimer();
  EXPECT_FALSE(engine.hasTimer());
  EXPECT_EQ(kit.loop.pendingTimers(), 0u);
}

TEST(HealthMonitorTimer, TimeSpentSuspendedCountsTowardsTheNextCheck) {
  struct Case {
    const char* name;
    std::chrono::seconds suspended; ///< at 5 minutes into the 15-minute interval
    bool alarm;                     ///< a wake alarm rings at the resume
    std::chrono::seconds checkedAfterResume;
  };
  // After 5 of 15 minutes, 10 remain. Four hours asleep overshoot the due time, noticed at once
  // with an alarm or within 60 s without one; 10 minutes hit it exactly; 4 minutes leave 6 to
  // wait.
  const Case cases[] = {
      {"long sleep, rechecked on the loop", 4h, false, 60s},
      {"long sleep, the alarm wakes at the resume", 4h, true, 0s},
      {"sleep that ends exactly at the due time", 10min, true, 0s},
      {"short sleep leaves the rest of the interval", 4min, false, 6min},
      {"short sleep with the alarm", 4min, true, 6min},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeWakeAlarm alarm; // outlives the engine, which cancels it on the way out
    EngineKit kit;
    if (c.alarm) {
      kit.wakeAlarm = &alarm;
    }
    kit.make();
    kit.startAndSettle();
    kit.advance(5min);
    kit.suspend(c.suspended);
    // The alarm's moment is on a clock that includes sleep, so the suspended time is added to the
    // loop's own. With the start as zero, 5 min + 4 min = 9 stays below 15 and the alarm is
    // silent, while 5 min + 10 min reaches it.
    if (c.alarm && kit.loop.now().time_since_epoch() + kit.suspended >= *alarm.moment) {
      alarm.ring(); // the kernel ends the wait at the resume that passed the moment
      kit.settle();
    }
    // With nothing left to wait, the check has already run while settling after the ring, and
    // taking a second off zero would give a negative step.
    if (c.checkedAfterResume > 0s) {
      kit.advance(c.checkedAfterResume - 1s);
      EXPECT_EQ(kit.discoveries, 1) << "not before the due time on the continuous clock";
      kit.advance(1s);
    }
    EXPECT_EQ(kit.discoveries, 2);
    // The next interval counts from that check, on the same clock.
    kit.advance(15min - 1s);
    EXPECT_EQ(kit.discoveries, 2);
    kit.advance(1s);
    EXPECT_EQ(kit.discoveries, 3);
  }
}

TEST(HealthMonitorTimer, IdleEngineHoldsOneTimerAndStoppingEndsItsAlarm) {
  test::FakeWakeAlarm alarm;
  EngineKit kit;
  kit.wakeAlarm = &alarm;
  // 14400 s is 4 hours, the distance to the alarm expected below.
  kit.defaults->set(Keys::kProbeInterval, 14400);
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  ASSERT_TRUE(alarm.moment);
  EXPECT_EQ(*alarm.moment, kit.loop.now().time_since_epoch() + 4h);
  // Ten steps of 17 minutes make 170, short of the 240-minute interval. No check falls due in the
  // loop, so the count of one is about an engine that just waits.
  for (int i = 0; i < 10; ++i) {
    kit.advance(17min);
    EXPECT_EQ(kit.loop.pendingTimers(), 1u);
  }
  engine.stop();
  EXPECT_FALSE(alarm.moment);
  EXPECT_EQ(kit.loop.pendingTimers(), 0u);
  // A ring that comes after the stop, and the time at which the check was due, must both pass
  // without a discovery.
  alarm.ring();
  kit.advance(4h);
  EXPECT_EQ(kit.discoveries, 1);
}

TEST(HealthMonitorSlot, ATickDuringACheckOfAllWaitsAndThenSkips) {
  EngineKit kit;
  kit.discovered = {entry("a")};
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  // Moving the loop alone leaves executor jobs queued, so the check of all can be held between its
  // discovery and its probe when the tick arrives.
  kit.loop.advance(899s);
  engine.refreshAll();
  kit.loop.runPending();
  kit.executor.runOne(); // the check-all's discovery; its probe is still queued
  kit.loop.advance(1s);  // the tick fires while the check-all runs
  EXPECT_TRUE(engine.probeTask());
  EXPECT_TRUE(engine.probeTaskIsFullCycle());
  kit.settle();
  EXPECT_EQ(kit.discoveries, 2) << "the tick found a full cycle and did nothing";
  // The skipped tick came at 900 s, so the next is due at 1800 and not a full interval after the
  // check of all ended. This step reaches 1799.
  kit.advance(899s);
  EXPECT_EQ(kit.discoveries, 2);
  kit.advance(1s);
  EXPECT_EQ(kit.discoveries, 3) << "the timer goes on from the skipped tick";
}

TEST(HealthMonitorSlot, ATickDuringAOneGroupCheckRunsItsOwnCycleAfterIt) {
  EngineKit kit;
  kit.discovered = {entry("a")};
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  kit.loop.advance(899s);
  engine.refresh("a");
  // The tick comes at 900 s while the check of "a" holds the slot. Unlike a full cycle, that check
  // does not cover the other servers, so the tick may not be skipped.
  kit.loop.advance(1s);
  EXPECT_FALSE(engine.probeTaskIsFullCycle());
  kit.settle();
  EXPECT_EQ(kit.discoveries, 3) << "the group check and then the tick's own cycle";
  // One probe each for the start, the named check and the tick's cycle, as there is a single
  // server.
  EXPECT_EQ(kit.probes.size(), 3u);
}

TEST(HealthMonitorSlot, AOneGroupCheckWaitsBehindAFullCycle) {
  EngineKit kit;
  kit.discovered = {entry("a"), entry("b")};
  HealthMonitor& engine = kit.make();
  engine.start();
  kit.executor.runOne(); // environment
  kit.loop.runPending();
  kit.executor.runOne(); // the cycle's discovery
  kit.loop.runPending(); // the cycle's two probes are queued
  bool groupDone = false;
  engine.refresh("b", [&] { groupDone = true; });
  EXPECT_EQ(kit.discoveries, 1) << "the group check must not run alongside the cycle";
  // One of the cycle's two probes ends here. The slot must stay taken until the second has ended
  // too, so there is still no new discovery.
  kit.executor.runOne();
  kit.loop.runPending();
  EXPECT_EQ(kit.discoveries, 1);
  kit.settle();
  EXPECT_TRUE(groupDone);
  EXPECT_EQ(kit.discoveries, 2);
  // The first "a" and "b" belong to the cycle, the last "b" to the named check that waited for it.
  EXPECT_EQ(kit.probedNames(), (std::vector<std::string>{"a", "b", "b"}));
  EXPECT_FALSE(engine.probeTask());
}

TEST(HealthMonitorSlot, TwoChecksOfAllInARowRunOneAfterTheOther) {
  EngineKit kit;
  kit.discovered = {entry("a")};
  // The engine is never started here: an explicit check works without start() and its timer.
  HealthMonitor& engine = kit.make();
  int finished = 0;
  engine.refreshAll([&] { ++finished; });
  engine.refreshAll([&] { ++finished; });
  kit.settle();
  EXPECT_EQ(finished, 2);
  // The order is the proof. Two overlapping checks would log both discoveries before the second
  // probe.
  EXPECT_EQ(kit.log, (std::vector<std::string>{"discover", "probe a", "discover", "probe a"}));
  EXPECT_EQ(engine.refreshHolds(), 0);
}

TEST(HealthMonitorRefresh, StartRefreshAllSharesOneTaskAndHoldsTheIndicatorUntilItEnds) {
  EngineKit kit;
  kit.discovered = {entry("a")};
  HealthMonitor& engine = kit.make();
  std::vector<bool> indicator;
  // Records the indicator's value at each announced change. The list {true, false} at the end
  // shows that two callers cause one switch on and one switch off, with no flicker between.
  engine.changed().connect([&](MonitorField field) {
    if (field == MonitorField::isRefreshing) {
      indicator.push_back(engine.isRefreshing());
    }
  });
  auto first = engine.startRefreshAll();
  EXPECT_TRUE(engine.isRefreshing()) << "the indicator shows before the check has begun";
  auto second = engine.startRefreshAll();
  EXPECT_EQ(first, second);
  bool waited = false;
  first->whenFinished([&] { waited = true; });
  kit.settle();
  EXPECT_TRUE(waited);
  EXPECT_FALSE(engine.isRefreshing());
  EXPECT_EQ(engine.refreshHolds(), 0);
  EXPECT_EQ(indicator, (std::vector<bool>{true, false}));
  EXPECT_EQ(kit.cyclesFinished, 1);
  EXPECT_EQ(kit.discoveries, 1);
  EXPECT_FALSE(engine.refreshAllTask());
  EXPECT_NE(engine.startRefreshAll(), first) << "a finished task is not handed out again";
}

TEST(HealthMonitorRefresh, OneNameIsCheckedWithinItsBackOffButNotWhenHeldOffOrPaused) {
  EngineKit kit;
  ServerConfig off = entry("srv", "", "Cursor", "/agents/cursor.json");
  off.turnedOff = true;
  // Five entries, two of which a check of "srv" may probe: the first and the "SRV" of another
  // agent. The others are turned off, found by a scan, or named differently.
  kit.discovered = {entry("srv"), entry("SRV", "other", "Codex", "/agents/codex.toml"), off,
                    test::scanned("srv", "/p/mcp.json"), entry("else")};
  kit.results["srv"] = failed("HTTP 500");
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  // The start pass must leave failures on record, or the next check would not show that asking by
  // name overrides the back-off.
  ASSERT_EQ(kit.snapshot("srv")->consecutiveFailures, 2);
  kit.probes.clear();

  // The odd spelling is deliberate: "Srv" has to reach both "srv" and "SRV", so names match
  // without regard to case.
  engine.refresh("Srv");
  kit.settle();
  ASSERT_EQ(kit.probes.size(), 2u) << "both setups, within back-off, not the off or held entry";
  EXPECT_TRUE(kit.probes[0].fetchTools);
  EXPECT_EQ(kit.snapshot("srv")->consecutiveFailures, 3);

  kit.probes.clear();
  kit.discovered = {entry("else")};
  engine.refresh("srv");
  kit.settle();
  EXPECT_TRUE(kit.probes.empty()) << "a name whose servers are gone is only rediscovered";

  engine.setPaused(true, "else");
  engine.refreshAll(); // keeps the slot busy
  // The flag is tested without settling first, so the callback has to run inside refresh() itself,
  // even though the check of all holds the slot.
  bool returned = false;
  engine.refresh("else", [&] { returned = true; });
  EXPECT_TRUE(returned) << "a paused name returns at once, without waiting";
}

TEST(HealthMonitorRefresh, OneNameProbesAllItsSetupsAtOnceWithoutTheIndicator) {
  EngineKit kit;
  // Eight agents give the same name different commands, which makes eight separate setups. Eight
  // is above the limit of six that would otherwise leave two unqueued.
  for (int i = 0; i < 8; ++i) {
    const std::string agent = "Agent" + std::to_string(i);
    kit.discovered.push_back(entry("wide", "run-" + agent, agent, "/agents/" + agent + ".json"));
  }
  HealthMonitor& engine = kit.make();
  bool indicatorShown = false;
  engine.changed().connect([&](MonitorField field) {
    // Latches once the indicator has been seen on, so a short flash during the check would also
    // fail the test.
    indicatorShown = indicatorShown || (field == MonitorField::isRefreshing && engine.isRefreshing());
  });
  engine.refresh("wide");
  kit.loop.runPending();
  kit.executor.runOne(); // the discovery
  kit.loop.runPending();
  EXPECT_EQ(kit.executor.queued(), 8u) << "no limit of six for one name";
  kit.settle();
  EXPECT_EQ(kit.probes.size(), 8u);
  EXPECT_EQ(kit.snapshot("wide")->state, HealthState::healthy);
  EXPECT_FALSE(indicatorShown);
  EXPECT_FALSE(engine.hasCompletedFirstPass()) << "only a cycle completes the first pass";
}

TEST(HealthMonitorStop, CancelsTheRunningCycleButFinishesItsBookkeeping) {
  EngineKit kit;
  for (const char* name : {"a", "b", "c"}) {
    kit.discovered.push_back(entry(name));
  }
  HealthMonitor& engine = kit.make();
  engine.refreshAll();
  kit.loop.runPending();
  kit.executor.runOne(); // discovery
  kit.loop.runPending();
  kit.executor.runOne(); // "a" answers
  kit.loop.runPending();
  ASSERT_EQ(kit.snapshot("a")->state, HealthState::healthy);
  // The loop is deliberately not run after this job. The stop then falls between the answer of "b"
  // and its application, and the state has to remain unknown.
  kit.executor.runOne(); // "b" answers, but its result still waits for the loop
  engine.stop();
  kit.settle();
  EXPECT_TRUE(kit.probes.back().stop.stop_requested()) << "probes in flight are told to stop";
  EXPECT_EQ(kit.snapshot("b")->state, HealthState::unknown) << "no result is applied after the cancellation";
  // A cancelled cycle does not count as a first pass, yet it still switches the indicator off,
  // reads the session drops and frees the slot. Without that last step, later work would find the
  // slot taken.
  EXPECT_FALSE(engine.hasCompletedFirstPass());
  EXPECT_FALSE(engine.isRefreshing());
  EXPECT_EQ(kit.sessionDropReads, 1);
  EXPECT_FALSE(engine.probeTask());

  engine.refreshAll();
  kit.settle();
  EXPECT_EQ(kit.discoveries, 1) << "a stopped engine starts no further check";
}

TEST(HealthMonitorPublication, TheStatusWritersHookKeepsTheLastWriteError) {
  EngineKit kit;
  HealthMonitor& engine = kit.make();
  auto first = std::make_shared<RecordingWriter>();
  auto widgets = std::make_shared<RecordingWriter>();
  engine.setStatusWriter(first);
  engine.setWidgetSnapshotWriter(widgets);
  engine.statusDidChange();
  EXPECT_EQ(first->scheduled, 1);
  EXPECT_EQ(widgets->scheduled, 1);

  // Plays the writer's part by calling the hook the engine installed. The loop gets a turn before
  // the error is read.
  first->onWrite("Permission denied");
  kit.loop.runPending();
  EXPECT_EQ(engine.statusFileError(), "Permission denied");
  // No error text means the write succeeded, which clears the earlier message.
  first->onWrite(std::nullopt);
  kit.loop.runPending();
  EXPECT_EQ(engine.statusFileError(), std::nullopt);

  auto second = std::make_shared<RecordingWriter>();
  engine.setStatusWriter(second);
  // Emptying the old writer's hook keeps a late result of that writer from replacing the state of
  // the new one.
  EXPECT_FALSE(first->onWrite) << "the hook moves to the new writer";
  second->onWrite("Disk full");
  kit.loop.runPending();
  EXPECT_EQ(engine.statusFileError(), "Disk full");
}

TEST(HealthMonitorPublication, EveryChangeOfServersReachesTheWriters) {
  EngineKit kit;
  kit.discovered = {entry("a")};
  HealthMonitor& engine = kit.make();
  auto writer = std::make_shared<RecordingWriter>();
  engine.setStatusWriter(writer);
  kit.startAndSettle();
  EXPECT_GE(writer->scheduled, 3) << "the intake, the result and the indicator";
  // This call builds the groups and so fills the cache that the next line asks about.
  ASSERT_EQ(engine.groups().size(), 1u);
  EXPECT_TRUE(engine.hasCachedGroups());
  kit.results["a"] = failed("HTTP 500");
  engine.refreshAll();
  kit.settle();
  // Has to come before groups() is called again, since that call would fill the cache and hide
  // whether the change had emptied it.
  EXPECT_FALSE(engine.hasCachedGroups()) << "groups are rebuilt after the servers changed";
  EXPECT_EQ(engine.groups()[0].state, HealthState::broken);
}

TEST(HealthMonitorPublication, TheEndOfACheckIsWrittenWithoutWaiting) {
  EngineKit kit;
  kit.discovered = {entry("a"), entry("b")};
  HealthMonitor& engine = kit.make();
  auto status = std::make_shared<RecordingWriter>();
  auto widgets = std::make_shared<RecordingWriter>();
  engine.setStatusWriter(status);
  engine.setWidgetSnapshotWriter(widgets);
  // Runs at the moment the engine asks for an immediate write, so the expectations see the state
  // that would be written: indicator off, first pass done, last result applied.
  status->whenAskedNow = [&] {
    EXPECT_FALSE(engine.isRefreshing());
    EXPECT_TRUE(engine.hasCompletedFirstPass());
    EXPECT_EQ(kit.snapshot("b")->state, HealthState::healthy);
  };
  const auto askedNow = [](const RecordingWriter& writer) {
    return std::count(writer.asked.begin(), writer.asked.end(), "now");
  };

  kit.startAndSettle();
  EXPECT_EQ(askedNow(*status), 1);
  EXPECT_EQ(status->asked.back(), "now") << "after the check's last change";
  EXPECT_EQ(askedNow(*widgets), 0) << "the widgets keep their own pace";

  engine.refresh("a");
  kit.settle();
  EXPECT_EQ(askedNow(*status), 1) << "a check of one name shows no indicator and ends none";

  engine.refreshAll();
  kit.settle();
  EXPECT_EQ(askedNow(*status), 2) << "once, when the indicator goes off";
}

TEST(HealthMonitorLifetime, ResultsArrivingAfterTheEngineIsGoneAreDropped) {
  EngineKit kit;
  kit.discovered = {entry("a")};
  kit.make();
  // Goes through kit.engine because a local reference would dangle after the reset below.
  kit.engine->refreshAll();
  kit.loop.runPending();
  kit.executor.runOne();
  kit.loop.runPending(); // the probe is queued
  // The engine goes away while its probe is still queued, so the job and its result outlive the
  // object that ordered them.
  kit.engine.reset();
  kit.settle(); // must touch nothing of the engine
  // Either outcome is accepted: the queued probe never ran, or it ran and saw the stop request.
  EXPECT_TRUE(kit.probes.empty() || kit.probes.back().stop.stop_requested());
}

} // namespace
} // namespace torvik::health_monitor_triggers_test
