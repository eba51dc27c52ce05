// The TOML switches against the real Codex command-line tool: after torvik's writer changed
// ~/.codex/config.toml, Codex's own reader sees exactly the intended server state and hidden
// tool names, awkward characters included; the plans work on a config Codex wrote itself; and
// the tools torvik reads as hidden are the ones Codex leaves out of a running server's list.
#include "TorvikMcpHarness.h"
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
#include <map>
#include <set>

namespace torvik::switches_codex_e2e_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kCodex = fs::path(TORVIK_E2E_NODE_MODULES) / ".bin" / "codex";

/// Runs the Codex CLI with the home's config folder and returns its standard output.
std::string runCodex(const test::TempHome& home, const std::string& arguments) {
  // Made here because a test may run Codex before any config was written, as the one that starts
  // with `mcp add` does.
  std::filesystem::create_directories(home.path() / ".codex");
  // Single quotes keep a name such as `my docs` one argument, and they hold only for paths and
  // names that have no single quote themselves. Errors go to a file of their own, so the output
  // stays pure JSON and a failed check can still print them; each run overwrites that file.
  const std::string command = "HOME='" + home.path().string() + "' CODEX_HOME='" +
                              (home.path() / ".codex").string() + "' timeout 120 '" + kCodex.string() + "' " +
                              arguments + " 2>'" + (home.path() / "codex-errors.txt").string() + "'";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    // A read of zero bytes ends the loop. The count is passed to append because the buffer is not
    // null-terminated.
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
  // Output that does not parse becomes an empty object, so callers can still look up keys. That is
  // why they pass the opposite of what they expect as the default: `value("enabled", true)`
  // compared with false fails when the key is missing.
  return parsed.value_or(json::object());
}

// Starts each test from the fixture config and edits its text directly with the TOML functions,
// without discovery or a planner. Every edit is read from the file as it is now, written by
// `apply`, and then checked through Codex's own reading.
class CodexConfig : public ::testing::Test {
protected:
  test::TempHome home;
  // This initializer writes the fixture into the home, so `home` has to be declared first.
  fs::path config = home.write(".codex/config.toml", test::fixture("switches/codex-tools.toml"));

  // Inside the class this name hides the free function, so the call has to be qualified or it
  // would look for a matching member.
  json codexGet(const std::string& server) const { return switches_codex_e2e_test::codexGet(home, server); }

  /// Writes the new text through the switch writer, as a confirmed plan would.
  void apply(const std::optional<std::string>& after) {
    ASSERT_TRUE(after);
    SwitchPlan plan;
    SwitchChange change;
    change.agents = {"Codex"};
    change.path = config.string();
    // Read just before writing, so the change starts from the text that is on disk now, earlier
    // edits of the same test included.
    change.before = home.read(".codex/config.toml");
    change.after = *after;
    plan.changes = {change};
    const auto paths = home.paths();
    // The whole outcome is compared: exactly this one file written, and no error.
    EXPECT_EQ(
        SwitchWriter::apply(plan, paths.backupsDir(), paths.parkedDir(), std::chrono::system_clock::now()),
        (SwitchWriter::Outcome{{config.string()}, std::nullopt}));
  }
};

TEST_F(CodexConfig, TurnsServersOffAndOnAsCodexReadsThem) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  // Codex's full answer for the other server, kept to show later that switching github changes
  // nothing in it.
  const json docsBefore = codexGet("my docs");
  ASSERT_EQ(codexGet("github").value("enabled", false), true);

  apply(test::accepted(TOMLSwitch::setEnabled(false, "github", home.read(".codex/config.toml"))));
  json github = codexGet("github");
  EXPECT_EQ(github.value("enabled", true), false);
  // The server has an environment variable called ENABLED whose value is the string "false". It
  // has to come through unchanged, apart from the `enabled` key the switch sets.
  EXPECT_EQ(github["transport"]["env"], (json{{"ENABLED", "false"}, {"GITHUB_TOKEN", "ghp_example"}}));
  EXPECT_EQ(codexGet("my docs"), docsBefore);

  apply(test::accepted(TOMLSwitch::setEnabled(false, "my docs", home.read(".codex/config.toml"))));
  EXPECT_EQ(codexGet("my docs").value("enabled", true), false);

  apply(test::accepted(TOMLSwitch::setEnabled(true, "github", home.read(".codex/config.toml"))));
  EXPECT_EQ(codexGet("github").value("enabled", false), true);
}

TEST_F(CodexConfig, HiddenToolNamesReachCodexExactly) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  // Names that need care in a TOML string: a quote, a backslash, a tab, a line feed, the DEL
  // control character, and UTF-8 characters of two and four bytes. Codex has to give each one back
  // byte for byte and in this order.
  const std::vector<std::string> names{"create_issue", "q\"uote", "back\\slash", "tab\there",
                                       "line\nfeed",   "del\x7F", "caf\xC3\xA9", "\xF0\x9F\x98\x80"};
  const std::vector<std::string> table{"mcp_servers", "github"};
  apply(
      test::accepted(TOMLList::set(names, home.read(".codex/config.toml"), table, "disabled_tools", false)));
  EXPECT_EQ(codexGet("github")["disabled_tools"], json(names));

  // Setting an empty list undoes the one above; Codex then reports null for it, as for a server
  // without a deny list.
  apply(test::accepted(TOMLList::set({}, home.read(".codex/config.toml"), table, "disabled_tools", false)));
  EXPECT_TRUE(codexGet("github")["disabled_tools"].is_null());
}

// Takes the whole path of a switch: discovery finds the entry, a planner makes the plan, the
// writer applies it, and Codex reads the result. There is no config at the start, so each test has
// Codex write one or writes its own text. The plan helpers run discovery again on every call, so a
// plan made after a switch starts from the file that switch left.
class CodexWrittenConfig : public ::testing::Test {
protected:
  /// Codex's entries of the server as discovery reads them now.
  std::vector<ServerConfig> github() {
    // A new cache for each call, so nothing parsed before a switch can reach the reading after it.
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
    // A refused plan, or one with more or fewer than one change, stops here and is not written.
    // The calling test goes on, and its next check of Codex's view then shows the switch is
    // absent.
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

  // Declared before `settings`, which is built from its path.
  test::TempHome home;
  const std::string settings = (home.path() / ".claude/settings.json").string();
  // Given to the planner as the server's full tool list. The tests of this fixture read the config
  // through `codex mcp get` and do not ask a running server for its tools.
  const std::vector<std::string> tools = {"search", "create_issue"};
};

TEST_F(CodexWrittenConfig, PlansSwitchTheServerAndHideAToolAsCodexReadsThem) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  runCodex(home, "mcp add github --env GITHUB_TOKEN=ghp_example -- npx -y srv");
  const std::string written = home.read(".codex/config.toml");
  // The exact header line matters further down: the expected text is built by finding it, and
  // `replace` throws when the position is not found.
  ASSERT_NE(written.find("[mcp_servers.github]\n"), std::string::npos)
      << written << home.read("codex-errors.txt");
  ASSERT_EQ(github().size(), 1u);

  const SwitchPlan off = serverPlan(false);
  // Codex writes no "enabled" line; the preview says the one "off" adds stays, saying true.
  EXPECT_EQ(off.changes.at(0).what,
            "Marked off in its config. Turning it on again leaves `enabled = true` in the file.");
  EXPECT_EQ(off.reassuranceText(), "Nothing is deleted. Turning it on puts it back, except as noted below.");
  apply(off);
  EXPECT_EQ(codexGet(home, "github").value("enabled", true), false);
  EXPECT_TRUE(github().at(0).turnedOff);

  apply(serverPlan(true));
  EXPECT_EQ(codexGet(home, "github").value("enabled", false), true);
  EXPECT_FALSE(github().at(0).turnedOff);
  // And so it is: the line it added stays, now saying true.
  std::string expected = written;
  // 21 is the length of the header line, 20 characters and the line feed, so the new line lands
  // directly below the header.
  expected.replace(expected.find("[mcp_servers.github]\n"), 21, "[mcp_servers.github]\nenabled = true\n");
  EXPECT_EQ(home.read(".codex/config.toml"), expected);

  apply(toolPlan({"create_issue"}, {}));
  EXPECT_EQ(codexGet(home, "github")["disabled_tools"], json({"create_issue"}));
  // The result is keyed by the entry's id, and the set beside it holds the tools hidden for that
  // entry.
  EXPECT_EQ(ToolPlanner::hiddenTools(github(), tools, {}, settings, SwitchPlanner::readText),
            (ToolPlanner::HiddenByConfig{{github().at(0).id, {"create_issue"}}}));

  apply(toolPlan({}, {"create_issue"}));
  EXPECT_TRUE(codexGet(home, "github")["disabled_tools"].is_null());
  // Showing the tool again removes the deny list altogether, while the `enabled` line from the
  // server switch stays: the two switches do not undo each other.
  EXPECT_EQ(home.read(".codex/config.toml"), expected);
}

TEST_F(CodexWrittenConfig, ACRLFFileWithAByteOrderMarkAndNoFinalLineBreakSwitchesBackToItsBytes) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  // Three things an edit could easily lose: the byte order mark in front, the CRLF line breaks,
  // and the missing break after the last line, which is where a new key of this table might be
  // added.
  const std::string text =
      "\xEF\xBB\xBF"
      "model = \"o3\"\r\n\r\n[mcp_servers.github]\r\ncommand = \"npx\"\r\nargs = [\"-y\", \"srv\"]";
  home.write(".codex/config.toml", text);
  // Shows that Codex accepts this text before any switch, so a later failure points to the edit.
  ASSERT_EQ(codexGet(home, "github")["transport"]["command"], "npx") << home.read("codex-errors.txt");

  apply(toolPlan({"create_issue"}, {}));
  EXPECT_EQ(codexGet(home, "github")["disabled_tools"], json({"create_issue"}))
      << home.read(".codex/config.toml");
  apply(toolPlan({}, {"create_issue"}));
  EXPECT_TRUE(codexGet(home, "github")["disabled_tools"].is_null());
  // Hiding and showing a tool gives back every byte, the mark and the missing final break
  // included.
  EXPECT_EQ(home.read(".codex/config.toml"), text);

  apply(serverPlan(false));
  EXPECT_EQ(codexGet(home, "github").value("enabled", true), false) << home.read(".codex/config.toml");
  apply(serverPlan(true));
  EXPECT_EQ(codexGet(home, "github").value("enabled", false), true);
  // The switch keeps the line it added, now saying true.
  std::string expected = text;
  // The header is 20 characters and its CRLF two more, hence 22. The added line ends in CRLF as
  // well, like the rest of the file.
  expected.insert(expected.find("[mcp_servers.github]\r\n") + 22, "enabled = true\r\n");
  EXPECT_EQ(home.read(".codex/config.toml"), expected);
}

TEST_F(CodexWrittenConfig, AQuotedKeyAndAHeaderInsideAStringSwitchAsCodexReadsThem) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  // The key is written as `"enabled"`, which TOML treats as the same key as `enabled`; adding a
  // second one would make the file invalid. The string spans lines, and one of them looks like a
  // table header, so an edit that went by lines alone would end the table there.
  home.write(".codex/config.toml", "[mcp_servers.github]\ncommand = \"npx\"\n\"enabled\" = true\n"
                                   "env = { NOTE = \"\"\"\n[not a header]\n\"\"\" }\n");
  // TOML drops the line break right after the opening quotes, so the value starts at the bracket
  // and keeps only the break after it.
  const json env = {{"NOTE", "[not a header]\n"}};
  ASSERT_EQ(codexGet(home, "github")["transport"]["env"], env);

  apply(serverPlan(false));
  json github = codexGet(home, "github");
  EXPECT_EQ(github.value("enabled", true), false) << home.read(".codex/config.toml");
  // The local `github` hides the member function, hence `this->`.
  EXPECT_TRUE(this->github().at(0).turnedOff);

  apply(toolPlan({"search"}, {}));
  github = codexGet(home, "github");
  EXPECT_EQ(github["disabled_tools"], json({"search"})) << home.read(".codex/config.toml");
  // The deny list was added to a table that holds the header-like line, and the string still reads
  // the same.
  EXPECT_EQ(github["transport"]["env"], env);
}

/// The tools Codex shows of each server, as its app server lists them: it starts every server of
/// the config and applies the server's tool lists to what the server reports.
std::map<std::string, std::set<std::string>> codexShownTools(const test::TempHome& home) {
  e2e::TestProcess codex({kCodex.string(), "app-server"},
                         e2e::environmentWith({{"HOME", home.path().string()},
                                               {"CODEX_HOME", (home.path() / ".codex").string()}}));
  // All three messages are sent without waiting for answers. The second has no id because it is a
  // notification, so only ids 1 and 2 can be answered.
  const json requests[] = {
      {{"jsonrpc", "2.0"},
       {"id", 1},
       {"method", "initialize"},
       {"params", {{"clientInfo", {{"name", "torvik-e2e"}, {"version", "1"}}}}}},
      {{"jsonrpc", "2.0"}, {"method", "initialized"}},
      {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "mcpServerStatus/list"}, {"params", json::object()}}};
  for (const json& request : requests) {
    EXPECT_TRUE(codex.write(request.dump() + "\n"));
  }
  std::map<std::string, std::set<std::string>> shown;
  // Codex answers once it has started every server: a while on a busy machine.
  while (const std::optional<std::string> line = codex.readLine(std::chrono::minutes(3))) {
    const std::optional<json> message = Json::parse(*line);
    // Messages without an id count as 0 and the answer to `initialize` has id 1, so both are
    // passed over until the answer with id 2 arrives.
    if (!message || !message->is_object() || message->value("id", 0) != 2) {
      continue;
    }
    for (const json& server : message->at("result").at("data")) {
      const json& tools = server.at("tools");
      EXPECT_TRUE(tools.is_object()) << server.dump();
      // Looking the name up creates its entry even when the server shows no tools. A server with
      // an empty allow list is therefore present with an empty set, and `shown.at` finds it.
      std::set<std::string>& names = shown[server.at("name").get<std::string>()];
      for (const auto& [name, tool] : tools.items()) {
        names.insert(name);
      }
    }
    break;
  }
  // Empty when Codex ended or the time ran out before the answer came; its error output then says
  // more.
  EXPECT_FALSE(shown.empty()) << codex.errors();
  // Closed before the wait, so the app server sees the end of its input and can finish.
  codex.closeInput();
  EXPECT_TRUE(codex.wait(std::chrono::minutes(1)));
  return shown;
}

/// Codex's entries as discovery reads them now, by name.
std::map<std::string, ServerConfig> codexEntries(const test::TempHome& home) {
  ParsedFileCache cache;
  std::map<std::string, ServerConfig> found;
  for (ServerConfig& entry : ConfigDiscovery::discover(home.paths(), cache)) {
    if (entry.source.label == "Codex") {
      // `emplace` keeps the first entry of a name and ignores a later one.
      found.emplace(entry.name, std::move(entry));
    }
  }
  return found;
}

TEST(CodexToolLists, TorvikHidesAndShowsTheToolsCodexLeavesOut) {
  ASSERT_TRUE(fs::exists(kCodex)) << "npm ci in tests/e2e (scripts/install-deps) installs the Codex CLI";
  test::TempHome home;
  // Ends in a line break, so the lines added after it become further keys of the same server
  // table.
  const std::string launch = "command = \"" + e2e::node() + "\"\nargs = [\"" +
                             (e2e::nodeModules() / ".bin/mcp-server-everything").string() +
                             "\", \"stdio\"]\n";
  // Four entries run the same program and differ only in their lists. `all` has none and so shows
  // everything the program reports. `both` allows echo and get-sum but denies get-sum and get-env,
  // which leaves echo. `none` has an empty allow list, which lets nothing through, unlike a
  // missing one.
  home.write(".codex/config.toml",
             "[mcp_servers.all]\n" + launch + "\n[mcp_servers.docs]\n" + launch +
                 "enabled_tools = [\"echo\", \"get-sum\"]  # only these\n\n[mcp_servers.both]\n" + launch +
                 "enabled_tools = [\"echo\", \"get-sum\"]\ndisabled_tools = [\"get-sum\", \"get-env\"]\n\n"
                 "[mcp_servers.none]\n" +
                 launch + "enabled_tools = []\n");
  const std::string settings = (home.path() / ".claude/settings.json").string();

  // What torvik reads as hidden is what Codex leaves out of the tools the server reports.
  const auto expectTorvikReadsAsCodex = [&](const std::map<std::string, std::set<std::string>>& shown) {
    // The measure for all the others, so no switch in this test may touch the lists of `all`.
    const std::set<std::string>& reported = shown.at("all");
    const std::vector<std::string> allTools(reported.begin(), reported.end());
    for (const auto& [name, entry] : codexEntries(home)) {
      SCOPED_TRACE(name);
      std::set<std::string> left;
      // `set_difference` needs sorted input, which the sets give. For `docs` at the start, the
      // result is every reported tool but echo and get-sum.
      std::set_difference(reported.begin(), reported.end(), shown.at(name).begin(), shown.at(name).end(),
                          std::inserter(left, left.end()));
      EXPECT_EQ(ToolPlanner::hiddenTools({entry}, allTools, {}, settings, SwitchPlanner::readText),
                (ToolPlanner::HiddenByConfig{{entry.id, left}}));
    }
    return allTools;
  };
  std::map<std::string, std::set<std::string>> shown = codexShownTools(home);
  // Asserted, because the lines below look up `all` with `at`, which throws when it is missing.
  // get-env has to be among the tools since `both` denies it and `docs` is later told to show it.
  ASSERT_TRUE(shown.contains("all") && shown.at("all").contains("get-env")) << home.read("codex-errors.txt");
  EXPECT_EQ(shown.at("docs"), (std::set<std::string>{"echo", "get-sum"}));
  EXPECT_EQ(shown.at("both"), std::set<std::string>{"echo"});
  EXPECT_EQ(shown.at("none"), std::set<std::string>{});
  const std::vector<std::string> allTools = expectTorvikReadsAsCodex(shown);

  struct Switch {
    std::string server;
    std::vector<std::string> hide;
    std::vector<std::string> show;
  };
  // Plans and writes the switches; the preview's line on what happens of each.
  const auto apply = [&](const std::vector<Switch>& changes) {
    std::map<std::string, std::string> what;
    for (const Switch& change : changes) {
      // The entry is discovered anew for each switch: all servers share one config file, and the
      // switch before has just rewritten it.
      const SwitchPlan plan =
          ToolPlanner::plan(change.server, {codexEntries(home).at(change.server)}, change.hide, change.show,
                            allTools, {}, settings, SwitchPlanner::readText);
      EXPECT_TRUE(plan.problems.empty()) << plan.problems.front();
      EXPECT_EQ(plan.changes.size(), 1u) << change.server;
      const auto paths = home.paths();
      EXPECT_FALSE(
          SwitchWriter::apply(plan, paths.backupsDir(), paths.parkedDir(), std::chrono::system_clock::now())
              .error);
      // The checks above do not stop the loop, so a plan without changes is recorded as an empty
      // line here.
      what[change.server] = plan.changes.empty() ? "" : plan.changes.front().what;
    }
    return what;
  };
  // Each server takes a different path. `docs` swaps echo for get-env in its allow list, `both`
  // already allows get-sum and only has to stop denying it, and `none` gets its first allowed
  // tool.
  const std::map<std::string, std::string> what = apply(
      {Switch{"docs", {"echo"}, {"get-env"}}, Switch{"both", {}, {"get-sum"}}, Switch{"none", {}, {"echo"}}});
  // get-sum leaves the deny list of "both"; hidden again it will leave the allow list instead.
  EXPECT_NE(what.at("both").find("Hiding get-sum again takes it off `enabled_tools`"), std::string::npos)
      << what.at("both");
  // Starts a new app server, which reads the config as the switches left it.
  shown = codexShownTools(home);
  EXPECT_EQ(shown.at("docs"), (std::set<std::string>{"get-sum", "get-env"}))
      << home.read(".codex/config.toml");
  EXPECT_EQ(shown.at("both"), (std::set<std::string>{"echo", "get-sum"}));
  EXPECT_EQ(shown.at("none"), std::set<std::string>{"echo"});
  // Discovery has to agree after the switches as well, now with different tools left out of each
  // server.
  expectTorvikReadsAsCodex(shown);

  // Hidden again through the other list, Codex leaves the tool out as it did at first.
  apply({Switch{"both", {"get-sum"}, {}}});
  // get-sum is now missing from the allow list and no longer denied, yet the visible result is the
  // same as at the start: echo alone.
  shown = codexShownTools(home);
  EXPECT_EQ(shown.at("both"), std::set<std::string>{"echo"}) << home.read(".codex/config.toml");
  expectTorvikReadsAsCodex(shown);
}

} // namespace
} // namespace torvik::switches_codex_e2e_test
