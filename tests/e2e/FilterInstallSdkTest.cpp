// The tool filter installed in front of the reference MCP server in Cursor's config, end to end:
// the wrapped entry starts the real torvik-mcp filter and, through it, the server with the hidden
// tool gone, as the official client sees it; taken away, the file is as it was.
#include "TorvikMcpHarness.h"
#include "discovery/ConfigDiscovery.h"
#include "support/TempHome.h"
#include "switches/FilterPlanner.h"
#include "switches/SwitchWriter.h"
#include "switches/ToolFilter.h"
#include "switches/ToolPlanner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace torvik::filter_install_sdk_test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

class FilterInstall : public ::testing::Test {
protected:
  std::vector<ServerConfig> everything() {
    ParsedFileCache cache;
    std::vector<ServerConfig> found;
    for (ServerConfig& entry : ConfigDiscovery::discover(home.paths(), cache)) {
      if (entry.name == "everything" && entry.source.label == "Cursor") {
        found.push_back(std::move(entry));
      }
    }
    return found;
  }

  void apply(const SwitchPlan& plan) {
    ASSERT_TRUE(plan.problems.empty()) << plan.problems.front();
    ASSERT_FALSE(plan.changes.empty());
    const auto paths = home.paths();
    const SwitchWriter::Outcome outcome =
        SwitchWriter::apply(plan, paths.backupsDir(), paths.parkedDir(), std::chrono::system_clock::now());
    ASSERT_FALSE(outcome.error) << SwitchWriter::errorText(*outcome.error, plan);
  }

  SwitchPlan filterPlan(bool setUp) {
    const auto paths = home.paths();
    return FilterPlanner::plan(
        "everything", everything(), setUp, e2e::torvikMcp().string(), paths.filterDir(), paths.parkedDir(),
        // No temporary places of its own: the check must not depend on where the checkout lies.
        [](const std::string& helper) { return ToolFilter::isUsableHelper(helper, {}); }, {},
        SwitchPlanner::readText);
  }

  /// What the official client sees when it starts the entry as Cursor would.
  json session() {
    const std::string output =
        e2e::runClient("entry-session.mjs", {config.string(), "mcpServers", "everything"},
                       e2e::environmentWith({{"HOME", home.path().string()}}));
    return output.empty() ? json() : json::parse(output);
  }

  test::TempHome home;
  const std::string original =
      "{\n  // the reference server\n  \"mcpServers\": {\n    \"everything\": {\n      \"command\": "
      "\"node\",\n    "
      "  \"args\": [\"" +
      (e2e::nodeModules() / "@modelcontextprotocol/server-everything/dist/index.js").string() +
      "\", \"stdio\"]\n    }\n  }\n}\n";
  std::filesystem::path config = home.write(".cursor/mcp.json", original);
};

TEST_F(FilterInstall, TheWrappedEntryServesTheServerWithoutItsHiddenTool) {
  e2e::becomeSubreaper();
  const json direct = session();
  ASSERT_TRUE(direct.is_object());
  ASSERT_NE(std::find(direct["tools"].begin(), direct["tools"].end(), "echo"), direct["tools"].end());

  ASSERT_NO_FATAL_FAILURE(apply(filterPlan(true)));
  const std::vector<ServerConfig> filtered = everything();
  ASSERT_EQ(filtered.size(), 1u);
  ASSERT_TRUE(filtered[0].filterFile);
  EXPECT_EQ(filtered[0].filterHelper, e2e::torvikMcp().string());

  // Filtered but nothing hidden yet: the proxy finds no hide file and passes everything.
  const json passing = session();
  EXPECT_EQ(passing["command"], e2e::torvikMcp().string());
  EXPECT_EQ(passing["tools"], direct["tools"]);

  std::vector<std::string> tools;
  for (const auto& name : direct["tools"]) {
    tools.push_back(name.get<std::string>());
  }
  ASSERT_NO_FATAL_FAILURE(
      apply(ToolPlanner::plan("everything", filtered, {"echo"}, {}, tools, {},
                              (home.path() / ".claude/settings.json").string(), SwitchPlanner::readText)));
  const json hidden = session();
  json expected = json::array();
  for (const auto& name : direct["tools"]) {
    if (name != "echo") {
      expected.push_back(name);
    }
  }
  EXPECT_EQ(hidden["tools"], expected);
  EXPECT_EQ(hidden["echo"]["error"]["message"], "MCP error -32602: The tool echo is turned off in torvik.");
  EXPECT_EQ(hidden["sum"], direct["sum"]);

  const SwitchPlan removal = filterPlan(false);
  ASSERT_EQ(removal.changes.size(), 1u);
  EXPECT_EQ(removal.changes[0].emptiesHideFile, filtered[0].filterFile);
  ASSERT_NO_FATAL_FAILURE(apply(removal));
  EXPECT_EQ(home.read(".cursor/mcp.json"), original);
  EXPECT_EQ(session()["tools"], direct["tools"]);

  EXPECT_TRUE(e2e::leftoverDescendants(5s).empty()) << "a process was left behind";
}

} // namespace
} // namespace torvik::filter_install_sdk_test
