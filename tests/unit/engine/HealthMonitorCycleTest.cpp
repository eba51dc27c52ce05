/*
 * Steps the engine through check cycles by hand: background work waits in the kit's executor until
 * a test runs it, and its outcome reaches the snapshots when the loop runs its pending turns. A
 * test sets what discovery finds and how named servers answer, makes the engine, then either
 * settles it or stops between two steps to see what is queued and what is already visible. The
 * recorded probes show which servers were checked and in what order. Covered are the limit on
 * concurrent probes, back-off, stopping, results overtaken by an edit, and how often observers are
 * told.
 */
#include "EngineTestKit.h"
#include "engine/HealthMonitor.h"

#include <gtest/gtest.h>

namespace torvik::health_monitor_cycle_test {
namespace {

using namespace std::chrono_literals;
using test::EngineKit;
using test::entry;
using test::failed;
using test::healthy;
using test::remoteEntry;

// Starts a check of all servers and runs it up to the point where its probes are queued.
void startCheckOfAll(EngineKit& kit) {
  // The two loop turns do different work: the first hands discovery to the executor, the second
  // takes in what it found and queues the probes. One runOne between them is enough as long as
  // discovery is the single background step before the probes.
  kit.engine->refreshAll();
  kit.loop.runPending();
  kit.executor.runOne(); // discovery
  kit.loop.runPending();
}

TEST(HealthMonitorCycle, NeverMoreThanSixProbesAreInFlight) {
  EngineKit kit;
  for (int i = 0; i < 10; ++i) {
    kit.discovered.push_back(entry("s" + std::to_string(i)));
  }
  kit.make();
  startCheckOfAll(kit);
  EXPECT_EQ(kit.executor.queued(), 6u) << "six start at once";
  // The queue is measured before each step, after the loop has had its turn, so a probe started by
  // either the executor or the loop is counted. With ten servers the queue goes back to 6 after
  // each of the first four answers, then drains to 0.
  std::size_t most = 0;
  while (kit.executor.queued() > 0) {
    most = std::max(most, kit.executor.queued());
    kit.executor.runOne();
    kit.loop.runPending();
  }
  EXPECT_EQ(most, 6u);
  EXPECT_EQ(kit.probes.size(), 10u) << "topped up as each ended";
  for (const auto& snapshot : kit.engine->servers()) {
    EXPECT_EQ(snapshot.state, HealthState::healthy) << snapshot.config.name;
  }
}

TEST(HealthMonitorCycle, TheSeventhProbeStartsAsSoonAsTheFirstEndsAndNoneOnceStopped) {
  EngineKit kit;
  // Eight servers are two more than the limit: s6 shows that a free place is filled, s7 that none
  // is filled after the stop.
  for (int i = 0; i < 8; ++i) {
    kit.discovered.push_back(entry("s" + std::to_string(i)));
  }
  kit.make();
  startCheckOfAll(kit);
  kit.executor.runOne(); // s0 answers
  // A probe is recorded when it runs, not when it is queued, so the count is 1 while six others
  // wait. The queue is 6 again because s6 took the place of s0.
  EXPECT_EQ(kit.probes.size(), 1u);
  EXPECT_EQ(kit.executor.queued(), 6u) << "started before the result is back on the loop: a busy loop "
                                          "does not hold the check up";
  EXPECT_EQ(kit.snapshot("s0")->state, HealthState::unknown);
  kit.loop.runPending();
  EXPECT_EQ(kit.snapshot("s0")->state, HealthState::healthy);
  EXPECT_EQ(kit.executor.queued(), 6u);

  // The stop comes while six probes are queued. They can still run, but their ends no longer start
  // anything: s1 leaves 5 in the queue and s7 stays out. In total s0 to s6 ran, which makes 7.
  kit.engine->stop();
  kit.executor.runOne(); // s1 ends after the stop
  EXPECT_EQ(kit.executor.queued(), 5u) << "the eighth never starts once the check is cancelled";
  kit.settle();
  EXPECT_EQ(kit.probes.size(), 7u);
}

// Three agents declare the same name, two of them with the same command. That makes two setups and
// two probes, yet three snapshots must show the failure, so the shared result has to be copied to
// the entry that was not probed itself.
TEST(HealthMonitorCycle, EqualSetupsAreProbedOnceForEveryAgent) {
  EngineKit kit;
  kit.discovered = {entry("fs", "npx", "Code", "/a.json"), entry("fs", "npx", "Cursor", "/b.json"),
                    entry("fs", "other", "Codex", "/c.toml")};
  kit.results["fs"] = failed("HTTP 500");
  kit.make();
  kit.startAndSettle();
  EXPECT_EQ(kit.probes.size(), 2u);
  for (const auto& snapshot : kit.engine->servers()) {
    EXPECT_EQ(snapshot.state, HealthState::broken);
    EXPECT_EQ(snapshot.failureReason, "HTTP 500");
  }
}

TEST(HealthMonitorCycle, AURLWithAndWithoutADeclaredTypeIsProbedOncePerWay) {
  // Whether a type named the transport decides what the probe may try, so it decides the setup.
  struct Case {
    const char* name;
    std::vector<ServerConfig> entries;
    // One element for each expected probe, in order, so comparing the vectors checks the number of
    // probes as well as the flag each was given.
    std::vector<bool> probedAsInferred;
  };
  const Case cases[] = {
      {"only URLs", {remoteEntry("Code", true), remoteEntry("Cursor", true)}, {true}},
      {"both declared", {remoteEntry("Code", false), remoteEntry("Cursor", false)}, {false}},
      {"declared second", {remoteEntry("Code", true), remoteEntry("Cursor", false)}, {true, false}},
      {"declared first", {remoteEntry("Code", false), remoteEntry("Cursor", true)}, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineKit kit;
    kit.discovered = c.entries;
    std::vector<bool> inferred;
    MonitorOperations ops = kit.operations();
    // Stands in for the kit's probe to note the flag of the config it receives. Two equal entries
    // call it once; two that differ in the flag call it twice, in discovery order.
    ops.probe = [&inferred](const ServerConfig& config, bool, std::stop_token) {
      inferred.push_back(config.transportInferred);
      return healthy();
    };
    kit.make(std::move(ops));
    kit.startAndSettle();
    EXPECT_EQ(inferred, c.probedAsInferred);
  }
}

TEST(HealthMonitorCycle, FailingServersBackOffBetweenTicksButNotFromACheckOfAll) {
  EngineKit kit;
  kit.discovered = {entry("bad"), entry("good")};
  kit.results["bad"] = failed("Spawn error: No such file or directory");
  kit.make();
  kit.startAndSettle();
  const ServerSnapshot* bad = kit.snapshot("bad");
  EXPECT_EQ(bad->state, HealthState::broken);
  // The count is already 2 after the first pass, so the single probe of the fifth tick below
  // brings it to 3.
  EXPECT_EQ(bad->consecutiveFailures, 2);

  kit.defaults->set("probeInterval", 60);
  // The timer is restarted after the new interval is stored, so that each advance of 60 s below is
  // one tick.
  kit.engine->restartTimer();
  kit.probes.clear();
  // These ticks fall at 60, 120, 180 and 240 s after the failed check, all before the 300 s are
  // over. The fifth, at 300 s, finds bad due again and probes it in its discovery place, ahead of
  // good.
  for (int tick = 0; tick < 4; ++tick) {
    kit.advance(60s);
  }
  EXPECT_EQ(kit.probedNames(), (std::vector<std::string>{"good", "good", "good", "good"}))
      << "bad waits 300 s";
  kit.advance(60s);
  EXPECT_EQ(kit.probedNames(), (std::vector<std::string>{"good", "good", "good", "good", "bad", "good"}));
  EXPECT_EQ(kit.snapshot("bad")->consecutiveFailures, 3);

  kit.probes.clear();
  kit.engine->refreshAll();
  kit.settle();
  EXPECT_EQ(kit.probedNames(), (std::vector<std::string>{"bad", "good"}))
      << "a forced check ignores back-off";
}

TEST(HealthMonitorCycle, ToolsAreAskedForOnlyWhereTheyMayHaveChanged) {
  EngineKit kit;
  kit.discovered = {entry("ok"), entry("bad")};
  // The second argument makes this a failure that leaves the server degraded after one check,
  // where a plain failed result would make it broken.
  kit.results["bad"] = failed("x", true);
  kit.make();
  kit.startAndSettle();
  EXPECT_TRUE(kit.probes[0].fetchTools) << "unknown entries are not all healthy";
  kit.probes.clear();
  kit.advance(900s);
  // Asserted rather than expected, because the two lines after it index into the recorded probes.
  // It also shows that 900 s held exactly one tick, in which both servers were due.
  ASSERT_EQ(kit.probedNames(), (std::vector<std::string>{"ok", "bad"}));
  EXPECT_FALSE(kit.probes[0].fetchTools) << "ok is healthy";
  EXPECT_TRUE(kit.probes[1].fetchTools) << "bad is degraded";
  kit.probes.clear();
  kit.engine->refreshAll();
  kit.settle();
  EXPECT_TRUE(kit.probes[0].fetchTools) << "a forced check lists every server's tools";
}

TEST(HealthMonitorCycle, ResultsForEntriesThatChangedMidCycleAreDropped) {
  EngineKit kit;
  std::vector<ServerConfig> fillers;
  // Six fillers take up the whole limit, which keeps the five servers of interest waiting while
  // their configs are changed.
  for (int i = 0; i < 6; ++i) {
    fillers.push_back(entry("filler" + std::to_string(i)));
  }
  kit.discovered = fillers;
  for (const char* name : {"vanishes", "changes", "paused", "stays"}) {
    kit.discovered.push_back(entry(name));
    kit.results[name] = failed(std::string("failed: ") + name);
  }
  const std::string project = "/home/u/proj/mcp.json";
  kit.discovered.push_back(test::scanned("held", project));
  kit.results["held"] = failed("failed: held");
  HealthMonitor& engine = kit.make(true); // an update: the project file counts as allowed
  startCheckOfAll(kit);                   // the fillers are in flight; the five wait for room
  ASSERT_FALSE(kit.snapshot("held")->awaitingFileOK);

  // Mid-cycle the user edits the configs and pauses a server; the edit reaches the engine as a
  // switch's reload does, outside the slot. A server added to the project file holds the file
  // for the user's OK again.
  kit.discovered = fillers;
  // Each entry meets a different fate: vanishes is left out, changes gets another command, paused
  // and stays return as they were, and held returns unchanged in a file that has gained a
  // newcomer.
  kit.discovered.push_back(entry("changes", "new-command"));
  kit.discovered.push_back(entry("paused"));
  kit.discovered.push_back(entry("stays"));
  kit.discovered.push_back(test::scanned("held", project));
  kit.discovered.push_back(test::scanned("newcomer", project));
  engine.setPaused(true, "paused");
  engine.reloadConfigs(false);
  kit.executor.runAll(); // the fillers answer, and the reload's discovery after them
  kit.loop.runPending(); // the five start as room frees, then the edit is taken in
  // Both assertions make sure the edit was taken in before the five answers are. If the answers
  // had come first, the expectations below would not be about late results.
  ASSERT_EQ(kit.snapshot("vanishes"), nullptr);
  ASSERT_TRUE(kit.snapshot("held")->awaitingFileOK);
  kit.settle(); // the five answer about the setups they were started with

  // Six fillers and the five that waited. The late probes did run, so it is their results that are
  // dropped, and newcomer was not probed because its file is held.
  EXPECT_EQ(kit.probes.size(), 11u);
  EXPECT_EQ(kit.snapshot("changes")->state, HealthState::unknown) << "the result was about the old command";
  EXPECT_EQ(kit.snapshot("paused")->state, HealthState::paused);
  EXPECT_EQ(kit.snapshot("paused")->failureReason, std::nullopt);
  EXPECT_EQ(kit.snapshot("held")->state, HealthState::paused) << "a held entry does not look checked";
  EXPECT_EQ(kit.snapshot("held")->failureReason, std::nullopt);
  EXPECT_EQ(kit.snapshot("held")->lastChecked, std::nullopt);
  EXPECT_EQ(kit.snapshot("stays")->state, HealthState::broken);
  EXPECT_EQ(kit.snapshot("stays")->failureReason, "failed: stays");
}

// With no server there is no last probe whose end could close the cycle, so the closing steps must
// also happen on the path where nothing was queued: reading the session drops, reporting the
// finished cycle and clearing the refresh state.
TEST(HealthMonitorCycle, ACycleWithNothingToCheckStillEndsItsPass) {
  EngineKit kit;
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  EXPECT_TRUE(kit.probes.empty());
  EXPECT_TRUE(engine.hasCompletedFirstPass()) << "the watched-file check waits for this";
  EXPECT_EQ(kit.sessionDropReads, 1);
  EXPECT_EQ(kit.cyclesFinished, 1);
  EXPECT_FALSE(engine.isRefreshing());
}

TEST(HealthMonitorCycle, TheAgentsSignInStaysDegradedAndQuiet) {
  EngineKit kit;
  kit.discovered = {entry("remote")};
  // Built just like the failures that turn other servers broken on the first pass; what sets it
  // apart is the text of the reason. The count still grows by one with each of the three checks,
  // but it does not change the state.
  kit.results["remote"] = failed(
      "Signed in by the agent: the agent holds this server's sign-in, so torvik can't check it (HTTP 401)");
  kit.make();
  kit.startAndSettle();
  kit.engine->refreshAll();
  kit.settle();
  kit.engine->refreshAll();
  kit.settle();
  const ServerSnapshot* remote = kit.snapshot("remote");
  EXPECT_EQ(remote->state, HealthState::degraded) << "not broken after repeated checks";
  EXPECT_EQ(remote->consecutiveFailures, 3);
  EXPECT_EQ(remote->failureReason, kit.results["remote"].failureReason);
}

TEST(HealthMonitorCycle, EndsWithTheSessionDropsOfTheMoment) {
  EngineKit kit;
  kit.discovered = {entry("a")};
  kit.drops = {{"a", {{"/work/project", EngineKit::kStart}}}};
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  EXPECT_EQ(engine.sessionDrops(), kit.drops);
  // The second reading finds nothing, so the engine must replace the earlier drops instead of
  // merging into them.
  kit.drops.clear();
  engine.refresh("a");
  kit.settle();
  EXPECT_TRUE(engine.sessionDrops().empty()) << "a group check reads them too";
}

TEST(HealthMonitorCycle, MemoryIsGivenBackOnceEveryProbeOfACheckHasEnded) {
  EngineKit kit;
  kit.discovered = {entry("a"), entry("b")};
  auto ops = kit.operations();
  std::vector<std::size_t> probesAtRelease;
  // Notes how many probes had run at each release, which gives both the number of releases and
  // their moment. One entry of 2 means a single release after both servers; the later 3 adds the
  // one probe of the group check.
  ops.releaseMemory = [&] { probesAtRelease.push_back(kit.probes.size()); };
  kit.make(std::move(ops));
  startCheckOfAll(kit);
  kit.executor.runOne(); // "a" answers
  kit.loop.runPending();
  EXPECT_TRUE(probesAtRelease.empty()) << "not while \"b\" still runs";
  kit.settle();
  EXPECT_EQ(probesAtRelease, std::vector<std::size_t>{2});

  kit.engine->refresh("a");
  kit.settle();
  EXPECT_EQ(probesAtRelease, (std::vector<std::size_t>{2, 3})) << "a check of one name gives back too";
}

TEST(HealthMonitorCycle, ReloadingSessionDropsOutsideACheckStartsNoProbeAndEndsWithTheStop) {
  EngineKit kit;
  kit.discovered = {entry("a")};
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  // Both counts are taken after the first pass, so what follows is measured against them and not
  // against fixed numbers.
  const auto probes = kit.probes.size();
  const int reads = kit.sessionDropReads;

  kit.drops = {{"a", {{"/work/project", EngineKit::kStart}}}};
  engine.reloadSessionDrops();
  kit.settle();
  EXPECT_EQ(engine.sessionDrops(), kit.drops);
  EXPECT_EQ(kit.sessionDropReads, reads + 1);
  EXPECT_EQ(kit.probes.size(), probes);
  EXPECT_FALSE(engine.isRefreshing());

  // After the stop a reload must neither read nor clear: the kit now has no drops, yet the engine
  // keeps those it had.
  engine.stop();
  kit.drops.clear();
  engine.reloadSessionDrops();
  kit.settle();
  EXPECT_EQ(kit.sessionDropReads, reads + 1);
  EXPECT_FALSE(engine.sessionDrops().empty());
}

TEST(HealthMonitorCycle, AResultBuildsOnlyItsOwnServersGroupAgain) {
  EngineKit kit;
  // Two entries per name give 80 servers in 40 groups, so building everything again would raise
  // the counter by far more than one.
  for (int i = 0; i < 40; ++i) {
    kit.discovered.push_back(entry("s" + std::to_string(i)));
    kit.discovered.push_back(entry("s" + std::to_string(i), "", "Cursor", "/agents/cursor.json"));
  }
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  ASSERT_EQ(engine.groups().size(), 40u);
  // Read after the groups were asked for, so that their first build is already in the count.
  const uint64_t built = engine.builtGroups();

  kit.results["s7"] = failed("Non-zero exit (1)");
  engine.refresh("s7");
  kit.settle();
  ASSERT_EQ(engine.groups().front().name, "s7") << "the broken server moved to the top";
  EXPECT_EQ(engine.groups().front().state, HealthState::broken);
  EXPECT_EQ(engine.builtGroups(), built + 1) << "one server's result, one group built again";
  // The lookups use other spellings than the declared s7, and the tool name is still there after
  // the failed result.
  EXPECT_EQ(engine.hiddenToolCount("S7", std::nullopt), 0);
  EXPECT_EQ(engine.toolNames("S-7"), std::vector<std::string>{"t"}) << "found by its normalized name";
}

TEST(HealthMonitorCycle, ObserversHearOfAStreamOfResultsOncePerGapAndOfTheLastBeforeTheEnd) {
  EngineKit kit;
  constexpr int kServers = 60;
  for (int i = 0; i < kServers; ++i) {
    kit.discovered.push_back(entry("s" + std::to_string(i)));
    kit.results["s" + std::to_string(i)] = failed("Non-zero exit (1)");
  }
  HealthMonitor& engine = kit.make();
  int notices = 0;
  // Updated inside the notice, so it holds what an observer last heard and can lag behind the
  // engine's real state.
  long toldBroken = 0; // broken servers as of the last notice
  std::optional<long> toldAtEnd;
  engine.changed().connect([&](MonitorField field) {
    if (field == MonitorField::servers) {
      ++notices;
      toldBroken = std::count_if(engine.servers().begin(), engine.servers().end(),
                                 [](const ServerSnapshot& s) { return s.state == HealthState::broken; });
    } else if (field == MonitorField::isRefreshing && !engine.isRefreshing()) {
      toldAtEnd = toldBroken;
    }
  });
  // Each background step (the environment, discovery, every probe) ends 10 ms after the one
  // before, so each result comes in a turn of its own.
  const auto start = kit.loop.now();
  engine.start();
  kit.loop.runPending();
  // The executor is stepped here instead of settling at once, because time has to pass between
  // results for the gap to matter.
  while (kit.executor.runOne()) {
    kit.loop.advance(10ms);
  }
  kit.settle();
  const auto elapsed = kit.loop.now() - start;
  ASSERT_EQ(kit.probes.size(), static_cast<std::size_t>(kServers));
  // Dividing two durations gives the number of whole gaps in the run. The 3 allows for notices
  // outside that rhythm; a notice for each result would be at least 60.
  EXPECT_LE(notices, 3 + elapsed / HealthMonitor::kResultNoticeGap)
      << "results told once per gap, not once each";
  EXPECT_EQ(toldAtEnd, kServers) << "the last results are told before the check's end";
}

} // namespace
} // namespace torvik::health_monitor_cycle_test
