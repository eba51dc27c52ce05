// The Connect tab's paste texts, end to end: each one put where its agent reads it, as the user
// would (the JSON, TOML and YAML texts into the agent's file, Claude Code's command run through
// the real Claude Code command-line tool), gives an entry that discovery finds as `torvik`, that
// the Connect tab reads as connected, and through which the official client reaches the helper.
#include "TorvikMcpHarness.h"
#include "discovery/ConfigDiscovery.h"
#include "settings/AgentHost.h"
#include "settings/ConnectStatuses.h"
#include "support/TempHome.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>

namespace torvik {

// The parameter as it shows in the tests' names and messages: its key, not the bytes of the
// record (which GoogleTest prints for a type without a printer, heap addresses and all).
void PrintTo(const AgentHost& host, std::ostream* out) {
  *out << host.id;
}

} // namespace torvik

namespace torvik::connect_paste_e2e_test {
namespace {

using json = nlohmann::json;

/// The discovery catalogue's label of each agent of the Connect tab.
const std::map<std::string, std::string>& catalogueLabels() {
  static const std::map<std::string, std::string> labels = {
      {"claude-code", "Code"},  {"claude-desktop", "Claude Desktop"},
      {"cursor", "Cursor"},     {"vscode", "VS Code"},
      {"windsurf", "Windsurf"}, {"antigravity", "Antigravity"},
      {"codex", "Codex"},       {"grok", "Grok"},
      {"opencode", "OpenCode"}, {"goose", "Goose"},
      {"hermes", "Hermes"},     {"kimi-code", "Kimi Code"},
      {"minimax", "MiniMax"},
  };
  return labels;
}

class ConnectPaste : public ::testing::TestWithParam<AgentHost> {
protected:
  void SetUp() override {
    // A helper whose path needs quoting in every format: a space and an apostrophe.
    std::filesystem::create_directories(home.path() / "opt/tor vik's");
    std::filesystem::create_symlink(e2e::torvikMcp(), helper);
    std::filesystem::create_directories(home.path() / "bin");
    std::filesystem::create_symlink(e2e::nodeModules() / "@anthropic-ai/claude-code-linux-x64/claude",
                                    home.path() / "bin/claude");
  }

  /// Puts the host's paste text where the user would.
  void paste(const AgentHost& host) {
    const std::string text = host.setup(helper.string());
    const std::filesystem::path file = host.fileURL(home.paths());
    if (std::holds_alternative<AgentHost::ClaudeCode>(host.format)) {
      // Typed into a terminal: the shell reads the quoting.
      e2e::TestProcess shell({"/bin/sh", "-c", text},
                             {{"HOME", home.path().string()},
                              {"PATH", (home.path() / "bin").string() + ":/usr/bin:/bin"},
                              {"DISABLE_AUTOUPDATER", "1"},
                              {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"}});
      shell.closeInput();
      const auto ended = shell.wait(std::chrono::seconds(60));
      ASSERT_TRUE(ended && ended->exitCode == 0) << shell.errors();
      return;
    }
    std::filesystem::create_directories(file.parent_path());
    if (std::holds_alternative<AgentHost::TOML>(host.format)) {
      // Added below what the file already says.
      home.write(std::filesystem::relative(file, home.path()).string(),
                 "model = \"o3\"\n\n[mcp_servers.other]\ncommand = \"other\"\n\n" + text + "\n");
      return;
    }
    home.write(std::filesystem::relative(file, home.path()).string(), text + "\n");
  }

  test::TempHome home;
  const std::filesystem::path helper = home.path() / "opt/tor vik's/torvik-mcp";
};

TEST_P(ConnectPaste, ThePastedEntryIsFoundConnectedAndReachesTheHelper) {
  const AgentHost& host = GetParam();
  e2e::becomeSubreaper();
  const AgentLookup lookup{home.paths(), {}, {}};
  EXPECT_EQ(lookup.status(host), AgentHost::Status::notInstalled);

  ASSERT_NO_FATAL_FAILURE(paste(host));

  ParsedFileCache cache;
  std::optional<ServerConfig> found;
  for (ServerConfig& entry : ConfigDiscovery::discover(home.paths(), cache)) {
    if (entry.name == "torvik" && entry.source.label == catalogueLabels().at(host.id)) {
      found = std::move(entry);
    }
  }
  ASSERT_TRUE(found.has_value()) << "discovery finds the torvik entry";
  EXPECT_EQ(found->command, helper.string());
  EXPECT_TRUE(found->args.empty());
  EXPECT_FALSE(found->turnedOff);

  EXPECT_EQ(lookup.status(host), AgentHost::Status::connected);

  std::vector<std::string> argv = {*found->command};
  argv.insert(argv.end(), found->args.begin(), found->args.end());
  const std::string output = e2e::runClient("helper-entry-session.mjs", argv,
                                            e2e::environmentWith({{"HOME", home.path().string()}}));
  ASSERT_FALSE(output.empty());
  const json seen = json::parse(output);
  for (const char* tool : {"torvik_status", "torvik_problems", "torvik_server"}) {
    EXPECT_NE(std::find(seen["tools"].begin(), seen["tools"].end(), tool), seen["tools"].end()) << tool;
  }
  EXPECT_FALSE(seen["status"].get<std::string>().empty());
  EXPECT_TRUE(e2e::leftoverDescendants(std::chrono::seconds(10)).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryAgent,
                         ConnectPaste,
                         ::testing::ValuesIn(AgentHost::all()),
                         [](const ::testing::TestParamInfo<AgentHost>& param) {
                           std::string name;
                           for (const char c : param.param.id) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

} // namespace
} // namespace torvik::connect_paste_e2e_test
