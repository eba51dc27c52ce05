// The panel over the real health engine: what the engine finds and marks reaches the panel's
// rows, the panel's actions reach the engine, and the checks it starts report their end.
#include "panel/MonitorPanelEngine.h"

#include "../engine/EngineTestKit.h"
#include "PanelTestKit.h"
#include "exchange/EngineStatus.h"
#include "panel/PanelState.h"

#include <gtest/gtest.h>

namespace torvik::monitor_panel_engine_test {
namespace {

using test::EngineKit;

/// The engine of the kit with a panel state over it.
struct EnginePanel {
  EngineKit kit;
  std::unique_ptr<MonitorPanelEngine> adapter;
  test::RecordingClipboard clipboard;
  test::FakeWindows windows;
  std::unique_ptr<PanelState> state;

  EnginePanel() {
    kit.discovered = {test::entry("github"), test::entry("sqlite")};
    kit.results["sqlite"] = test::failed("spawn sqlite-mcp ENOENT");
    HealthMonitor& monitor = kit.make();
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
    // Rows are built for an open panel; the user picked to see every server, so a broken one
    // does not narrow the list to the problems.
    state->panelOpened();
    state->pickFilter(PanelFilter::all);
  }

  ~EnginePanel() {
    state.reset();
    adapter.reset();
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

} // namespace
} // namespace torvik::monitor_panel_engine_test
