/*
 * Checks what is on disk after an agent's ask is answered in the panel. A test puts an ask in the
 * fixture's waiting list, builds the state, answers, and confirms the preview if one appears. The
 * callbacks installed in SetUp carry those calls on to discovery, planning and writing, so the
 * assertions can compare the config file's text exactly. Asks and files are shared through the two
 * members of the test class.
 */
#include "discovery/ConfigDiscovery.h"
#include "discovery/ParsedFileCache.h"
#include "panel/PanelState.h"
#include "support/TempHome.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"
#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::panel_switch_files_test {
namespace {

using test::GroupBuilder;

/// The switch and ask flow over a temporary home: plans come from the real planner over the
/// configs discovered in it, and confirmed plans are written by the real writer.
class PanelSwitchFilesTest : public ::testing::Test {
protected:
  // Both callbacks look at the home when they are called, not when they are installed, so a plan
  // made after an edit starts from the edited text.
  void SetUp() override {
    home.write(".cursor/mcp.json", kCursor);
    f.engine.settingsPath = (home.path() / ".claude/settings.json").string();
    // The group is set by hand and not read from the file. Its name has to match the "github" key
    // in kCursor, or the panel and the planner would be talking about different servers.
    f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                              .source("Cursor", HealthState::healthy)
                              .tools({"create_issue", "search"})};
    f.engine.planSwitch = [this](const std::string& name, const PanelEngine::IDs& ids, bool on) {
      return SwitchPlanner::plan(name, configs(name, ids), on, f.engine.settingsPath, {},
                                 home.paths().parkedDir(), SwitchPlanner::readText);
    };
    // The outcome is returned directly, so the write has finished by the time confirmSwitch()
    // returns and the tests can read the file on the next line.
    f.engine.write = [this](const SwitchPlan& plan) {
      return SwitchWriter::apply(plan, home.paths().backupsDir(), home.paths().parkedDir(), f.now);
    };
  }
  /// The discovered configs of a server, limited to the given ids.
  std::vector<ServerConfig> configs(const std::string& name, const PanelEngine::IDs& ids) {
    // A new cache for each call keeps a parse from before an edit out of the next plan.
    ParsedFileCache cache;
    std::vector<ServerConfig> found;
    for (auto& config : ConfigDiscovery::discover(home.paths(), cache)) {
      // Without ids there is no limit, while an empty set would match nothing. Names are compared
      // in normalized form, which is how an ask for "GitHub" reaches the "github" entry.
      if (normalizedName(config.name) == normalizedName(name) && (!ids || ids->contains(config.id))) {
        found.push_back(std::move(config));
      }
    }
    return found;
  }
  // The server is spelled unlike the key in the file on purpose of the name match, and the ask is
  // dated at the fixture's present time, so it has not run out.
  AgentAsk ask(AgentAsk::Action action, std::optional<std::string> tool = std::nullopt) {
    AgentAsk one;
    one.id = "ASK-1";
    one.server = "GitHub";
    one.action = action;
    one.tool = std::move(tool);
    one.reason = "it floods my context";
    one.agent = "Claude Code";
    one.asked = f.now;
    return one;
  }
  std::string cursorFile() const { return home.read(".cursor/mcp.json"); }

  static constexpr const char* kCursor = R"({
  // kept by the user
  "mcpServers": {
    "github": { "command": "npx", "args": ["-y", "@modelcontextprotocol/server-github"] },
    "files": { "command": "npx", "args": ["-y", "@modelcontextprotocol/server-filesystem", "/tmp"] }
  }
}
)";

  // Declared before the fixture and therefore destroyed after it, because the callbacks the
  // fixture holds use this home.
  test::TempHome home;
  test::PanelFixture f;
};

TEST_F(PanelSwitchFilesTest, YesToAnAskWritesTheChangeOnceConfirmed) {
  // One config at the start means that the single one found at the end is the parked entry and not
  // a second copy.
  ASSERT_EQ(configs("github", std::nullopt).size(), 1u);
  f.asks.waiting = {ask(AgentAsk::Action::turnOff)};
  auto& state = f.make();
  state.answerAsk(f.asks.waiting[0], true);
  ASSERT_TRUE(state.pendingSwitch());
  ASSERT_EQ(state.pendingSwitch()->changes.size(), 1u);
  EXPECT_EQ(state.pendingAskID(), "ASK-1");
  EXPECT_EQ(cursorFile(), kCursor); // nothing is written before the confirmation

  state.confirmSwitch();
  EXPECT_EQ(f.asks.done, (std::vector<std::string>{"ASK-1"}));
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_EQ(state.switchError(), std::nullopt);
  // The entry left Cursor's file; the rest of it (the comment, the other server) is kept.
  const std::string text = cursorFile();
  EXPECT_EQ(text.find("server-github"), std::string::npos);
  EXPECT_NE(text.find("// kept by the user"), std::string::npos);
  EXPECT_NE(text.find("server-filesystem"), std::string::npos);
  // Parked, so it can be turned on again.
  const auto after = configs("github", std::nullopt);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after.front().turnedOff);
}

// Neither folder exists before a write, so their absence shows that no backup was made and nothing
// was parked.
TEST_F(PanelSwitchFilesTest, NoLeavesEveryFileUntouched) {
  f.asks.waiting = {ask(AgentAsk::Action::turnOff)};
  auto& state = f.make();
  state.answerAsk(f.asks.waiting[0], false);
  EXPECT_EQ(f.asks.noes, (std::vector<std::string>{"ASK-1"}));
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_EQ(cursorFile(), kCursor);
  EXPECT_FALSE(std::filesystem::exists(home.paths().backupsDir()));
  EXPECT_FALSE(std::filesystem::exists(home.paths().parkedDir()));
}

TEST_F(PanelSwitchFilesTest, FileChangedAfterThePreviewIsNotWrittenAndIsPlannedAgain) {
  f.asks.waiting = {ask(AgentAsk::Action::turnOff)};
  auto& state = f.make();
  state.answerAsk(f.asks.waiting[0], true);
  // One added newline leaves the servers as they were but makes the text differ from the one the
  // preview was based on.
  const std::string edited = std::string(kCursor) + "\n";
  home.write(".cursor/mcp.json", edited);
  state.confirmSwitch();
  EXPECT_EQ(cursorFile(), edited);
  EXPECT_EQ(state.switchError(),
            "Cursor's file changed while this was open, so it was not written. Look again and confirm.");
  EXPECT_TRUE(f.asks.done.empty());
  ASSERT_TRUE(state.pendingSwitch());
  // The pending plan is now a new one that starts from the edited text, which is why the second
  // confirmation goes through.
  EXPECT_EQ(state.pendingSwitch()->changes.at(0).before, edited);

  state.confirmSwitch();
  EXPECT_EQ(f.asks.done, (std::vector<std::string>{"ASK-1"}));
  EXPECT_EQ(cursorFile().find("server-github"), std::string::npos);
}

// The entry is already in Cursor's file, so turning it on yields no changes and the ask is
// completed without a confirmation.
TEST_F(PanelSwitchFilesTest, AskAlreadyAsWantedIsDoneWithoutAPreview) {
  f.asks.waiting = {ask(AgentAsk::Action::turnOn)};
  auto& state = f.make();
  state.answerAsk(f.asks.waiting[0], true);
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_EQ(f.asks.done, (std::vector<std::string>{"ASK-1"}));
  EXPECT_EQ(cursorFile(), kCursor);
}

} // namespace
} // namespace torvik::panel_switch_files_test
