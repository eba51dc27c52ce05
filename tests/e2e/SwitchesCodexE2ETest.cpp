// The TOML switches against the real Codex command-line tool: after torvik's writer changed
// ~/.codex/config.toml, Codex's own reader sees exactly the intended server state and hidden
// tool names, awkward characters included; and the plans work on a config Codex wrote itself.
#include "discovery/ConfigDiscovery.h"
#include "platform/Json.h"
#include "support/EditResult.h"
#include "support/TempHome.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"
#include "switches/TOMLList.h"
#include "switches/TOMLSwitch.h"
#include "switches/ToolPlanner.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::switches_codex_e2e_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kCodex = fs::path(TORVIK_E2E_NODE_MODULES) / ".bin" / "codex";

/// Runs the Codex CLI with the home's config folder and returns its standard output.
std::string runCodex(const test::TempHome& home, const std::string& arguments) {
  std::filesystem::create_directories(home.path() / ".codex");
  const std::string command = "HOME='" + home.path().string() + "' CODEX_HOME='" +
                              (home.path() / ".codex").string() + "' timeout 120 '" + kCodex.string() + "' " +
                              arguments + " 2>'" + (home.path() / "codex-errors.txt").string() + "'";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
      output.append(buffer.data(), got);
    }
    ::pclose(pipe);
  }
  return output;
}

/// What Codex itself reads for the server (`codex mcp get <name> --json`).
json codexGet(const test::TempHome& home, const std::string& server) {
  const std::string output = runCodex(home, "mcp get '" + server + "' --json");
  const auto parsed = Json::parse(output);
  EXPECT_TRUE(parsed && parsed->is_object()) << output << home.read("codex-errors.txt");
  return parsed.value_or(json::object());
}

class CodexConfig : public ::testing::Test {
protected:
  test::TempHome home;
  fs::path config = home.write(".codex/config.toml", test::fixture("switches/codex-tools.toml"));

  json codexGet(const std::string& server) const { return switches_codex_e2e_test::codexGet(home, server); }

  /// Writes the new text through the switch writer, as a confirmed plan would.
  void apply(const std::optional<std::string>& after) {
    ASSERT_TRUE(after);
    SwitchPlan plan;
    SwitchChange change;
    change.agents = {"Codex"};
    change.path = config.string();
    change.before = home.read(".codex/config.toml");
    change.after = *after;
    plan.changes = {change};
    const auto paths = home.paths();
    EXPECT_EQ(
        SwitchWriter::apply(plan, paths.backupsDir(), paths.parkedDir(), std::chrono::system_clock::now()),
        (SwitchWriter::Outcome{{config.string()}, std::nullopt}));
  }
};

TEST_F(CodexConfig, TurnsServersOffAndOnAsCodexReadsThem) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  const json docsBefore = codexGet("my docs");
  ASSERT_EQ(codexGet("github").value("enabled", false), true);

  apply(test::accepted(TOMLSwitch::setEnabled(false, "github", home.read(".codex/config.toml"))));
  json github = codexGet("github");
  EXPECT_EQ(github.value("enabled", true), false);
  EXPECT_EQ(github["transport"]["env"], (json{{"ENABLED", "false"}, {"GITHUB_TOKEN", "ghp_example"}}));
  EXPECT_EQ(codexGet("my docs"), docsBefore);

  apply(test::accepted(TOMLSwitch::setEnabled(false, "my docs", home.read(".codex/config.toml"))));
  EXPECT_EQ(codexGet("my docs").value("enabled", true), false);

  apply(test::accepted(TOMLSwitch::setEnabled(true, "github", home.read(".codex/config.toml"))));
  EXPECT_EQ(codexGet("github").value("enabled", false), true);
}

TEST_F(CodexConfig, HiddenToolNamesReachCodexExactly) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  const std::vector<std::string> names{"create_issue", "q\"uote", "back\\slash", "tab\there",
                                       "line\nfeed",   "del\x7F", "caf\xC3\xA9", "\xF0\x9F\x98\x80"};
  const std::vector<std::string> table{"mcp_servers", "github"};
  apply(
      test::accepted(TOMLList::set(names, home.read(".codex/config.toml"), table, "disabled_tools", false)));
  EXPECT_EQ(codexGet("github")["disabled_tools"], json(names));

  apply(test::accepted(TOMLList::set({}, home.read(".codex/config.toml"), table, "disabled_tools", false)));
  EXPECT_TRUE(codexGet("github")["disabled_tools"].is_null());
}

class CodexWrittenConfig : public ::testing::Test {
protected:
  /// Codex's entries of the server as discovery reads them now.
  std::vector<ServerConfig> github() {
    ParsedFileCache cache;
    std::vector<ServerConfig> found;
    for (ServerConfig& entry : ConfigDiscovery::discover(home.paths(), cache)) {
      if (entry.name == "github" && entry.source.label == "Codex") {
        found.push_back(std::move(entry));
      }
    }
    return found;
  }

  void apply(const SwitchPlan& plan) {
    ASSERT_TRUE(plan.problems.empty()) << plan.problems.front();
    ASSERT_EQ(plan.changes.size(), 1u);
    const auto paths = home.paths();
    EXPECT_FALSE(
        SwitchWriter::apply(plan, paths.backupsDir(), paths.parkedDir(), std::chrono::system_clock::now())
            .error);
  }

  SwitchPlan serverPlan(bool turnOn) {
    return SwitchPlanner::plan("github", github(), turnOn, settings, {}, home.paths().parkedDir(),
                               SwitchPlanner::readText);
  }

  SwitchPlan toolPlan(const std::vector<std::string>& hide, const std::vector<std::string>& show) {
    return ToolPlanner::plan("github", github(), hide, show, tools, {}, settings, SwitchPlanner::readText);
  }

  test::TempHome home;
  const std::string settings = (home.path() / ".claude/settings.json").string();
  const std::vector<std::string> tools = {"search", "create_issue"};
};

TEST_F(CodexWrittenConfig, PlansSwitchTheServerAndHideAToolAsCodexReadsThem) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  runCodex(home, "mcp add github --env GITHUB_TOKEN=ghp_example -- npx -y srv");
  const std::string written = home.read(".codex/config.toml");
  ASSERT_NE(written.find("[mcp_servers.github]\n"), std::string::npos)
      << written << home.read("codex-errors.txt");
  ASSERT_EQ(github().size(), 1u);

  apply(serverPlan(false));
  EXPECT_EQ(codexGet(home, "github").value("enabled", true), false);
  EXPECT_TRUE(github().at(0).turnedOff);

  apply(serverPlan(true));
  EXPECT_EQ(codexGet(home, "github").value("enabled", false), true);
  EXPECT_FALSE(github().at(0).turnedOff);
  // Codex writes no "enabled" line; the switch keeps the one it added, now saying true.
  std::string expected = written;
  expected.replace(expected.find("[mcp_servers.github]\n"), 21, "[mcp_servers.github]\nenabled = true\n");
  EXPECT_EQ(home.read(".codex/config.toml"), expected);

  apply(toolPlan({"create_issue"}, {}));
  EXPECT_EQ(codexGet(home, "github")["disabled_tools"], json({"create_issue"}));
  EXPECT_EQ(ToolPlanner::hiddenTools(github(), tools, {}, settings, SwitchPlanner::readText),
            (ToolPlanner::HiddenByConfig{{github().at(0).id, {"create_issue"}}}));

  apply(toolPlan({}, {"create_issue"}));
  EXPECT_TRUE(codexGet(home, "github")["disabled_tools"].is_null());
  EXPECT_EQ(home.read(".codex/config.toml"), expected);
}

TEST_F(CodexWrittenConfig, ACRLFFileWithAByteOrderMarkAndNoFinalLineBreakSwitchesBackToItsBytes) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  const std::string text =
      "\xEF\xBB\xBF"
      "model = \"o3\"\r\n\r\n[mcp_servers.github]\r\ncommand = \"npx\"\r\nargs = [\"-y\", \"srv\"]";
  home.write(".codex/config.toml", text);
  ASSERT_EQ(codexGet(home, "github")["transport"]["command"], "npx") << home.read("codex-errors.txt");

  apply(toolPlan({"create_issue"}, {}));
  EXPECT_EQ(codexGet(home, "github")["disabled_tools"], json({"create_issue"}))
      << home.read(".codex/config.toml");
  apply(toolPlan({}, {"create_issue"}));
  EXPECT_TRUE(codexGet(home, "github")["disabled_tools"].is_null());
  EXPECT_EQ(home.read(".codex/config.toml"), text);

  apply(serverPlan(false));
  EXPECT_EQ(codexGet(home, "github").value("enabled", true), false) << home.read(".codex/config.toml");
  apply(serverPlan(true));
  EXPECT_EQ(codexGet(home, "github").value("enabled", false), true);
  // The switch keeps the line it added, now saying true.
  std::string expected = text;
  expected.insert(expected.find("[mcp_servers.github]\r\n") + 22, "enabled = true\r\n");
  EXPECT_EQ(home.read(".codex/config.toml"), expected);
}

TEST_F(CodexWrittenConfig, AQuotedKeyAndAHeaderInsideAStringSwitchAsCodexReadsThem) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  home.write(".codex/config.toml", "[mcp_servers.github]\ncommand = \"npx\"\n\"enabled\" = true\n"
                                   "env = { NOTE = \"\"\"\n[not a header]\n\"\"\" }\n");
  const json env = {{"NOTE", "[not a header]\n"}};
  ASSERT_EQ(codexGet(home, "github")["transport"]["env"], env);

  apply(serverPlan(false));
  json github = codexGet(home, "github");
  EXPECT_EQ(github.value("enabled", true), false) << home.read(".codex/config.toml");
  EXPECT_TRUE(this->github().at(0).turnedOff);

  apply(toolPlan({"search"}, {}));
  github = codexGet(home, "github");
  EXPECT_EQ(github["disabled_tools"], json({"search"})) << home.read(".codex/config.toml");
  EXPECT_EQ(github["transport"]["env"], env);
}

} // namespace
} // namespace torvik::switches_codex_e2e_test
