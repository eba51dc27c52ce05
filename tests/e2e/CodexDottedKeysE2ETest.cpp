// Servers whose keys Codex's config writes as dotted keys (`env.FOO = "1"`, `docs.command = …`
// under `[mcp_servers]`), against the real Codex command-line tool: torvik reads each entry as
// Codex reads it, and every switch of such an entry either gives the state Codex then reads, and
// the file's bytes back once undone, or is refused with a problem line and the file left alone.
#include "TorvikMcpHarness.h"
#include "discovery/ConfigDiscovery.h"
#include "platform/Json.h"
#include "support/TempHome.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"
#include "switches/ToolPlanner.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace torvik::codex_dotted_keys_e2e_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kCodex = fs::path(TORVIK_E2E_NODE_MODULES) / ".bin" / "codex";

// Configs whose servers are written in the ways TOML allows dotted keys, and their servers' names.
struct Config {
  std::string text;
  std::vector<std::string> servers;
};

const std::vector<Config> kConfigs = {
    {R"(model = "o3"

[mcp_servers.local]
command = "node"
args = ["server.js"]
env.FOO = "1"
env . 'BAR' = "2"
"env"."with space" = "3"

[mcp_servers.remote]
url = "https://remote.example/mcp"
http_headers.X-Lit = "v"
http_headers . "X-Two" = "w"
env_http_headers."X-Api-Key" = "API_KEY_VAR"

[mcp_servers]
dotted.command = "npx"
dotted.args = [
  "-y",
  "dotted-server",
]
dotted.env.TOKEN = "t"
"quoted name".url = "https://quoted.example/mcp"
"quoted name".http_headers."X-Q" = "q"
)",
     {"local", "remote", "dotted", "quoted name"}},
    {"mcp_servers.top.command = \"top-server\"\r\nmcp_servers.top.env.LEVEL = \"top\"\r\n\r\n"
     "[mcp_servers.after]\r\ncommand = \"after-server\"\r\nenv.LEVEL = \"after\"\r\n",
     {"top", "after"}},
};

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

/// What Codex itself reads for the server (`codex mcp get <name> --json`); null when it reads none.
json codexGet(const test::TempHome& home, const std::string& server) {
  fs::create_directories(home.path() / ".codex");
  const std::string command = "HOME=" + shellQuoted(home.path().string()) +
                              " CODEX_HOME=" + shellQuoted((home.path() / ".codex").string()) +
                              " timeout 120 " + shellQuoted(kCodex.string()) + " mcp get " +
                              shellQuoted(server) + " --json 2>" +
                              shellQuoted((home.path() / "codex-errors.txt").string());
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
      output.append(buffer.data(), got);
    }
    ::pclose(pipe);
  }
  const auto parsed = Json::parse(output);
  return parsed && parsed->is_object() ? *parsed : json();
}

/// Codex's entries as discovery reads them, by name.
std::map<std::string, ServerConfig> codexEntries(const test::TempHome& home) {
  ParsedFileCache cache;
  std::map<std::string, ServerConfig> found;
  for (ServerConfig& entry : ConfigDiscovery::discover(home.paths(), cache)) {
    if (entry.source.label == "Codex") {
      found.emplace(entry.name, std::move(entry));
    }
  }
  return found;
}

json textMap(const TextMap& map) {
  json out = json::object();
  for (const auto& [key, value] : map) {
    out[key] = value;
  }
  return out;
}

/// The headers Codex sends: those written out, and those it fills in from its environment, as
/// torvik writes them (a reference to the variable).
json codexHeaders(const json& transport) {
  json headers = transport.value("http_headers", json::object());
  if (headers.is_null()) {
    headers = json::object();
  }
  const json fromEnvironment = transport.value("env_http_headers", json::object());
  if (fromEnvironment.is_object()) {
    for (const auto& [header, variable] : fromEnvironment.items()) {
      headers[header] = "${" + variable.get<std::string>() + "}";
    }
  }
  return headers;
}

TEST(CodexDottedKeys, TorvikReadsEveryEntryAsCodexDoes) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  for (const Config& config : kConfigs) {
    test::TempHome home;
    home.write(".codex/config.toml", config.text);
    const auto entries = codexEntries(home);
    ASSERT_EQ(entries.size(), config.servers.size());
    for (const std::string& name : config.servers) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(entries.contains(name));
      const ServerConfig& entry = entries.at(name);
      const json codex = codexGet(home, name);
      ASSERT_TRUE(codex.is_object()) << home.read("codex-errors.txt");
      const json& transport = codex.at("transport");
      EXPECT_EQ(codex.at("enabled"), !entry.turnedOff);
      if (transport.at("type") == "stdio") {
        EXPECT_EQ(transport.at("command"), entry.command.value_or(""));
        EXPECT_EQ(transport.at("args"), json(entry.args));
        const json env = transport.at("env").is_null() ? json::object() : transport.at("env");
        EXPECT_EQ(env, textMap(entry.env));
        EXPECT_FALSE(env.empty()) << "every stdio server here has a variable";
      } else {
        EXPECT_EQ(transport.at("url"), entry.url.value_or(""));
        EXPECT_EQ(codexHeaders(transport), textMap(entry.headers));
        EXPECT_FALSE(textMap(entry.headers).empty()) << "every remote server here has a header";
      }
    }
  }
}

class CodexDottedSwitches : public ::testing::Test {
protected:
  /// Writes the plan when it offers a change; gives whether it did. A plan that offers none must
  /// say why.
  bool applied(const SwitchPlan& plan) {
    if (plan.changes.empty()) {
      // Every entry here that a switch leaves alone is written with dotted keys outside a table of
      // its own: the problem says so, and where.
      EXPECT_EQ(plan.problems.size(), 1u);
      EXPECT_NE(plan.problems.empty() ? std::string::npos
                                      : plan.problems.front().find("It found a dotted key at `"),
                std::string::npos)
          << (plan.problems.empty() ? "" : plan.problems.front());
      return false;
    }
    EXPECT_TRUE(plan.problems.empty()) << plan.problems.front();
    const auto paths = home.paths();
    EXPECT_FALSE(
        SwitchWriter::apply(plan, paths.backupsDir(), paths.parkedDir(), std::chrono::system_clock::now())
            .error);
    return true;
  }

  SwitchPlan serverPlan(const std::string& name, bool turnOn) {
    return SwitchPlanner::plan(name, {codexEntries(home).at(name)}, turnOn, settings, {},
                               home.paths().parkedDir(), SwitchPlanner::readText);
  }

  SwitchPlan toolPlan(const std::string& name,
                      const std::vector<std::string>& hide,
                      const std::vector<std::string>& show) {
    return ToolPlanner::plan(name, {codexEntries(home).at(name)}, hide, show, tools, {}, settings,
                             SwitchPlanner::readText);
  }

  test::TempHome home;
  const std::string settings = (home.path() / ".claude/settings.json").string();
  const std::vector<std::string> tools = {"search", "create_issue"};
};

TEST_F(CodexDottedSwitches, EachEntrySwitchesAsCodexReadsItOrIsRefusedWithTheFileUnchanged) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  for (const Config& config : kConfigs) {
    for (const std::string& name : config.servers) {
      SCOPED_TRACE(name);
      home.write(".codex/config.toml", config.text);
      const json before = codexGet(home, name);
      ASSERT_TRUE(before.is_object()) << home.read("codex-errors.txt");

      if (applied(serverPlan(name, false))) {
        const json off = codexGet(home, name);
        ASSERT_TRUE(off.is_object()) << home.read(".codex/config.toml") << home.read("codex-errors.txt");
        EXPECT_EQ(off.at("enabled"), false);
        EXPECT_EQ(off.at("transport"), before.at("transport"));
        EXPECT_TRUE(codexEntries(home).at(name).turnedOff);
        ASSERT_TRUE(applied(serverPlan(name, true))) << "what was turned off turns on";
        EXPECT_EQ(codexGet(home, name), before);
      } else {
        EXPECT_EQ(home.read(".codex/config.toml"), config.text);
      }
      const std::string afterServer = home.read(".codex/config.toml");

      if (applied(toolPlan(name, {"create_issue"}, {}))) {
        const json hidden = codexGet(home, name);
        ASSERT_TRUE(hidden.is_object()) << home.read(".codex/config.toml") << home.read("codex-errors.txt");
        EXPECT_EQ(hidden.at("disabled_tools"), json({"create_issue"}));
        EXPECT_EQ(hidden.at("transport"), before.at("transport"));
        ASSERT_TRUE(applied(toolPlan(name, {}, {"create_issue"}))) << "what was hidden is shown";
        EXPECT_EQ(home.read(".codex/config.toml"), afterServer);
      } else {
        EXPECT_EQ(home.read(".codex/config.toml"), afterServer);
      }
      EXPECT_EQ(codexGet(home, name).at("transport"), before.at("transport"));
    }
  }
}

} // namespace
} // namespace torvik::codex_dotted_keys_e2e_test
