/*
 * Checks how newly read configs are merged into the servers the engine already knows. Results
 * survive when the setup is unchanged, and entries missing from a recently written file are held
 * for a while. Files found by scanning wait for the user's OK, which is kept as a path and a
 * fingerprint of the setups. A change in a watched file takes a shorter way that probes only new
 * entries. Tests alter what discovery returns, trigger a reload or refresh, and compare snapshots,
 * stored preferences and read counts.
 */
#include "EngineTestKit.h"
#include "engine/HealthMonitor.h"
#include "engine/ScanFingerprints.h"
#include "model/AppPreferences.h"

#include <gtest/gtest.h>

namespace torvik::health_monitor_intake_test {
namespace {

using namespace std::chrono_literals;
using test::EngineKit;
using test::entry;
using test::scanned;
namespace Keys = AppPreferences::Keys;

const std::string kFile = "/home/u/proj/mcp.json";

TEST(HealthMonitorIntake, KeepsResultsAcrossARediscoveryOfTheSameSetup) {
  EngineKit kit;
  kit.discovered = {entry("a"), entry("b")};
  kit.make();
  kit.startAndSettle();
  // A copy, because the reload below takes in a new list and the old state is needed for
  // comparison.
  const ServerSnapshot before = *kit.snapshot("a");
  kit.discovered = {entry("b"), entry("a"), entry("b")}; // reordered, and a duplicate id
  kit.engine->reloadConfigs(true);
  kit.settle();
  ASSERT_EQ(kit.engine->servers().size(), 2u);
  EXPECT_EQ(kit.engine->servers()[0].config.name, "b");
  EXPECT_EQ(*kit.snapshot("a"), before);
}

TEST(HealthMonitorIntake, ResultsAppliedWhileTheIntakeWaitsAreKept) {
  EngineKit kit;
  auto ops = kit.operations();
  // Supplying this adds a background step between discovery and the intake. The test needs that
  // gap, so that a result can arrive while new configs are already read but not yet merged.
  ops.findInstalledEmptyAgents = [](std::stop_token) { return std::vector<std::string>{}; };
  for (int i = 0; i < 6; ++i) {
    kit.discovered.push_back(entry("filler" + std::to_string(i)));
  }
  kit.discovered.push_back(entry("late"));
  kit.results["late"] = test::failed("HTTP 500");
  HealthMonitor& engine = kit.make(std::move(ops));
  engine.refreshAll();
  kit.loop.runPending();
  kit.executor.runOne(); // the cycle's discovery
  kit.loop.runPending();
  kit.executor.runOne(); // the cycle's wait for the installed agents
  kit.loop.runPending(); // six fillers in flight; "late" waits for room
  // Makes sure the limit is used up by the fillers, so that late has not started when the reload
  // begins.
  ASSERT_EQ(kit.executor.queued(), 6u);

  engine.reloadConfigs(false); // a switch's reload, outside the slot
  kit.executor.runAll();       // the fillers answer, then the reload's discovery
  kit.loop.runPending();       // "late" starts; the reload's intake waits for the installed agents
  kit.executor.runOne();       // "late" answers first
  kit.settle();                // its result, then the rest of the intake
  EXPECT_EQ(kit.snapshot("late")->state, HealthState::broken) << "merged into, not lost";
  EXPECT_EQ(kit.snapshot("late")->failureReason, "HTTP 500");
}

TEST(HealthMonitorIntake, AHalfWrittenFileKeepsItsServersForTenSeconds) {
  EngineKit kit;
  kit.discovered = {entry("a", "", "Cursor", "/agents/cursor.json"), entry("b")};
  kit.make();
  kit.startAndSettle();
  kit.discovered = {entry("b")};
  // The write is 3 s old, within the 10 s in which a missing entry is put down to an unfinished
  // file. After 9 more seconds it is 12 s old, and the same reading removes the entry.
  kit.modifiedAt["/agents/cursor.json"] = kit.wallNow() - 3s;
  kit.engine->reloadConfigs(true);
  kit.settle();
  ASSERT_NE(kit.snapshot("a"), nullptr);
  EXPECT_EQ(kit.snapshot("a")->state, HealthState::healthy);

  kit.loop.advance(9s); // now 12 s after the write
  kit.engine->reloadConfigs(true);
  kit.settle();
  EXPECT_EQ(kit.snapshot("a"), nullptr);

  // An empty discovery is taken at its word here, since no file has a recent write time that would
  // hold its entries.
  kit.discovered = {};
  kit.modifiedAt.clear();
  kit.engine->reloadConfigs(true);
  kit.settle();
  EXPECT_TRUE(kit.engine->servers().empty()) << "nothing was written lately: everything goes";
}

TEST(HealthMonitorIntake, AFileLeftHalfWrittenIsReadAgainWhenItsHoldEnds) {
  EngineKit kit;
  kit.defaults->set(Keys::kProbeInterval, 0); // no timer of its own reads the files
  kit.discovered = {entry("a", "", "Cursor", "/agents/cursor.json"), entry("b")};
  kit.make();
  kit.startAndSettle();
  kit.discovered = {entry("b")};
  kit.modifiedAt["/agents/cursor.json"] = kit.wallNow() - 3s;
  kit.engine->reloadConfigs(true);
  kit.settle();
  ASSERT_NE(kit.snapshot("a"), nullptr);
  // Counted after the reload that began the hold, so an increase of one can only be the reading
  // made when the hold ends.
  const int reads = kit.discoveries;

  kit.advance(6s); // 9 s after the write
  EXPECT_NE(kit.snapshot("a"), nullptr);
  EXPECT_EQ(kit.discoveries, reads);
  kit.advance(1s); // 10 s: the hold ends, and the file is read again
  EXPECT_EQ(kit.snapshot("a"), nullptr) << "gone without waiting for the next check";
  EXPECT_EQ(kit.discoveries, reads + 1);
  kit.advance(60s);
  EXPECT_EQ(kit.discoveries, reads + 1) << "nothing is held any more";
}

TEST(HealthMonitorIntake, TheHoldFollowsTheFilesLatestWrite) {
  EngineKit kit;
  kit.defaults->set(Keys::kProbeInterval, 0);
  const ServerConfig a = entry("a", "", "Cursor", "/agents/cursor.json");
  kit.discovered = {a, entry("b")};
  kit.make();
  kit.startAndSettle();
  kit.discovered = {entry("b")};
  // Written at 0 s, so the first hold ends at 10 s. The write at 5 s moves the end to 15 s: the
  // reading at 10 s still keeps the entry, and the one at 15 s drops it, which makes two readings.
  kit.modifiedAt["/agents/cursor.json"] = kit.wallNow();
  kit.engine->reloadConfigs(true);
  kit.settle();
  const int reads = kit.discoveries;

  kit.advance(5s);
  kit.modifiedAt["/agents/cursor.json"] = kit.wallNow(); // written again, still broken
  kit.advance(5s); // the first hold ends: read, and held again for what is left of the new one
  EXPECT_EQ(kit.discoveries, reads + 1);
  EXPECT_NE(kit.snapshot("a"), nullptr);
  kit.advance(5s);
  EXPECT_EQ(kit.snapshot("a"), nullptr);
  EXPECT_EQ(kit.discoveries, reads + 2);

  // A file that reads well again before its hold ends keeps its entries, and nothing waits.
  kit.discovered = {a, entry("b")};
  kit.engine->reloadConfigs(true);
  kit.settle();
  kit.discovered = {entry("b")};
  kit.modifiedAt["/agents/cursor.json"] = kit.wallNow();
  kit.engine->reloadConfigs(true);
  kit.settle();
  // The entry is back before the 10 s are over, so the pending reading has to be called off.
  // Otherwise the count would rise during the 30 s that follow.
  kit.discovered = {a, entry("b")};
  kit.engine->reloadConfigs(true);
  kit.settle();
  const int fixed = kit.discoveries;
  kit.advance(30s);
  EXPECT_EQ(kit.discoveries, fixed);
  EXPECT_NE(kit.snapshot("a"), nullptr);
}

TEST(HealthMonitorIntake, ScannedFilesWaitForTheUsersOK) {
  EngineKit kit;
  // Two servers share one scanned file, while the third comes from a .mcp.json file, which is not
  // held.
  kit.discovered = {scanned("one", kFile), scanned("two", kFile),
                    scanned("claude", "/home/u/proj/.mcp.json")};
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  EXPECT_EQ(kit.probedNames(), std::vector<std::string>{"claude"}) << "a first run seeds nothing";
  EXPECT_TRUE(kit.snapshot("one")->awaitingFileOK);
  EXPECT_EQ(kit.snapshot("one")->state, HealthState::paused);
  // The flag is set although nothing was allowed, so that a later run does not take this
  // installation for one still to be seeded.
  EXPECT_EQ(kit.defaults->boolean(Keys::kAllowedScanFilesSeeded), true);

  // The return value says whether the name had a held entry. Names are matched without regard to
  // case, as One finds one.
  EXPECT_FALSE(engine.allowScanFiles("nothing-held"));
  EXPECT_TRUE(engine.allowScanFiles("One"));
  EXPECT_EQ(kit.snapshot("one")->state, HealthState::unknown) << "released at once";
  EXPECT_TRUE(kit.snapshot("two")->awaitingFileOK)
      << "the other server of the file waits for the next intake";
  EXPECT_EQ(kit.defaults->stringArray(Keys::kAllowedScanFiles), std::vector<std::string>{kFile});
  EXPECT_EQ(engine.allowedScanFingerprints().at(kFile), engine.scanFingerprints().at(kFile));

  // A check of one name still takes in the whole discovery. That releases two, whose file is now
  // allowed, but it is not probed and stays unknown.
  engine.refresh("one");
  kit.settle();
  EXPECT_EQ(kit.snapshot("one")->state, HealthState::healthy);
  EXPECT_FALSE(kit.snapshot("two")->awaitingFileOK) << "approval belongs to the file";
  EXPECT_EQ(kit.snapshot("two")->state, HealthState::unknown);
}

TEST(HealthMonitorIntake, AChangedSetupInAnAllowedFileAsksAgain) {
  EngineKit kit;
  ServerConfig one = scanned("one", kFile);
  one.headers = {{"Authorization", "Bearer first"}};
  kit.discovered = {one};
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  engine.allowScanFiles("one");
  engine.refreshAll();
  kit.settle();
  ASSERT_EQ(kit.snapshot("one")->state, HealthState::healthy);

  ServerConfig reordered = one;
  // Only the value of the header differs from the first setup, so the fingerprint is the same and
  // the server stays released.
  reordered.headers = {{"Authorization", "Bearer rotated"}};
  kit.discovered = {reordered};
  engine.refreshAll();
  kit.settle();
  EXPECT_FALSE(kit.snapshot("one")->awaitingFileOK) << "a header value is not part of the fingerprint";

  ServerConfig changed = reordered;
  // Arguments do belong to the fingerprint. The path is still allowed, but the recorded print no
  // longer matches, and that alone holds the file again.
  changed.args = {"--extra"};
  kit.discovered = {changed};
  engine.refreshAll();
  kit.settle();
  EXPECT_TRUE(kit.snapshot("one")->awaitingFileOK);
  EXPECT_EQ(kit.snapshot("one")->state, HealthState::paused);
  EXPECT_TRUE(kit.snapshot("one")->tools.empty()) << "earlier results are dropped";
  EXPECT_TRUE(engine.allowedScanFiles().contains(kFile)) << "the path stays in the allow list";
}

TEST(HealthMonitorIntake, AHeldEntryOfAPausedNameStaysPausedWhenAllowed) {
  EngineKit kit;
  kit.discovered = {scanned("quiet", kFile)};
  HealthMonitor& engine = kit.make();
  // Paused before the first intake, so the entry has two reasons not to run. The OK removes one of
  // them, and the user's pause must remain.
  engine.setPaused(true, "quiet");
  kit.startAndSettle();
  EXPECT_TRUE(engine.allowScanFiles("quiet"));
  EXPECT_EQ(kit.snapshot("quiet")->state, HealthState::paused);
  EXPECT_FALSE(kit.snapshot("quiet")->awaitingFileOK);
}

TEST(HealthMonitorIntake, AnUpdatedInstallationAllowsTheFilesItAlreadyStarted) {
  for (const bool seeded : {false, true}) {
    SCOPED_TRACE(seeded ? "seeded before" : "never seeded");
    EngineKit kit;
    // The status file is the trace of an earlier run. Together with the missing seeded flag it
    // makes the engine allow the scanned files it finds; with the flag already set, the same file
    // waits for the OK.
    kit.home.write(".local/share/torvik/status.json", "{}"); // an earlier run
    if (seeded) {
      kit.defaults->set(Keys::kAllowedScanFilesSeeded, true);
    }
    kit.discovered = {scanned("one", kFile)};
    // Passing nothing leaves the engine to work out for itself whether this is an update, where
    // other tests state it.
    HealthMonitor& engine = kit.make(std::nullopt);
    EXPECT_EQ(engine.seedsScanFiles(), !seeded);
    kit.startAndSettle();
    EXPECT_EQ(kit.snapshot("one")->awaitingFileOK, seeded);
    EXPECT_EQ(engine.allowedScanFingerprints().contains(kFile), !seeded) << "printed in the same intake";
  }
}

TEST(HealthMonitorIntake, LegacyFingerprintsAreUpgradedOnceWhenTheyStillMatch) {
  EngineKit kit;
  const ServerConfig one = scanned("one", kFile);
  const ServerConfig other = scanned("other", "/elsewhere/mcp.json");
  // The old print is taken from a setup with other arguments, so it cannot match what discovery
  // finds now, while the print of the first file does match.
  ServerConfig otherBefore = other;
  otherBefore.args = {"--old"};
  kit.defaults->set(Keys::kAllowedScanFiles, DefaultsValue::strings({kFile, other.source.path}));
  kit.defaults->set(
      Keys::kAllowedScanFingerprints,
      DefaultsValue::textDictionary(
          {{kFile, ScanFingerprints::legacy({one}).at(kFile)},
           {other.source.path, ScanFingerprints::legacy({otherBefore}).at(other.source.path)}}));
  kit.discovered = {one, other};
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  EXPECT_FALSE(kit.snapshot("one")->awaitingFileOK);
  // The matching print is replaced by one in the current form. The mismatched file is held
  // instead, since upgrading its print would approve the changed setup unseen.
  EXPECT_EQ(engine.allowedScanFingerprints().at(kFile), ScanFingerprints::current({one}).at(kFile));
  EXPECT_TRUE(kit.snapshot("other")->awaitingFileOK) << "changed while the older version ran";
  EXPECT_EQ(kit.defaults->boolean(Keys::kAllowedScanFingerprintsUpgraded), true);
  EXPECT_EQ(kit.defaults->stringDictionary(Keys::kAllowedScanFingerprints), engine.allowedScanFingerprints());
}

TEST(HealthMonitorIntake, TellsTheWatcherWhichFilesToWatchWhenTheListChanges) {
  EngineKit kit;
  auto ops = kit.operations();
  std::vector<std::vector<std::string>> handed;
  // Keeps each list as it was handed over, so both the number of calls and their contents can be
  // checked.
  ops.onWatchedFilesChange = [&](const std::vector<std::string>& files) { handed.push_back(files); };
  kit.discovered = {entry("a"), scanned("one", kFile)};
  HealthMonitor& engine = kit.make(std::move(ops));
  kit.startAndSettle();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_FALSE(handed[0].empty());
  EXPECT_EQ(std::count(handed[0].begin(), handed[0].end(), kFile), 0) << "held files are not watched";
  engine.refreshAll();
  kit.settle();
  EXPECT_EQ(handed.size(), 1u) << "an unchanged list is not handed again";
  engine.allowScanFiles("one");
  engine.refreshAll();
  kit.settle();
  ASSERT_EQ(handed.size(), 2u);
  // Once allowed, the scanned file comes after the agents' own files.
  EXPECT_EQ(handed[1].back(), kFile);
  EXPECT_EQ(engine.watchedFiles(), handed[1]);
}

// With XDG_CONFIG_HOME set, the Electron agents' files are watched where they are read.
TEST(HealthMonitorIntake, TheWatcherWatchesTheElectronAgentsFilesInTheConfigHome) {
  EngineKit kit;
  kit.xdgConfigHome = "/srv/cfg";
  auto ops = kit.operations();
  ops.onWatchedFilesChange = [](const std::vector<std::string>&) {};
  HealthMonitor& engine = kit.make(std::move(ops));
  kit.startAndSettle();
  const auto& watched = engine.watchedFiles();
  const auto watches = [&](const std::string& path) {
    return std::find(watched.begin(), watched.end(), path) != watched.end();
  };
  EXPECT_TRUE(watches("/srv/cfg/Code/User/mcp.json"));
  EXPECT_TRUE(watches("/srv/cfg/Claude/claude_desktop_config.json"));
  // The config home takes the place of .config and is not watched in addition to it. Files that
  // lie directly in the home folder, such as Cursor's, are not moved by it.
  EXPECT_FALSE(watches((kit.home.path() / ".config/Code/User/mcp.json").string()));
  EXPECT_TRUE(watches((kit.home.path() / ".cursor/mcp.json").string()));
}

TEST(HealthMonitorIntake, AWatchedFileChangeChecksOnlyWhatIsNew) {
  EngineKit kit;
  auto ops = kit.operations();
  int watchedReads = 0;
  ops.readWatchedFiles = [&](const std::vector<std::string>&, std::stop_token) {
    ++watchedReads;
    std::vector<ServerConfig> files;
    for (const auto& config : kit.discovered) {
      // Entries of the yul agent are left out because they do not come from a file, so this
      // reading cannot tell whether they still exist.
      if (config.source.label != "yul") {
        files.push_back(config);
      }
    }
    files.push_back(entry("added"));
    return files;
  };
  kit.discovered = {entry("old"), entry("fromyul", "", "yul", "/yul")};
  HealthMonitor& engine = kit.make(std::move(ops));

  engine.configFilesChanged();
  kit.settle();
  EXPECT_EQ(watchedReads, 0) << "nothing before the first pass";

  kit.startAndSettle();
  kit.probes.clear();
  kit.discovered = {entry("old")}; // the yul agent stopped answering
  bool refreshing = false;
  engine.changed().connect([&](MonitorField field) {
    // Stays true once a refresh has been seen, because the state is back to false by the time the
    // kit has settled.
    refreshing = refreshing || (field == MonitorField::isRefreshing && engine.isRefreshing());
  });
  engine.configFilesChanged();
  kit.settle();
  EXPECT_EQ(watchedReads, 1);
  EXPECT_EQ(kit.probedNames(), std::vector<std::string>{"added"});
  EXPECT_NE(kit.snapshot("fromyul"), nullptr) << "the yul agent's entries stay until a full discovery";
  EXPECT_TRUE(refreshing);

  // The second change returns the same entries, and added is known by now. The files are read,
  // which makes the count 2, but nothing is probed and no refresh is shown.
  refreshing = false;
  kit.probes.clear();
  engine.configFilesChanged();
  kit.settle();
  EXPECT_TRUE(kit.probes.empty());
  EXPECT_FALSE(refreshing) << "nothing new: no refresh indicator";

  // An interval of 0 means checks by hand only, so this third change must not even read the files.
  kit.defaults->set(Keys::kProbeInterval, 0);
  engine.configFilesChanged();
  kit.settle();
  EXPECT_EQ(watchedReads, 2) << "a manual interval ignores watched files";
}

TEST(HealthMonitorIntake, RemembersTheInstalledAgentsWithoutServers) {
  EngineKit kit;
  auto ops = kit.operations();
  // There are no servers in this kit, so the list must be kept even when a pass has nothing to
  // probe.
  ops.findInstalledEmptyAgents = [](std::stop_token) { return std::vector<std::string>{"Grok Bot"}; };
  HealthMonitor& engine = kit.make(std::move(ops));
  kit.startAndSettle();
  EXPECT_EQ(engine.installedEmptyAgents(), std::vector<std::string>{"Grok Bot"});
}

} // namespace
} // namespace torvik::health_monitor_intake_test
