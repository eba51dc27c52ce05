/*
 * Marks server names as hidden, pinned or paused through the engine's setters and checks what
 * follows in its name sets, in the stored preference lists and in the state of the servers. A mark
 * belongs to a folded form of the name, so different spellings of one name meet in one mark. The
 * tests that run checks fill the kit's discovered entries and results first, then start and
 * settle, and clear the recorded probes before the round they want to look at.
 */
#include "EngineTestKit.h"
#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"
#include "platform/JsonFileDefaults.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace torvik::health_monitor_marks_test {
namespace {

using test::EngineKit;
using test::entry;
using test::failed;
namespace Keys = AppPreferences::Keys;

using Names = std::vector<std::string>;

TEST(HealthMonitorMarks, HiddenAndPinnedExcludeEachOtherAndAreStoredSorted) {
  EngineKit kit;
  HealthMonitor& engine = kit.make();
  int published = 0;
  engine.changed().connect([&](MonitorField) { ++published; });

  engine.setPinned(true, "zeta");
  engine.setPinned(true, "Alpha");
  // Pinned second but stored first: the list is in sorted order, not the order of the calls, and
  // holds the lower-cased key.
  EXPECT_EQ(kit.defaults->stringArray(Keys::kPinnedServers), (Names{"alpha", "zeta"}));

  engine.setHidden(true, "ZETA");
  EXPECT_EQ(engine.hiddenNames(), (std::set<std::string>{"zeta"}));
  EXPECT_EQ(kit.defaults->stringArray(Keys::kPinnedServers), Names{"alpha"}) << "hiding unpins";
  engine.setHidden(false, "zeta");
  EXPECT_EQ(engine.pinnedNames(), (std::set<std::string>{"alpha"})) << "showing does not pin again";

  // Both spellings fold to "myserver", so the pin on the next line meets this mark although
  // neither the case nor the separator agrees.
  engine.setHidden(true, "My-Server");
  engine.setPinned(true, "my_server");
  EXPECT_TRUE(engine.hiddenNames().empty()) << "pinning shows, under the shared key";
  EXPECT_EQ(kit.defaults->stringArray(Keys::kHiddenServers), Names{});

  // The earlier calls published too; from zero, the count is that of the next call alone, and it
  // is read without settling because publishing happens inside the call.
  published = 0;
  engine.setHidden(false, "never-hidden");
  EXPECT_EQ(published, 1) << "the unchanged list is still written and published";
}

TEST(HealthMonitorMarks, PausingStopsChecksAndResumingChecksAgain) {
  EngineKit kit;
  ServerConfig off = entry("srv", "", "Cursor", "/agents/cursor.json");
  off.turnedOff = true;
  // Three entries share the name "srv": a plain one, one turned off and one whose file awaits an
  // OK. The indexes used below rely on the engine keeping this order.
  kit.discovered = {entry("srv"), off, test::scanned("srv", "/p/mcp.json"), entry("other")};
  // Without a failure first, the checks below for no reason and zero failures would pass even if
  // pausing cleared nothing.
  kit.results["srv"] = failed("HTTP 502");
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  const auto lastChecked = kit.snapshot("srv")->lastChecked;

  engine.setPaused(true, "SRV");
  const auto& servers = engine.servers();
  EXPECT_EQ(servers[0].state, HealthState::paused);
  EXPECT_EQ(servers[0].failureReason, std::nullopt);
  EXPECT_EQ(servers[0].consecutiveFailures, 0);
  EXPECT_EQ(servers[0].lastChecked, lastChecked);
  EXPECT_EQ(servers[1].state, HealthState::off);
  EXPECT_TRUE(servers[2].awaitingFileOK);
  EXPECT_EQ(kit.defaults->stringArray(Keys::kPausedServers), Names{"srv"});

  kit.probes.clear();
  engine.refreshAll();
  kit.settle();
  EXPECT_EQ(kit.probedNames(), Names{"other"});

  engine.setPaused(false, "srv");
  EXPECT_EQ(engine.servers()[0].state, HealthState::unknown) << "at once, before the check";
  EXPECT_EQ(engine.servers()[1].state, HealthState::off);
  // Cleared before settling, since the check that resuming asks for has not probed yet. "other"
  // must stay out of the list: resuming checks one name, not everything.
  kit.probes.clear();
  kit.settle();
  EXPECT_EQ(kit.probedNames(), Names{"srv"}) << "resuming checks the name again";
}

// Names without a letter or a number are each their own server: a mark of one is not a mark of
// every other such name.
TEST(HealthMonitorMarks, MarksOfNamesWithoutLettersKeepToTheirOwnName) {
  EngineKit kit;
  kit.discovered = {entry("\U0001F680"), entry("\U0001F525"), entry("~~~")};
  kit.results["\U0001F525"] = failed("HTTP 502");
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();

  engine.setPaused(true, "\U0001F525");
  engine.setPinned(true, "~~~");
  engine.setHidden(true, "\U0001F680\uFE0F"); // the same picture
  EXPECT_EQ(kit.snapshot("\U0001F525")->state, HealthState::paused);
  EXPECT_EQ(kit.snapshot("\U0001F680")->state, HealthState::healthy);
  EXPECT_EQ(kit.snapshot("~~~")->state, HealthState::healthy);
  EXPECT_EQ(kit.defaults->stringArray(Keys::kPausedServers), Names{"\U0001F525"});
  EXPECT_EQ(engine.pinnedNames(), (std::set<std::string>{"~~~"}));
  // The mark was set with a trailing U+FE0F variation selector, and the key comes back without it.
  EXPECT_EQ(engine.hiddenNames(), (std::set<std::string>{"\U0001F680"}));
  EXPECT_EQ(HealthMonitor::instanceIDs("\U0001F680", engine.servers()), Names{"reg:Code:\U0001F680"});

  kit.probes.clear();
  engine.refreshAll();
  kit.settle();
  Names probed = kit.probedNames();
  // The order of the probes is not under test. Sorted by bytes, "~" (0x7E) comes before the
  // rocket, whose UTF-8 form starts with 0xF0.
  std::sort(probed.begin(), probed.end());
  EXPECT_EQ(probed, (Names{"~~~", "\U0001F680"})) << "only the paused one is left out";
}

TEST(HealthMonitorMarks, APausedNameKeepsNewEntriesFromStarting) {
  EngineKit kit;
  HealthMonitor& engine = kit.make();
  // Set before anything is discovered: the mark needs no existing entry and applies once one of
  // that name turns up.
  engine.setPaused(true, "future");
  kit.discovered = {entry("future")};
  kit.startAndSettle();
  EXPECT_EQ(kit.snapshot("future")->state, HealthState::paused);
  EXPECT_TRUE(kit.probes.empty());
}

TEST(HealthMonitorMarks, MarksSurviveARestart) {
  EngineKit kit;
  const auto folder = kit.home.paths().preferencesDir();
  {
    std::shared_ptr<UserDefaults> store = JsonFileDefaults::open(folder, "com.torvik.app");
    // The kit's own defaults are gone from here on, so both engines are built by hand on a store
    // opened from the same folder.
    kit.defaults.reset();
    HealthMonitor::Services services{kit.loop, kit.executor, store, kit.home.paths(), kit.grouping()};
    HealthMonitor engine(std::move(services), kit.operations(), false);
    engine.setHidden(true, "Hidden One");
    engine.setPinned(true, "pinned");
    engine.setPaused(true, "Paused-Server");
    kit.settle();
  }
  std::shared_ptr<UserDefaults> reopened = JsonFileDefaults::open(folder, "com.torvik.app");
  HealthMonitor::Services services{kit.loop, kit.executor, reopened, kit.home.paths(), kit.grouping()};
  HealthMonitor engine(std::move(services), kit.operations(), false);
  // This engine is never started, so the marks must be loaded by its constructor. They return as
  // keys: "Hidden One" as "hiddenone".
  EXPECT_EQ(engine.hiddenNames(), (std::set<std::string>{"hiddenone"}));
  EXPECT_EQ(engine.pinnedNames(), (std::set<std::string>{"pinned"}));
  EXPECT_EQ(engine.pausedNames(), (std::set<std::string>{"pausedserver"}));
}

TEST(HealthMonitorMarks, InstanceIDsAreTheEntriesOfOneName) {
  std::vector<ServerSnapshot> servers(3);
  servers[0].config = entry("Git Hub", "", "Code");
  servers[1].config = entry("other");
  servers[2].config = entry("github", "", "Cursor");
  // Matching uses the folded name, but each ID keeps the entry's own spelling, and the IDs follow
  // the order of the list.
  EXPECT_EQ(HealthMonitor::instanceIDs("GitHub", servers), (Names{"reg:Code:Git Hub", "reg:Cursor:github"}));
  EXPECT_TRUE(HealthMonitor::instanceIDs("nobody", servers).empty());
}

} // namespace
} // namespace torvik::health_monitor_marks_test
