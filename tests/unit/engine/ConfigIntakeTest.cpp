#include "engine/ConfigIntake.h"

#include "EngineTestKit.h"

#include <gtest/gtest.h>

namespace torvik::config_intake_test {
namespace {

using namespace std::chrono_literals;
using test::entry;
using test::scanned;

const Date kNow = Date{} + 2000h;

std::vector<std::string> ids(const std::vector<ServerConfig>& configs) {
  std::vector<std::string> result;
  for (const auto& config : configs) {
    result.push_back(config.id);
  }
  return result;
}

TEST(ConfigIntake, KeepsTheEntriesOfAFileThatIsBeingWritten) {
  const ServerConfig a1 = entry("a1", "", "A", "/a.json");
  const ServerConfig a2 = entry("a2", "", "A", "/a.json");
  const ServerConfig b = entry("b", "", "B", "/b.json");
  const ServerConfig pathless = entry("yul", "", "yul", "");
  struct Case {
    const char* name;
    std::optional<Date> modified; // of /a.json
    std::vector<ServerConfig> found;
    std::vector<std::string> survivors;
  };
  const Case cases[] = {
      {"modified 3 s ago and empty now", kNow - 3s, {b}, {a1.id, a2.id}},
      {"modified 12 s ago", kNow - 12s, {b}, {}},
      {"exactly 10 s ago", kNow - 10s, {b}, {}},
      {"dated in the future", kNow + 5s, {b}, {a1.id, a2.id}},
      {"gone or unreadable", std::nullopt, {b}, {}},
      {"read again with other entries", kNow - 1s, {entry("a3", "", "A", "/a.json")}, {}},
      {"found again elsewhere", kNow - 1s, {entry("a1", "", "A", "/moved.json")}, {a2.id}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    const auto modified = [&](const std::string& path) -> std::optional<Date> {
      ++asked;
      return path == "/a.json" ? c.modified : std::nullopt;
    };
    const auto survivors = ConfigIntake::midWriteSurvivors({a1, pathless, a2}, c.found, kNow, modified);
    EXPECT_EQ(ids(survivors), c.survivors);
    EXPECT_LE(asked, 1) << "one decision per file";
  }
}

TEST(ConfigIntake, MergeCarriesResultsOverOnlyWhileTheSetupStaysTheSame) {
  ServerSnapshot checked;
  checked.config = entry("srv");
  checked.state = HealthState::healthy;
  checked.tools = {{"t", ""}};
  checked.lastChecked = kNow;
  checked.consecutiveFailures = 0;
  checked.slowStartSeconds = 3;

  struct Case {
    const char* name;
    std::function<void(ServerConfig&)> change;
    HealthState state;
    bool carried;
  };
  const Case cases[] = {
      {"unchanged", [](ServerConfig&) {}, HealthState::healthy, true},
      {"gained a tool filter", [](ServerConfig& c) { c.filterFile = "/hide"; }, HealthState::healthy, true},
      {"moved in its file (label)", [](ServerConfig& c) { c.source.label = "Code2"; }, HealthState::healthy,
       true},
      {"command changed", [](ServerConfig& c) { c.command = "other"; }, HealthState::unknown, false},
      {"argument added", [](ServerConfig& c) { c.args.push_back("-v"); }, HealthState::unknown, false},
      {"header value changed", [](ServerConfig& c) { c.headers["X"] = "1"; }, HealthState::unknown, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerConfig config = checked.config;
    c.change(config);
    const auto list = ConfigIntake::merged({config}, {checked}, {}, std::nullopt);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].config, config) << "the new config is installed either way";
    EXPECT_EQ(list[0].state, c.state);
    EXPECT_EQ(list[0].tools.empty(), !c.carried);
    EXPECT_EQ(list[0].lastChecked.has_value(), c.carried);
    EXPECT_EQ(list[0].slowStartSeconds.has_value(), c.carried);
  }
}

TEST(ConfigIntake, TurnedOffEntriesKeepTheirToolsAndLastCheckAndStartAgainWhenTurnedOn) {
  ServerSnapshot checked;
  checked.config = entry("srv");
  checked.state = HealthState::broken;
  checked.failureReason = "x";
  checked.tools = {{"t", ""}};
  checked.lastChecked = kNow;
  checked.consecutiveFailures = 3;
  ServerConfig off = checked.config;
  off.turnedOff = true;

  const auto turnedOff = ConfigIntake::merged({off}, {checked}, {}, std::nullopt);
  EXPECT_EQ(turnedOff[0].state, HealthState::off);
  EXPECT_EQ(turnedOff[0].tools, checked.tools);
  EXPECT_EQ(turnedOff[0].failureReason, std::nullopt);
  EXPECT_EQ(turnedOff[0].lastChecked, kNow);
  EXPECT_EQ(turnedOff[0].consecutiveFailures, 0);
  // Still off on the next pass, it still says when it was last checked.
  EXPECT_EQ(ConfigIntake::merged({off}, turnedOff, {}, std::nullopt)[0].lastChecked, kNow);

  const auto turnedOn = ConfigIntake::merged({checked.config}, turnedOff, {}, std::nullopt);
  EXPECT_EQ(turnedOn[0].state, HealthState::unknown);
  EXPECT_TRUE(turnedOn[0].tools.empty());
  EXPECT_EQ(turnedOn[0].lastChecked, std::nullopt);
}

TEST(ConfigIntake, NewEntriesStartUnknownOrPausedAndTheFirstOfAnIdWins) {
  const ServerConfig first = entry("My-Server", "one");
  ServerConfig twin = first;
  twin.command = "two";
  const ServerConfig plain = entry("plain");
  const ServerConfig heldEntry = scanned("held", "/p/mcp.json");
  const ServerConfig claudeProject = scanned("project", "/p/.mcp.json");
  const ServerConfig allowedEntry = scanned("allowed", "/q/mcp.json");
  const auto list = ConfigIntake::merged({first, twin, plain, heldEntry, claudeProject, allowedEntry}, {},
                                         {"myserver"}, std::set<std::string>{"/q/mcp.json"});
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].config.command, "one");
  EXPECT_EQ(list[0].state, HealthState::paused);
  EXPECT_FALSE(list[0].awaitingFileOK);
  EXPECT_EQ(list[1].state, HealthState::unknown);
  EXPECT_EQ(list[2].state, HealthState::paused);
  EXPECT_TRUE(list[2].awaitingFileOK);
  EXPECT_FALSE(list[3].awaitingFileOK) << "Claude Code approves its project files itself";
  EXPECT_FALSE(list[4].awaitingFileOK);

  const auto unheld = ConfigIntake::merged({heldEntry}, {}, {}, std::nullopt);
  EXPECT_FALSE(unheld[0].awaitingFileOK) << "without an allowed set nothing is held";
}

TEST(ConfigIntake, AHeldEntryStartsAgainWhenReleased) {
  ServerSnapshot held;
  held.config = scanned("srv", "/p/mcp.json");
  held.state = HealthState::paused;
  held.awaitingFileOK = true;
  const auto released = ConfigIntake::merged({held.config}, {held}, {}, std::set<std::string>{"/p/mcp.json"});
  EXPECT_EQ(released[0].state, HealthState::unknown);
  EXPECT_FALSE(released[0].awaitingFileOK);
}

TEST(ConfigIntake, AnApprovalHoldsWhileTheFileDeclaresWhatItDidThen) {
  const std::set<std::string> paths = {"/a", "/b", "/c", "/d"};
  const std::map<std::string, std::string> prints = {{"/a", "1"}, {"/b", "2"}, {"/c", "3"}};
  const std::map<std::string, std::string> now = {{"/a", "1"}, {"/b", "changed"}, {"/d", "4"}};
  EXPECT_EQ(ConfigIntake::stillAllowed(paths, prints, now), (std::set<std::string>{"/a", "/d"}))
      << "/b changed, /c declares nothing now, /d was never printed";
  EXPECT_EQ(ConfigIntake::stillAllowed(paths, {}, {}), paths) << "no prints at all: everything stays";
}

TEST(ConfigIntake, UpgradesOnlyLegacyPrintsThatStillDescribeTheirFile) {
  const std::map<std::string, std::string> saved = {{"/same", "L1"}, {"/changed", "L2"}, {"/gone", "L3"}};
  const std::map<std::string, std::string> legacyNow = {{"/same", "L1"}, {"/changed", "L9"}, {"/gone", "L3"}};
  const std::map<std::string, std::string> now = {{"/same", "S1"}, {"/changed", "S2"}};
  EXPECT_EQ(ConfigIntake::upgradedFingerprints(saved, legacyNow, now),
            (std::map<std::string, std::string>{{"/same", "S1"}, {"/changed", "L2"}, {"/gone", "L3"}}));
}

TEST(ConfigIntake, WatchesTheAgentsFilesAndTheAllowedScannedOnes) {
  EXPECT_EQ(ConfigIntake::watchList({"/agent1", "/agent2"}, {"/s1", "/s2", "/s3"}, {"/s3", "/s1", "/other"}),
            (std::vector<std::string>{"/agent1", "/agent2", "/s1", "/s3"}));
}

} // namespace
} // namespace torvik::config_intake_test
