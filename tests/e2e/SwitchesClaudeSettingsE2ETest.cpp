// Claude Code's deny list against the real Claude Code command-line tool: a server turned off
// through torvik's planner and writer is gone from `claude mcp list`; a settings file with
// comments, which Claude Code ignores, is left alone, and discovery reads it as Claude Code does.
// Settings people really have (a deny list holding a plain name, an empty file, none yet, a link
// into a dotfiles folder whose file is not made yet) are switched off and on again, and Claude
// Code's list agrees with torvik's state at every step; what the preview says turning it on
// again leaves is what the file then holds.
#include "TorvikMcpHarness.h"
#include "discovery/ConfigDiscovery.h"
#include "support/TempHome.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::switches_claude_settings_e2e_test {
namespace {

namespace fs = std::filesystem;

class ClaudeSettings : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(claude())) << "npm ci in tests/e2e (scripts/install-deps) installs Claude Code";
    // Servers that start and end at once: Claude Code lists them as failing, which is enough.
    home.write(".claude.json",
               R"({"mcpServers": {"docs": {"command": "true"}, "other": {"command": "true"}}})");
  }

  static fs::path claude() { return e2e::nodeModules() / "@anthropic-ai/claude-code-linux-x64/claude"; }

  /// What `claude mcp list` prints, run in the home folder.
  std::string claudeList() {
    e2e::TestProcess list({"/bin/sh", "-c", "cd \"$HOME\" && exec \"$0\" mcp list", claude().string()},
                          {{"HOME", home.path().string()},
                           {"PATH", "/usr/bin:/bin"},
                           {"DISABLE_AUTOUPDATER", "1"},
                           {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"}});
    list.closeInput();
    std::string output = list.readRest(std::chrono::seconds(90));
    const auto ended = list.wait(std::chrono::seconds(30));
    EXPECT_TRUE(ended && ended->exitCode == 0) << output << list.errors();
    return output;
  }

  std::vector<ServerConfig> docs() {
    ParsedFileCache cache;
    std::vector<ServerConfig> found;
    for (ServerConfig& config : ConfigDiscovery::discover(home.paths(), cache)) {
      if (config.name == "docs" && config.source.label == "Code") {
        found.push_back(std::move(config));
      }
    }
    return found;
  }

  SwitchPlan plan(bool turnOn) {
    return SwitchPlanner::plan("docs", docs(), turnOn, (home.path() / ".claude/settings.json").string(), {},
                               home.paths().parkedDir(), SwitchPlanner::readText);
  }

  /// Plans and writes the switch; false when it was refused or failed.
  bool switched(bool turnOn) {
    const SwitchPlan planned = plan(turnOn);
    written = planned;
    EXPECT_TRUE(planned.problems.empty()) << planned.problems.front();
    EXPECT_EQ(planned.changes.size(), 1u);
    const auto paths = home.paths();
    const SwitchWriter::Outcome outcome =
        SwitchWriter::apply(planned, paths.backupsDir(), paths.parkedDir(), std::chrono::system_clock::now());
    EXPECT_FALSE(outcome.error) << SwitchWriter::errorText(*outcome.error, planned);
    return planned.problems.empty() && planned.changes.size() == 1 && !outcome.error;
  }

  /// Claude Code lists docs exactly when torvik shows it on, and both say `on`.
  void expectBothSay(bool on) {
    const std::string listed = claudeList();
    EXPECT_EQ(listed.find("docs:") != std::string::npos, on) << listed;
    EXPECT_NE(listed.find("other:"), std::string::npos) << listed;
    const std::vector<ServerConfig> found = docs();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.at(0).turnedOff, !on);
  }

  test::TempHome home;
  SwitchPlan written; ///< the plan `switched` wrote last
};

TEST_F(ClaudeSettings, AServerTurnedOffIsGoneFromClaudeCodesList) {
  home.write(".claude/settings.json", "{\n  \"model\": \"opus\"\n}\n");
  EXPECT_NE(claudeList().find("docs:"), std::string::npos);

  ASSERT_TRUE(switched(false));
  expectBothSay(false);
}

TEST_F(ClaudeSettings, SettingsWithCommentsAreLeftAloneAndReadAsClaudeCodeReadsThem) {
  const std::string settings = "{\n  // mine\n  \"deniedMcpServers\": [{\"serverName\": \"docs\"}]\n}\n";
  home.write(".claude/settings.json", settings);
  // Claude Code ignores the file, deny list and all; discovery does the same.
  EXPECT_NE(claudeList().find("docs:"), std::string::npos);
  ASSERT_EQ(docs().size(), 1u);
  EXPECT_FALSE(docs().at(0).turnedOff);

  const SwitchPlan off = plan(false);
  EXPECT_TRUE(off.changes.empty());
  EXPECT_EQ(off.problems,
            std::vector<std::string>{"Claude Code: its settings file has comments or trailing "
                                     "commas, which Claude Code does not read, so it is left alone."});
  EXPECT_EQ(home.read(".claude/settings.json"), settings);
}

TEST_F(ClaudeSettings, SettingsPeopleHaveAreSwitchedOffAndOnAsClaudeCodeReadsThem) {
  struct Case {
    const char* name;
    std::optional<std::string> settings; ///< the settings file's text; nothing: no file, or a link
    bool link;                           ///< a link into a dotfiles folder whose file is not made yet
    std::string keeps;                   ///< what the preview of "off" says turning it on leaves
  };
  const std::string list = "`\"deniedMcpServers\": []`";
  const std::vector<Case> cases = {
      {"a deny list holding a plain name", "{\"deniedMcpServers\": [\"zzz\"]}", false, ""},
      {"an empty settings file", "", false, " Turning it on again leaves " + list + " in the file."},
      {"no settings file yet", std::nullopt, false,
       " This file is new: turning it on again leaves it in place, holding " + list + "."},
      {"a link into a dotfiles folder whose file is not made yet", std::nullopt, true,
       " This file is new: turning it on again leaves it in place, holding " + list + "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home.path() / ".claude");
    fs::remove_all(home.path() / "dotfiles");
    const fs::path settings = home.path() / ".claude/settings.json";
    if (c.settings) {
      home.write(".claude/settings.json", *c.settings);
    } else if (c.link) {
      fs::create_directories(home.path() / "dotfiles/claude");
      fs::create_directories(settings.parent_path());
      fs::create_symlink("../dotfiles/claude/settings.json", settings);
    }
    expectBothSay(true);
    ASSERT_TRUE(switched(false));
    const SwitchPlan off = written;
    EXPECT_EQ(off.changes.at(0).what, "Goes on Claude Code's blocked list." + c.keeps);
    expectBothSay(false);
    ASSERT_TRUE(switched(true));
    expectBothSay(true);
    // What the preview said, the file holds: its bytes back, or the empty list it said stays.
    if (c.keeps.empty()) {
      EXPECT_EQ(home.read(".claude/settings.json"), c.settings.value_or(""));
      EXPECT_EQ(off.reassuranceText(), "Nothing is deleted. Turning it on puts it back as it was.");
    } else {
      EXPECT_NE(home.read(".claude/settings.json").find("\"deniedMcpServers\": []"), std::string::npos)
          << home.read(".claude/settings.json");
      EXPECT_EQ(off.reassuranceText(),
                "Nothing is deleted. Turning it on puts it back, except as noted below.");
    }
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(settings));
      EXPECT_TRUE(fs::is_regular_file(home.path() / "dotfiles/claude/settings.json"));
    }
  }
}

} // namespace
} // namespace torvik::switches_claude_settings_e2e_test
