// The TOML switches against the real Codex command-line tool: after torvik's writer changed
// ~/.codex/config.toml, Codex's own reader sees exactly the intended server state and hidden
// tool names, awkward characters included.
#include "platform/Json.h"
#include "support/TempHome.h"
#include "switches/SwitchWriter.h"
#include "switches/TOMLList.h"
#include "switches/TOMLSwitch.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace torvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kCodex = fs::path(TORVIK_E2E_NODE_MODULES) / ".bin" / "codex";

class CodexConfig : public ::testing::Test {
protected:
  test::TempHome home;
  fs::path config = home.write(".codex/config.toml", test::fixture("switches/codex-tools.toml"));

  /// What Codex itself reads for the server (`codex mcp get <name> --json`).
  json codexGet(const std::string& server) const {
    const std::string command = "HOME='" + home.path().string() + "' CODEX_HOME='" +
                                (home.path() / ".codex").string() + "' timeout 120 '" + kCodex.string() +
                                "' mcp get '" + server + "' --json 2>'" +
                                (home.path() / "codex-errors.txt").string() + "'";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      std::array<char, 4096> buffer{};
      while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), got);
      }
      ::pclose(pipe);
    }
    const auto parsed = Json::parse(output);
    EXPECT_TRUE(parsed && parsed->is_object()) << output << home.read("codex-errors.txt");
    return parsed.value_or(json::object());
  }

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

  apply(TOMLSwitch::setEnabled(false, "github", home.read(".codex/config.toml")));
  json github = codexGet("github");
  EXPECT_EQ(github.value("enabled", true), false);
  EXPECT_EQ(github["transport"]["env"], (json{{"ENABLED", "false"}, {"GITHUB_TOKEN", "ghp_example"}}));
  EXPECT_EQ(codexGet("my docs"), docsBefore);

  apply(TOMLSwitch::setEnabled(false, "my docs", home.read(".codex/config.toml")));
  EXPECT_EQ(codexGet("my docs").value("enabled", true), false);

  apply(TOMLSwitch::setEnabled(true, "github", home.read(".codex/config.toml")));
  EXPECT_EQ(codexGet("github").value("enabled", false), true);
}

TEST_F(CodexConfig, HiddenToolNamesReachCodexExactly) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  const std::vector<std::string> names{"create_issue", "q\"uote", "back\\slash", "tab\there",
                                       "line\nfeed",   "del\x7F", "caf\xC3\xA9", "\xF0\x9F\x98\x80"};
  const std::vector<std::string> table{"mcp_servers", "github"};
  apply(TOMLList::set(names, home.read(".codex/config.toml"), table, "disabled_tools", false));
  EXPECT_EQ(codexGet("github")["disabled_tools"], json(names));

  apply(TOMLList::set({}, home.read(".codex/config.toml"), table, "disabled_tools", false));
  EXPECT_TRUE(codexGet("github")["disabled_tools"].is_null());
}

} // namespace
} // namespace torvik
