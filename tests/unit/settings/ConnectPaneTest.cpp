// The Connect tab: its rows' words before and after the agents' files were read, the copy
// buttons and their marks, and the helper and status file rows.
#include "settings/ConnectPane.h"

#include "SettingsTestKit.h"
#include "support/TempHome.h"
#include "unit/panel/PanelTestKit.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::connect_pane_test {
namespace {

using namespace std::chrono_literals;

// A pane on a fake loop and a manual executor, so reads and timers move only when a test moves
// them. The order of the members matters: the pane's initializer uses the ones above it, and since
// it is declared last it is destroyed before them. The callback captures this, so a fixture must
// stay where it was made.
struct ConnectFixture {
  test::FakeLoop loop;
  test::ManualExecutor executor;
  test::TempHome home;
  test::RecordingClipboard clipboard;
  test::FakeSettingsEngine engine;
  // Only a path: no file is there until a test writes one.
  std::string helper = (home.path() / "bin/torvik-mcp").string();
  bool temporary = false;
  // The callback reads the flag when it is called, so a test can flip temporary after the pane was
  // built.
  ConnectPane pane{{loop, executor, AgentLookup{home.paths(), {}, {}}, helper, clipboard, &engine,
                    [this](const std::string&) { return temporary; }}};

  // Runs reads and loop callbacks in turn until a round finds no job left, as a callback may queue
  // another read. The last runPending() delivers what is waiting on the loop when the executor had
  // nothing to do.
  void settle() {
    while (executor.runAll() > 0) {
      loop.runPending();
    }
    loop.runPending();
  }
  // Returns a reference into the caller's vector, so it is good only until that vector is assigned
  // again. The non-const parameter keeps a temporary list from being passed in.
  const ConnectPane::AgentRow& row(const std::string& id, std::vector<ConnectPane::AgentRow>& rows) const {
    for (const auto& row : rows) {
      if (row.id == id) {
        return row;
      }
    }
    throw std::runtime_error("no row " + id);
  }
};

// Covers the four words a row can end with: a switched-off entry, an entry that is on, an agent
// that is there without an entry, and one that left no trace in the home folder.
TEST(ConnectPane, RowsWaitForTheFirstReadAndThenSayTheirState) {
  ConnectFixture f;
  f.home.write(".codex/config.toml", "[mcp_servers.torvik]\ncommand = \"x\"\nenabled = false\n");
  f.home.write(".cursor/mcp.json", R"({"mcpServers":{"torvik":{}}})");
  // The folder alone, without a config file, is enough for grok to count as being on this
  // computer.
  std::filesystem::create_directories(f.home.path() / ".grok");

  // Without a read the rows are all there, but none has a status or a word, so the tab doesn't
  // claim "Not connected" before it knows.
  auto rows = f.pane.agentRows();
  ASSERT_EQ(rows.size(), 13u);
  for (const auto& row : rows) {
    EXPECT_FALSE(row.status.has_value()) << row.id;
    EXPECT_TRUE(row.statusWord.empty()) << row.id;
  }

  f.pane.refresh();
  // refresh() only queues the read; its result shows in rows fetched after this.
  f.settle();
  rows = f.pane.agentRows();
  const auto& codex = f.row("codex", rows);
  EXPECT_EQ(codex.statusWord, "Turned off");
  EXPECT_EQ(codex.statusHelp, "The torvik entry is there but switched off in this file");
  EXPECT_EQ(f.row("cursor", rows).statusWord, "Connected");
  EXPECT_EQ(f.row("grok", rows).statusWord, "Not connected");
  const auto& hermes = f.row("hermes", rows);
  EXPECT_EQ(hermes.statusWord, "Not on this computer");
  EXPECT_TRUE(hermes.dimmed);
  EXPECT_FALSE(f.row("grok", rows).dimmed);
}

// Sets the two ways to start a read against each other: refresh() keeps the old words until the
// new ones land, appear() clears them at once.
TEST(ConnectPane, ShownAnewItsRowsWaitForAFreshReadWhileAComingBackKeepsThemUntilItLands) {
  ConnectFixture f;
  f.home.write(".codex/config.toml", "[mcp_servers.torvik]\ncommand = \"x\"\nenabled = false\n");
  f.pane.refresh();
  f.settle();
  auto rows = f.pane.agentRows();
  ASSERT_EQ(f.row("codex", rows).statusWord, "Turned off");

  // A window of torvik came forward after an edit: the old state shows until the read lands.
  f.home.write(".codex/config.toml", "[mcp_servers.torvik]\ncommand = \"x\"\n");
  // The read is queued but hasn't run, so the rows fetched next must still carry the state from
  // before the edit.
  f.pane.refresh();
  rows = f.pane.agentRows();
  EXPECT_EQ(f.row("codex", rows).statusWord, "Turned off");
  f.settle();
  rows = f.pane.agentRows();
  EXPECT_EQ(f.row("codex", rows).statusWord, "Connected");

  // The tab is chosen again while a read of the earlier showing still runs: every row waits,
  // also once that read ends, until the read of the new showing lands.
  f.pane.refresh();
  // The read from refresh() is still waiting in the executor at this point, so the pane now has an
  // older showing's read to tell from its own.
  f.pane.appear();
  // Runs the earlier read alone. The assertion makes sure there was one, and runPending() then
  // brings its result to the pane, which must not show it.
  ASSERT_TRUE(f.executor.runOne());
  f.loop.runPending();
  rows = f.pane.agentRows();
  for (const auto& row : rows) {
    EXPECT_FALSE(row.status.has_value()) << row.id;
  }
  // Lets the read of the new showing land, the one that may fill the rows.
  f.settle();
  rows = f.pane.agentRows();
  EXPECT_EQ(f.row("codex", rows).statusWord, "Connected");
}

// VS Code reads its file in XDG_CONFIG_HOME where that is set: the row reads it there and names it
// by its full path when it lies outside the home folder.
TEST(ConnectPane, VSCodesRowFollowsTheConfigHome) {
  // Built by hand because the fixture takes its paths from a single home, while this needs a
  // second folder as the config home.
  test::FakeLoop loop;
  test::ManualExecutor executor;
  test::TempHome home;
  test::TempHome configHome;
  test::RecordingClipboard clipboard;
  configHome.write("Code/User/mcp.json", R"({"servers":{"torvik":{"command":"x"}}})");
  // The file under ~/.config has no torvik entry, so "Connected" can come only from the one in the
  // config home.
  home.write(".config/Code/User/mcp.json", R"({"servers":{}})");
  // This pane has no engine and an empty callback; the agent rows do without both.
  ConnectPane pane{{loop,
                    executor,
                    AgentLookup{Paths(home.path(), configHome.path().string()), {}, {}},
                    (home.path() / "bin/torvik-mcp").string(),
                    clipboard,
                    nullptr,
                    {}}};
  // appear() starts a read by itself, with no refresh() before it.
  pane.appear();
  while (executor.runAll() > 0) {
    loop.runPending();
  }
  loop.runPending();
  for (const auto& row : pane.agentRows()) {
    if (row.id == "vscode") {
      EXPECT_EQ(row.statusWord, "Connected");
      EXPECT_NE(row.copyHelp.find("Goes in: " + (configHome.path() / "Code/User/mcp.json").string() + ". "),
                std::string::npos)
          << row.copyHelp;
      // Ends the test at the row it looked for, so the failure after the loop is reached only if
      // there is no such row.
      return;
    }
  }
  ADD_FAILURE() << "no row for VS Code";
}

// No read has run here: the words of the copy buttons don't depend on the status of a row.
TEST(ConnectPane, CopyButtonsSayWhereTheirTextGoes) {
  ConnectFixture f;
  auto rows = f.pane.agentRows();
  EXPECT_EQ(f.row("claude-code", rows).copyHelp, "Copy the line for Claude Code. Goes in: Run in Terminal "
                                                 "(adds it for every project). Then: Start a new "
                                                 "Claude Code session.");
  // A file inside the home folder is shortened to "~/".
  EXPECT_EQ(f.row("vscode", rows).copyHelp,
            "Copy the line for VS Code. Goes in: ~/.config/Code/User/mcp.json. Then: Start it in VS Code's "
            "MCP list "
            "(Copilot agent mode).");
  EXPECT_EQ(f.row("cursor", rows).copyLabel, "Copy the line for Cursor");

  // These are the targets that have no row among the agents. The checks go by index, so their
  // order is fixed too.
  const auto targets = f.pane.targetRows();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0].name, "Cline");
  EXPECT_EQ(targets[0].copyHelp,
            "Copy JSON for Cline. Goes in: Cline's MCP settings (cline_mcp_settings.json)");
  EXPECT_EQ(targets[1].word, "In yul's MCP settings");
  EXPECT_EQ(targets[1].copyLabel, "Copy setup note for yul");
  EXPECT_EQ(targets[2].name, "Other agents");
  EXPECT_EQ(targets[2].badgeLabel, "mcp");
}

// Follows the fake clock through the marks. Cursor is copied at 0 ms and goose at 1000 ms, and a
// mark on an agent row lasts 1600 ms.
TEST(ConnectPane, ACopyPutsTheTextOnTheClipboardAndTheLatestCopyKeepsTheMark) {
  ConnectFixture f;
  f.pane.copyAgent("cursor");
  ASSERT_EQ(f.clipboard.texts.size(), 1u);
  EXPECT_EQ(f.clipboard.texts[0], AgentHost::all()[2].setup(f.helper));
  EXPECT_EQ(f.pane.copiedID(), "cursor");
  // The marked button is named for the copy, as a screen reader hears it; the others keep their names.
  auto rows = f.pane.agentRows();
  EXPECT_EQ(f.row("cursor", rows).copyLabel, "Copied");
  EXPECT_EQ(f.row("goose", rows).copyLabel, "Copy the line for Goose");

  f.loop.advance(1000ms);
  f.pane.copyAgent("goose");
  EXPECT_EQ(f.pane.copiedID(), "goose") << "the mark moves at once";
  rows = f.pane.agentRows();
  EXPECT_EQ(f.row("cursor", rows).copyLabel, "Copy the line for Cursor");
  EXPECT_EQ(f.row("goose", rows).copyLabel, "Copied");
  // Now at 1600 ms, the moment cursor's timer is due. It must leave goose's mark alone.
  f.loop.advance(600ms);
  EXPECT_EQ(f.pane.copiedID(), "goose") << "the first copy's timer no longer clears it";
  // At 2599 ms, one short of goose's end at 1000 + 1600.
  f.loop.advance(999ms);
  EXPECT_EQ(f.pane.copiedID(), "goose");
  f.loop.advance(1ms);
  EXPECT_FALSE(f.pane.copiedID().has_value());

  // The prompt has a mark of its own, which lasts 2000 ms: it is still there at 1999 and gone one
  // later.
  f.pane.copyClaudePrompt();
  EXPECT_TRUE(f.pane.claudeCopied());
  EXPECT_EQ(f.clipboard.texts.back().rfind("Please connect torvik", 0), 0u);
  f.loop.advance(1999ms);
  EXPECT_TRUE(f.pane.claudeCopied());
  f.loop.advance(1ms);
  EXPECT_FALSE(f.pane.claudeCopied());

  f.pane.copyTarget("yul");
  EXPECT_EQ(f.clipboard.texts.back(), ConnectSnippets::snippet(ConnectSnippets::Format::yulNote, f.helper));
  // The yul target is at index 1; only its button changes its name, and Cline's at index 0 keeps
  // its own.
  EXPECT_TRUE(f.pane.targetRows()[1].copied);
  EXPECT_EQ(f.pane.targetRows()[1].copyLabel, "Copied");
  EXPECT_EQ(f.pane.targetRows()[0].copyLabel, "Copy JSON for Cline");
  f.loop.advance(2000ms);
  EXPECT_EQ(f.pane.targetRows()[1].copyLabel, "Copy setup note for yul");
}

// Both questions are asked again on every call, so a change on disk or in the flag shows without a
// refresh().
TEST(ConnectPane, TheHelperRowSaysWhenTheHelperIsMissingOrTemporary) {
  ConnectFixture f;
  EXPECT_FALSE(f.pane.helperIsThere());
  const auto helper = f.home.write("bin/torvik-mcp", "#!/bin/sh\n");
  EXPECT_FALSE(f.pane.helperIsThere()) << "not executable";
  // The file was written without the execute bit. owner_all adds it, which is the only difference
  // between the two answers.
  std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
  EXPECT_TRUE(f.pane.helperIsThere());

  EXPECT_FALSE(f.pane.runsFromTemporaryCopy());
  f.temporary = true;
  EXPECT_TRUE(f.pane.runsFromTemporaryCopy());
}

// The pane has to pass the engine's change on to its own listeners, once per change, and build the
// line from the engine's error at that time.
TEST(ConnectPane, TheStatusFileRowNamesTheFileAndItsLastError) {
  ConnectFixture f;
  EXPECT_EQ(f.pane.statusFilePath(), (f.home.path() / ".local/share/torvik/status.json").string());
  EXPECT_FALSE(f.pane.statusFileErrorLine().has_value());
  int told = 0;
  f.pane.changed().connect([&] { ++told; });
  // Set before the signal goes out, so that a listener that asks during it would already find the
  // error.
  f.engine.statusError = "rename status.json: No space left on device";
  f.engine.emitChanged();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(
      f.pane.statusFileErrorLine(),
      "Could not save it: rename status.json: No space left on device. Your agents see the last results it "
      "saved.");
  // A message that ends in a full stop doesn't get a second one; the rename error above has none
  // and gets it added.
  EXPECT_EQ(ConnectPane::statusFileErrorText("Disk full."),
            "Could not save it: Disk full. Your agents see the last "
            "results it saved.");
}

} // namespace
} // namespace torvik::connect_pane_test
