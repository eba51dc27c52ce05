// The panel over the real health engine: what the engine finds and marks reaches the panel's
// rows, the panel's actions reach the engine, and the checks it starts report their end.
#include "panel/MonitorPanelEngine.h"

#include "../engine/EngineTestKit.h"
#include "PanelTestKit.h"
#include "discovery/ConfigDiscovery.h"
#include "exchange/EngineStatus.h"
#include "panel/PanelState.h"
#include "switches/SwitchPlanner.h"

#include <gtest/gtest.h>

namespace torvik::monitor_panel_engine_test {
namespace {

using test::EngineKit;

/// Where the engine finds its servers: the kit's made-up entries, or also the agents' real
/// files in the kit's home, which the engine's switches then rewrite.
enum class Declared { byTheKit, inHomeFiles };

/// When the panel first shows: before the engine starts, or later (the user opens it).
enum class Shown { fromTheStart, later };

/// The engine of the kit with a panel state over it.
struct EnginePanel {
  EngineKit kit;
  std::unique_ptr<MonitorPanelEngine> adapter;
  test::RecordingClipboard clipboard;
  test::FakeWindows windows;
  std::unique_ptr<PanelState> state;

  explicit EnginePanel(Declared declared = Declared::byTheKit, Shown shown = Shown::fromTheStart) {
    if (declared == Declared::byTheKit) {
      kit.discovered = {test::entry("github"), test::entry("sqlite")};
      kit.results["sqlite"] = test::failed("spawn sqlite-mcp ENOENT");
    }
    MonitorOperations ops = kit.operations();
    if (declared == Declared::inHomeFiles) {
      ops.discover = [this](std::stop_token) {
        ParsedFileCache cache;
        ConfigList found = ConfigDiscovery::discover(kit.home.paths(), cache);
        found.insert(found.end(), kit.discovered.begin(), kit.discovered.end());
        return found;
      };
    }
    HealthMonitor& monitor = kit.make(std::move(ops));
    SwitchOperations& switches = monitor.switchOperations();
    switches.read = [](const std::string& path) { return SwitchPlanner::readText(path); };
    switches.runningPrograms = [] { return std::vector<std::string>(); };
    switches.helper = kHelper;
    switches.helperIsUsable = [](const std::string&) { return true; };
    adapter = std::make_unique<MonitorPanelEngine>(
        monitor, EngineStatus::sourcesOf(monitor, kit.defaults.get(), 1, "1.0"), kit.home.paths());
    PanelState::Services services{kit.loop,
                                  kit.executor,
                                  *adapter,
                                  kit.defaults,
                                  clipboard,
                                  windows,
                                  [](std::stop_token) { return ClaudeConnectors::LoadResult::list({}); },
                                  [] { return PanelState::ProjectOffMap(); },
                                  nullptr,
                                  {}};
    services.now = [this] { return kit.wallNow(); };
    state = std::make_unique<PanelState>(std::move(services));
    if (shown == Shown::later) {
      return;
    }
    // Rows are built for an open panel; the user picked to see every server, so a broken one
    // does not narrow the list to the problems.
    state->panelOpened();
    state->pickFilter(PanelFilter::all);
  }

  ~EnginePanel() {
    state.reset();
    adapter.reset();
  }

  static inline const std::string kHelper = "/opt/torvik/torvik-mcp";

  const ServerGroup* group(const std::string& name) {
    for (const auto& one : adapter->groups()) {
      if (one.name == name) {
        return &one;
      }
    }
    ADD_FAILURE() << "no group " << name;
    return nullptr;
  }

  std::vector<std::string> serverKeys() const {
    std::vector<std::string> keys;
    for (const auto& row : state->serverRows().rows()) {
      if (row.kind == ServerListRow::Kind::server) {
        keys.push_back(row.key);
      }
    }
    return keys;
  }
};

TEST(MonitorPanelEngine, TheEnginesResultsBecomeThePanelsRows) {
  EnginePanel panel;
  EXPECT_TRUE(panel.serverKeys().empty());

  panel.kit.startAndSettle();

  EXPECT_EQ(panel.serverKeys(), (std::vector<std::string>{"needsYou|sqlite", "everythingElse|github"}));
  EXPECT_EQ(panel.state->needsYouCount(), 1);
}

TEST(MonitorPanelEngine, APanelOpenedAfterTheFirstCheckShowsItsAgentsAndTellsItsViews) {
  // A fresh home with one server in Claude Code's file; the panel first shows once the check ended.
  EnginePanel panel(Declared::inHomeFiles, Shown::later);
  panel.kit.home.write(".claude.json", R"({"mcpServers": {"weather": {"command": "npx"}}})");
  panel.kit.startAndSettle();
  PanelState& state = *panel.state;
  ASSERT_EQ(state.overview().agents, 1);

  // A view draws its lists again, on the next turn of the loop, when a field tells it to; new rows
  // alone only move its selection marks.
  bool redraw = false;
  state.changed().connect([&](PanelField field) {
    redraw = redraw || (!PanelState::onlyMarksRows(field) && !PanelState::drawnOnlyByTheCard(field));
  });
  state.panelOpened();
  panel.kit.settle();
  ASSERT_TRUE(redraw) << "the views are told that the rows read differently";
  std::vector<std::string> drawn;
  for (const auto& row : state.agentRows().rows()) {
    drawn.push_back(row.key);
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"Code"})) << "the list follows the tiles";
  EXPECT_EQ(state.needsYouCount(), 0);
}

TEST(MonitorPanelEngine, HidingAndPinningFromThePanelMarkTheEngine) {
  EnginePanel panel;
  panel.kit.startAndSettle();

  panel.state->rowActions("github").togglePin();
  EXPECT_TRUE(panel.kit.engine->pinnedNames().contains("github"));
  EXPECT_EQ(panel.serverKeys(), (std::vector<std::string>{"needsYou|sqlite", "pinned|github"}));

  panel.state->hide("github");
  EXPECT_TRUE(panel.kit.engine->hiddenNames().contains("github"));
  EXPECT_EQ(panel.serverKeys(), (std::vector<std::string>{"needsYou|sqlite"}));
}

TEST(MonitorPanelEngine, ACheckAskedForByThePanelEndsItsMark) {
  EnginePanel panel;
  panel.kit.startAndSettle();

  panel.state->checkAgain("github");
  EXPECT_TRUE(panel.state->checkingNames().contains("github"));

  panel.kit.settle();
  EXPECT_FALSE(panel.state->checkingNames().contains("github"));
}

TEST(MonitorPanelEngine, AFullCheckReportsItsEnd) {
  EnginePanel panel;
  panel.kit.startAndSettle();

  int ended = 0;
  panel.adapter->startRefreshAll([&] { ++ended; });
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(panel.adapter->isRefreshing());

  panel.kit.settle();
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(panel.adapter->isRefreshing());
}

TEST(MonitorPanelEngine, TheStatusEntryCarriesTheGroupsSourcesAndFailure) {
  EnginePanel panel;
  panel.kit.startAndSettle();

  const auto& groups = panel.adapter->groups();
  const auto sqlite =
      std::find_if(groups.begin(), groups.end(), [](const ServerGroup& g) { return g.name == "sqlite"; });
  ASSERT_NE(sqlite, groups.end());
  const TorvikStatus::Server entry = panel.adapter->statusEntry(*sqlite);
  EXPECT_EQ(entry.name, "sqlite");
  ASSERT_EQ(entry.sources.size(), 1u);
  EXPECT_EQ(entry.sources.front().failure, std::optional<std::string>("spawn sqlite-mcp ENOENT"));
  EXPECT_FALSE(entry.hidden);

  const TorvikStatus status = panel.adapter->statusSnapshot(panel.kit.wallNow());
  EXPECT_EQ(status.servers.size(), 2u);
}

TEST(MonitorPanelEngine, ClaudeCodesSettingsLieInTheHomeFolder) {
  EnginePanel panel;
  EXPECT_EQ(panel.adapter->claudeSettingsPath(),
            (panel.kit.home.paths().home() / ".claude" / "settings.json").string());
}

const std::string kCodexFile = ".codex/config.toml";
const std::string kCodexOn = "[mcp_servers.github]\ncommand = \"npx\"\nenabled = true\n";
const std::string kCodexOff = "[mcp_servers.github]\ncommand = \"npx\"\nenabled = false\n";

TEST(MonitorPanelEngine, ASwitchConfirmedInThePanelRewritesTheAgentsFileAndTheEngineReadsItBack) {
  EnginePanel panel(Declared::inHomeFiles);
  panel.kit.home.write(kCodexFile, kCodexOn);
  panel.kit.startAndSettle();
  PanelState& state = *panel.state;
  const std::string path = (panel.kit.home.path() / kCodexFile).string();

  state.askSwitch("github", std::nullopt, false);
  ASSERT_TRUE(state.pendingSwitch());
  ASSERT_EQ(state.pendingSwitch()->changes.size(), 1u);
  EXPECT_EQ(state.pendingSwitch()->changes[0].path, path);
  EXPECT_EQ(panel.kit.home.read(kCodexFile), kCodexOn) << "a preview writes nothing";

  state.confirmSwitch();
  EXPECT_TRUE(state.isApplyingSwitch());
  panel.kit.settle();
  EXPECT_FALSE(state.isApplyingSwitch());
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_FALSE(state.switchError());
  EXPECT_EQ(panel.kit.home.read(kCodexFile), kCodexOff);
  const ServerGroup* github = panel.group("github");
  ASSERT_TRUE(github);
  EXPECT_EQ(github->state, HealthState::off) << "the engine read the written file again";
  ASSERT_EQ(github->sources.size(), 1u);
  EXPECT_TRUE(state.switchNotes().contains(github->sources[0].configID)) << "the row says when it applies";

  // Turned on again from its own row: the plan takes that declaration alone.
  state.askSwitch("github", github->sources[0], true);
  ASSERT_TRUE(state.pendingSwitch());
  ASSERT_EQ(state.pendingSwitch()->changes.size(), 1u);
  state.confirmSwitch();
  panel.kit.settle();
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_EQ(panel.kit.home.read(kCodexFile), kCodexOn);
  EXPECT_NE(panel.group("github")->state, HealthState::off);
}

TEST(MonitorPanelEngine, AFileChangedUnderThePreviewIsNotWrittenAndThePlanIsMadeAgainFromIt) {
  EnginePanel panel(Declared::inHomeFiles);
  panel.kit.home.write(kCodexFile, kCodexOn);
  panel.kit.startAndSettle();
  PanelState& state = *panel.state;

  state.askSwitch("github", std::nullopt, false);
  ASSERT_TRUE(state.pendingSwitch());
  // The user (or the agent) edits the file while the preview is open.
  const std::string edited = "# mine\n" + kCodexOn;
  panel.kit.home.write(kCodexFile, edited);
  state.confirmSwitch();
  panel.kit.settle();

  EXPECT_EQ(panel.kit.home.read(kCodexFile), edited) << "nothing written over the edit";
  EXPECT_EQ(state.switchError(), "Codex / ChatGPT desktop's file changed while this was open, so it was not "
                                 "written. Look again and confirm.");
  ASSERT_TRUE(state.pendingSwitch()) << "the preview stays, planned again";
  ASSERT_EQ(state.pendingSwitch()->changes.size(), 1u);
  EXPECT_EQ(state.pendingSwitch()->changes[0].before, edited);

  state.confirmSwitch();
  panel.kit.settle();
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_EQ(panel.kit.home.read(kCodexFile), "# mine\n" + kCodexOff);
}

TEST(MonitorPanelEngine, AToolHiddenInThePanelIsWrittenAndItsListReadBack) {
  EnginePanel panel(Declared::inHomeFiles);
  panel.kit.home.write(kCodexFile, kCodexOn);
  panel.kit.results["github"] = test::healthy({"search", "create_issue"});
  panel.kit.startAndSettle();
  PanelState& state = *panel.state;
  const ServerGroup* github = panel.group("github");
  ASSERT_TRUE(github);
  ASSERT_EQ(github->sources.size(), 1u);
  const std::string id = github->sources[0].configID;
  using HiddenMap = std::map<std::string, std::set<std::string>>;

  state.loadHiddenTools("github");
  EXPECT_EQ(state.hiddenTools(), (HiddenMap{{id, {}}}));

  state.askTools("github", {"search"}, {});
  ASSERT_TRUE(state.pendingSwitch());
  EXPECT_EQ(state.pendingSwitch()->tools, (ToolEdit{{"search"}, {}}));
  ASSERT_EQ(state.pendingSwitch()->changes.size(), 1u);
  state.confirmSwitch();
  panel.kit.settle();

  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_FALSE(state.switchError());
  EXPECT_NE(panel.kit.home.read(kCodexFile).find("search"), std::string::npos);
  EXPECT_EQ(state.hiddenTools(), (HiddenMap{{id, {"search"}}})) << "read back from the written file";
  EXPECT_EQ(panel.adapter->hiddenToolCount("github", std::nullopt), 1);

  // Shown again: the file holds no hidden tool any more.
  state.askTools("github", {}, {"search"});
  state.confirmSwitch();
  panel.kit.settle();
  EXPECT_EQ(state.hiddenTools(), (HiddenMap{{id, {}}}));
  EXPECT_EQ(panel.adapter->hiddenToolCount("github", std::nullopt), 0);
}

TEST(MonitorPanelEngine, TheFilterSetUpInThePanelWrapsTheEntryAndRemovingItRestoresIt) {
  EnginePanel panel(Declared::inHomeFiles);
  const std::string cursorFile = ".cursor/mcp.json";
  const std::string original = "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}\n";
  panel.kit.home.write(cursorFile, original);
  panel.kit.startAndSettle();
  PanelState& state = *panel.state;

  state.askFilter("github", true);
  ASSERT_TRUE(state.pendingSwitch());
  EXPECT_EQ(state.pendingSwitch()->filter, true);
  ASSERT_EQ(state.pendingSwitch()->changes.size(), 1u);
  state.confirmSwitch();
  panel.kit.settle();
  EXPECT_FALSE(state.switchError());
  EXPECT_FALSE(state.pendingSwitch());
  const std::string wrapped = panel.kit.home.read(cursorFile);
  EXPECT_NE(wrapped.find(EnginePanel::kHelper), std::string::npos) << wrapped;

  state.askFilter("github", false);
  ASSERT_TRUE(state.pendingSwitch());
  EXPECT_EQ(state.pendingSwitch()->filter, false);
  state.confirmSwitch();
  panel.kit.settle();
  EXPECT_FALSE(state.switchError());
  const std::string restored = panel.kit.home.read(cursorFile);
  EXPECT_EQ(restored.find(EnginePanel::kHelper), std::string::npos) << restored;
  EXPECT_NE(restored.find("\"command\": \"npx\""), std::string::npos) << restored;
}

TEST(MonitorPanelEngine, PausingMarkingAndAllowingFromThePanelReachTheEngine) {
  EnginePanel panel;
  ServerConfig other = test::entry("github", "npx other", "Cursor", "/agents/cursor.json");
  panel.kit.discovered = {test::entry("github"), other, test::scanned("held", "/work/app/mcp.json")};
  panel.kit.startAndSettle();
  PanelState& state = *panel.state;
  const auto stateOf = [&panel](const std::string& name) {
    const ServerGroup* group = panel.group(name);
    return group ? group->state : HealthState::unknown;
  };

  state.togglePause("github");
  EXPECT_TRUE(panel.kit.engine->pausedNames().contains("github"));
  EXPECT_EQ(stateOf("github"), HealthState::paused);
  state.togglePause("github");
  EXPECT_FALSE(panel.kit.engine->pausedNames().contains("github"));

  ASSERT_FALSE(panel.group("github")->differs.empty());
  state.rowActions("github").setIntended(true);
  EXPECT_TRUE(panel.group("github")->differs.empty());
  EXPECT_FALSE(panel.group("github")->acknowledgedDiffers.empty());
  state.rowActions("github").setIntended(false);
  EXPECT_FALSE(panel.group("github")->differs.empty());

  // A server of a file the scan found waits for the user's OK; allowing it checks it at once.
  ASSERT_EQ(stateOf("held"), HealthState::paused);
  state.rowActions("held").allowFile();
  EXPECT_TRUE(state.checkingNames().contains("held"));
  panel.kit.settle();
  EXPECT_EQ(stateOf("held"), HealthState::healthy);
  EXPECT_FALSE(state.checkingNames().contains("held"));
}

} // namespace
} // namespace torvik::monitor_panel_engine_test
