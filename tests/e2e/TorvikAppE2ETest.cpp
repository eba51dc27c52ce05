// The torvik executable itself in a temporary home, on the offscreen platform, watched only from
// outside: its status.json and widget-status.json, the real torvik-mcp answering the official MCP
// client, and the processes it leaves behind.

#include "TorvikMcpHarness.h"
#include "model/HideFileText.h"
#include "platform/FileIO.h"
#include "status/TorvikStatus.h"
#include "status/TorvikWidgetSnapshot.h"
#include "support/TempHome.h"
#include "support/TorvikProcess.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

namespace torvik::torvik_app_e2e_test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kApp = TORVIK_APP_PATH;

std::string everything() {
  return (e2e::nodeModules() / "@modelcontextprotocol/server-everything/dist/index.js").string();
}

std::optional<TorvikStatus> statusOf(const test::TempHome& home) {
  const auto text = FileIO::readRegularFile(home.paths().statusFile());
  if (!text) {
    return std::nullopt;
  }
  auto decoded = TorvikStatus::decode(*text);
  return decoded ? std::optional<TorvikStatus>(*decoded) : std::nullopt;
}

const TorvikStatus::Server* serverNamed(const TorvikStatus& status, const std::string& name) {
  for (const auto& server : status.servers) {
    if (server.name == name) {
      return &server;
    }
  }
  return nullptr;
}

/// The texts of the tools called through the real torvik-mcp by the official client.
std::vector<std::string> callTools(const test::TempHome& home, const nlohmann::json& calls) {
  const std::string output = e2e::runClient("tool-calls.mjs", {e2e::torvikMcp().string(), calls.dump()},
                                            e2e::environmentWith({{"HOME", home.path().string()}}));
  return nlohmann::json::parse(output).get<std::vector<std::string>>();
}

// One tool hidden in each of the three ways an agent's config hides tools: a deny rule in Claude
// Code's settings, the tool list of a Codex (TOML) table, and the hide file of torvik's filter in
// front of a Cursor entry.
TEST(TorvikAppE2E, ToolsHiddenInEachWayShowInTheStatusFileTheHelperAndTheWidgets) {
  test::TempHome home;
  const nlohmann::json server = {{"command", "node"}, {"args", {everything(), "stdio"}}};
  home.write(".claude.json", nlohmann::json{{"mcpServers", {{"alpha", server}}}}.dump(2));
  home.write(".claude/settings.json", R"({"permissions": {"deny": ["mcp__alpha__echo"]}})");
  home.write(".codex/config.toml", "[mcp_servers.beta]\ncommand = \"node\"\nargs = [\"" + everything() +
                                       "\", \"stdio\"]\ndisabled_tools = [\"get-sum\"]\n");
  const auto hideFile = home.paths().filterDir() / "gamma.json";
  home.write(std::filesystem::relative(hideFile, home.path()).string(), HideFileText::fileText({"get-env"}));
  const nlohmann::json filtered = {
      {"command", e2e::torvikMcp().string()},
      {"args", {"filter", "--hide-file", hideFile.string(), "--", "node", everything(), "stdio"}}};
  home.write(".cursor/mcp.json", nlohmann::json{{"mcpServers", {{"gamma", filtered}}}}.dump(2));

  test::TorvikProcess app(kApp, home);
  ASSERT_TRUE(app.started());
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      {"alpha", {"Claude Code", "echo"}},
      {"beta", {"Codex / ChatGPT desktop", "get-sum"}},
      {"gamma", {"Cursor", "get-env"}}};
  std::optional<TorvikStatus> status;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        status = statusOf(home);
        if (!status || !status->firstCheckDone || status->counts.fine != 3) {
          return false;
        }
        return std::all_of(expected.begin(), expected.end(), [&](const auto& entry) {
          const auto* found = serverNamed(*status, entry.first);
          return found != nullptr && found->hiddenTools.has_value();
        });
      },
      180s))
      << "status.json lists each server's hidden tools once they are read";
  for (const auto& [name, hidden] : expected) {
    SCOPED_TRACE(name);
    const auto& [agent, tool] = hidden;
    EXPECT_EQ(*serverNamed(*status, name)->hiddenTools,
              (std::map<std::string, std::vector<std::string>>{{agent, {tool}}}));
  }

  const auto seen = callTools(
      home,
      nlohmann::json::array({
          {{"name", "torvik_server"}, {"arguments", {{"name", "alpha"}}}},
          {{"name", "torvik_switches"}},
          {{"name", "torvik_ask"},
           {"arguments",
            {{"server", "alpha"}, {"action", "show_tool"}, {"tool", "echo"}, {"reason", "needed again"}}}},
      }));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_THAT(seen[0], HasSubstr("Tools hidden in Claude Code: echo"));
  for (const auto& [name, hidden] : expected) {
    EXPECT_THAT(seen[1], HasSubstr("- " + name + " in " + hidden.first + ": " + hidden.second));
  }
  EXPECT_THAT(seen[2], HasSubstr("Asked"));
  EXPECT_THAT(seen[2], Not(HasSubstr("nothing to ask")));

  std::optional<TorvikWidgetSnapshot> widget;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const auto text = FileIO::readRegularFile(home.paths().widgetsContainer() / "widget-status.json");
        if (!text) {
          return false;
        }
        const auto decoded = TorvikWidgetSnapshot::decode(*text);
        widget = decoded ? std::optional(*decoded) : std::nullopt;
        return widget && widget->toolsOff == 3;
      },
      60s))
      << "the widgets count the tools hidden over the servers in use: "
      << (widget && widget->toolsOff ? *widget->toolsOff : -1);
}

// A termination signal ends torvik as its Quit does: the servers of a check in flight are
// stopped, none is left running.
TEST(TorvikAppE2E, ATerminationSignalQuitsAndStopsTheServersOfACheckInFlight) {
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number == SIGTERM ? "SIGTERM" : "SIGINT");
    test::TempHome home;
    // A server that says it started and then never answers, so its check stays in flight.
    const auto started = home.path() / "started";
    const auto script =
        home.write("slow-server", "#!/bin/sh\n: > '" + started.string() + "'\nexec sleep 600\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    home.write(".cursor/mcp.json",
               nlohmann::json{{"mcpServers", {{"slow", {{"command", script.string()}}}}}}.dump(2));

    test::TorvikProcess app(kApp, home);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(started); }, 120s));
    // Looked for until seen: while the server's shell turns into `sleep`, its environment, which
    // marks it as this test's, cannot be read for a moment.
    ASSERT_TRUE(test::waitUntil([&] { return !app.childrenLeft().empty(); }, 30s))
        << "the server runs while torvik checks it";

    app.signal(number);
    const auto ended = app.waitForExit(60s);
    ASSERT_TRUE(ended) << "torvik quits";
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << "a clean quit, not death by the signal";
    EXPECT_TRUE(test::waitUntil([&] { return app.childrenLeft().empty(); }, 20s))
        << app.childrenLeft().size() << " processes were left running";
  }
}

// A config saved half written keeps its servers only while its hold lasts: once the hold ends
// torvik reads the file again by itself, and the servers it no longer declares leave status.json
// long before the next full check.
TEST(TorvikAppE2E, ServersOfAFileLeftHalfWrittenGoWhenItsHoldEnds) {
  test::TempHome home;
  const auto missing = (home.path() / "no-such-server").string();
  const std::string declared = nlohmann::json{{"mcpServers", {{"docs", {{"command", missing}}}}}}.dump(2);
  home.write(".cursor/mcp.json", declared);

  test::TorvikProcess app(kApp, home);
  ASSERT_TRUE(app.started());
  const auto lists = [&](bool docs) {
    const auto status = statusOf(home);
    return status && status->firstCheckDone && (serverNamed(*status, "docs") != nullptr) == docs;
  };
  ASSERT_TRUE(test::waitUntil([&] { return lists(true); }, 120s)) << "status.json lists docs";

  // The same file with its last brace cut off, as an editor leaves it mid-save.
  home.write(".cursor/mcp.json", declared.substr(0, declared.rfind('}')));
  EXPECT_TRUE(test::waitUntil([&] { return lists(false); }, 120s))
      << "docs is still listed from the half-written file";
}

} // namespace
} // namespace torvik::torvik_app_e2e_test
