// Every agent format, end to end through discovery, the planners and the writer: a server turned
// off and on again, and a tool hidden and shown again, give back each file byte for byte, and
// discovery reads every file in between with the state that was asked for.
#include "discovery/ConfigDiscovery.h"
#include "discovery/ParkedStore.h"
#include "model/HideFileText.h"
#include "platform/Json.h"
#include "support/JSONMeaning.h"
#include "support/TempHome.h"
#include "switches/FilterPlanner.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"
#include "switches/ToolFilter.h"
#include "switches/ToolPlanner.h"

#include <gtest/gtest.h>

namespace torvik::switch_round_trip_test {
namespace {

namespace fs = std::filesystem;

struct AgentFile {
  std::string relative;
  std::string text; ///< "@HOME@" stands for the home folder
};

struct Format {
  const char* name;
  std::string label; ///< the agent label discovery gives its entries
  std::size_t entries;
  std::vector<AgentFile> files;
};

const std::string kClaudeSettings = R"json({
  "deniedMcpServers": [
    {
      "serverName": "old"
    }
  ],
  "permissions": {
    "deny": [
      "Bash(rm -rf *)"
    ]
  }
}
)json";

const std::vector<Format>& formats() {
  static const std::vector<Format> all = {
      {"Claude Code user, local and project scopes",
       "Code",
       3,
       {{".claude.json", R"json({
  "mcpServers": {
    "github": {"command": "npx", "args": ["-y", "gh"]}
  },
  "projects": {
    "@HOME@/proj": {
      "enabledMcpjsonServers": ["github"],
      "mcpServers": {
        "github": {"command": "npx", "args": ["-y", "gh"]}
      }
    }
  }
}
)json"},
        {"proj/.mcp.json", "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}\n"},
        {".claude/settings.json", kClaudeSettings}}},
      {"Claude Desktop", "Claude Desktop", 1, {{".config/Claude/claude_desktop_config.json", R"json({
  "mcpServers": {
    "a": {"command": "x"},
    "github": {
      "command": "npx",
      "env": {"GITHUB_TOKEN": "ghp_0123456789abcdefABCDEF0123456789abcd"}
    },
    "b": {"command": "y"}
  },
  "globalShortcut": ""
}
)json"}}},
      {"Cursor", "Cursor", 1, {{".cursor/mcp.json", R"json({
  // my servers
  "mcpServers": {
    "a": { "command": "x" },
    "github": { "command": "npx", "args": ["-y", "gh"] } // the last one
  }
}
)json"}}},
      {"VS Code", "VS Code", 1, {{".config/Code/User/mcp.json", R"json({
  "servers": {
    "github": {"type": "stdio", "command": "npx"}
  },
  "inputs": []
}
)json"}}},
      {"Windsurf",
       "Windsurf",
       1,
       {{".codeium/windsurf/mcp_config.json",
         "{\r\n  \"mcpServers\": {\r\n    \"github\": {\"command\": \"npx\"},\r\n    \"z\": {\"command\": "
         "\"z\"}\r\n  }\r\n}\r\n"}}},
      {"Cline",
       "Cline",
       1,
       {{".config/Code/User/globalStorage/tavrenholtz.claude-dev/settings/cline_mcp_settings.json",
         "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"disabled\": false}}}\n"}}},
      {"Codex",
       "Codex",
       1,
       {{".codex/config.toml", "model = \"o3\"\n\n[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"-y\", "
                               "\"gh\"]\nenabled = true\n"}}},
      {"Grok",
       "Grok",
       1,
       {{".grok/config.toml", "[mcp_servers.github]\ncommand = \"npx\"\nenabled = "
                              "true\n\n[disabled_mcp_tools]\nother = [\"x\"]\n"}}},
      {"Goose",
       "Goose",
       1,
       {{".config/goose/config.yaml", "extensions:\n  github:\n    cmd: npx\n    enabled: true\n    type: "
                                      "stdio\n    available_tools: []\n"}}},
      {"Hermes",
       "Hermes",
       1,
       {{".hermes/config.yaml",
         "# servers\nmcp_servers:\n  github:\n    command: npx\n    enabled: true\n"}}},
      {"OpenCode", "OpenCode", 1, {{".config/opencode/opencode.json", R"json({
  "mcp": {
    "servers": {
      "github": {"command": ["npx", "gh"], "enabled": true}
    }
  },
  "permissions": [
    { "action": "other_x", "resource": "*", "effect": "deny" }
  ]
}
)json"}}},
  };
  return all;
}

std::string replaced(std::string text, std::string_view token, const std::string& with) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + with.size())) {
    text.replace(at, token.size(), with);
  }
  return text;
}

class SwitchRoundTripTest : public ::testing::Test {
protected:
  void SetUp() override { fresh(); }

  void fresh() {
    home.emplace();
    originals.clear();
  }

  void install(const Format& format) {
    for (const AgentFile& file : format.files) {
      originals[file.relative] = replaced(file.text, "@HOME@", home->path().string());
      home->write(file.relative, originals[file.relative]);
    }
  }

  /// The configs of the server "github" that discovery finds for the agent now.
  std::vector<ServerConfig> discovered(const std::string& label) {
    ParsedFileCache cache;
    std::vector<ServerConfig> found;
    for (ServerConfig& config :
         ConfigDiscovery::discover(home->paths(), {(home->path() / "proj/.mcp.json").string()}, cache)) {
      if (config.name == "github" && config.source.label == label) {
        found.push_back(std::move(config));
      }
    }
    return found;
  }

  void apply(const SwitchPlan& plan) {
    ASSERT_TRUE(plan.problems.empty()) << plan.problems.front();
    ASSERT_FALSE(plan.changes.empty());
    const SwitchWriter::Outcome outcome = SwitchWriter::apply(
        plan, home->paths().backupsDir(), home->paths().parkedDir(), std::chrono::system_clock::now());
    ASSERT_FALSE(outcome.error) << SwitchWriter::errorText(*outcome.error, plan);
  }

  void expectOriginalBytes() {
    for (const auto& [relative, text] : originals) {
      EXPECT_EQ(home->read(relative), text) << relative;
    }
  }

  std::string settings() const { return (home->path() / ".claude/settings.json").string(); }

  /// The configs of the server that discovery finds for the agent now.
  std::vector<ServerConfig> discoveredNamed(const std::string& name, const std::string& label) {
    ParsedFileCache cache;
    std::vector<ServerConfig> found;
    for (ServerConfig& config : ConfigDiscovery::discover(home->paths(), {}, cache)) {
      if (config.name == name && config.source.label == label) {
        found.push_back(std::move(config));
      }
    }
    return found;
  }

  SwitchPlan plan(const std::string& name, const std::string& label, bool turnOn) {
    return SwitchPlanner::plan(name, discoveredNamed(name, label), turnOn, settings(), {},
                               home->paths().parkedDir(), SwitchPlanner::readText);
  }

  /// Switches the server of the agent and checks that discovery then reads it as asked, with the
  /// command given (the declaration that counts).
  void switchAndRead(const std::string& name,
                     const std::string& label,
                     bool turnOn,
                     const std::optional<std::string>& command) {
    const SwitchPlan planned = plan(name, label, turnOn);
    ASSERT_NO_FATAL_FAILURE(apply(planned));
    for (const SwitchChange& change : planned.changes) {
      EXPECT_EQ(change.what, SwitchPlanner::what(SwitchMechanism::parkOutside("x"), turnOn))
          << "the preview said something will not come back";
    }
    const std::vector<ServerConfig> now = discoveredNamed(name, label);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].turnedOff, !turnOn);
    EXPECT_EQ(now[0].command, command);
  }

  std::optional<test::TempHome> home;
  std::map<std::string, std::string> originals;
};

TEST_F(SwitchRoundTripTest, AServerTurnedOffAndOnAgainLeavesEveryFileAsItWas) {
  for (const Format& format : formats()) {
    SCOPED_TRACE(format.name);
    fresh(); // each format in a home of its own
    install(format);
    const std::vector<ServerConfig> on = discovered(format.label);
    ASSERT_EQ(on.size(), format.entries);
    for (const ServerConfig& config : on) {
      EXPECT_FALSE(config.turnedOff) << config.id;
    }

    const SwitchPlan offPlan = SwitchPlanner::plan("github", on, false, settings(), {},
                                                   home->paths().parkedDir(), SwitchPlanner::readText);
    ASSERT_NO_FATAL_FAILURE(apply(offPlan));
    // The bytes come back, so the preview promised so.
    EXPECT_EQ(offPlan.reassuranceText(), "Nothing is deleted. Turning it on puts it back as it was.");
    const std::vector<ServerConfig> off = discovered(format.label);
    ASSERT_EQ(off.size(), format.entries);
    for (const ServerConfig& config : off) {
      EXPECT_TRUE(config.turnedOff) << config.id;
    }

    ASSERT_NO_FATAL_FAILURE(apply(SwitchPlanner::plan("github", off, true, settings(), {},
                                                      home->paths().parkedDir(), SwitchPlanner::readText)));
    const std::vector<ServerConfig> back = discovered(format.label);
    ASSERT_EQ(back.size(), format.entries);
    for (const ServerConfig& config : back) {
      EXPECT_FALSE(config.turnedOff) << config.id;
    }
    expectOriginalBytes();
    EXPECT_TRUE(
        ParkedStore::entries(format.label, on.front().source.path, home->paths().parkedDir()).empty());
  }
}

TEST_F(SwitchRoundTripTest, AToolHiddenAndShownAgainLeavesEveryFileAsItWas) {
  const std::vector<std::string> tools = {"search", "create_issue"};
  for (const Format& format : formats()) {
    if (!ToolSwitch::mechanism(format.label, "reg:", false)) {
      continue;
    }
    SCOPED_TRACE(format.name);
    fresh();
    install(format);
    const std::vector<ServerConfig> configs = discovered(format.label);
    ASSERT_EQ(configs.size(), format.entries);
    const auto hiddenNow = [&] {
      return ToolPlanner::hiddenTools(discovered(format.label), tools, {}, settings(),
                                      SwitchPlanner::readText);
    };
    ToolPlanner::HiddenByConfig nothing;
    ToolPlanner::HiddenByConfig one;
    for (const ServerConfig& config : configs) {
      nothing[config.id] = {};
      one[config.id] = {"create_issue"};
    }
    EXPECT_EQ(hiddenNow(), nothing);

    ASSERT_NO_FATAL_FAILURE(apply(ToolPlanner::plan("github", configs, {"create_issue"}, {}, tools, {},
                                                    settings(), SwitchPlanner::readText)));
    EXPECT_EQ(hiddenNow(), one);
    for (const ServerConfig& config : discovered(format.label)) {
      EXPECT_FALSE(config.turnedOff) << config.id; // hiding a tool leaves the server on
    }

    ASSERT_NO_FATAL_FAILURE(apply(ToolPlanner::plan("github", configs, {}, {"create_issue"}, tools, {},
                                                    settings(), SwitchPlanner::readText)));
    EXPECT_EQ(hiddenNow(), nothing);
    expectOriginalBytes();
  }
}

TEST_F(SwitchRoundTripTest, AnAgentWithoutASwitchIsSkippedAndNothingIsWritten) {
  install({"Continue",
           "Continue",
           1,
           {{".continue/config.json", "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}"}}});
  const std::vector<ServerConfig> configs = discovered("Continue");
  ASSERT_EQ(configs.size(), 1u);
  const SwitchPlan off = SwitchPlanner::plan("github", configs, false, settings(), {},
                                             home->paths().parkedDir(), SwitchPlanner::readText);
  EXPECT_EQ(off.skipped, std::vector<std::string>{"Continue"});
  EXPECT_TRUE(off.changes.empty());
  const SwitchPlan hide = ToolPlanner::plan("github", configs, {"search"}, {}, {"search"}, {}, settings(),
                                            SwitchPlanner::readText);
  EXPECT_EQ(hide.skipped, std::vector<std::string>{"Continue"});
  EXPECT_TRUE(hide.changes.empty());
}

TEST_F(SwitchRoundTripTest, AVSCodeEntryParkedInsideItsFileComesBackUnderServers) {
  const std::string relative = ".config/Code/User/mcp.json";
  home->write(relative,
              "{\n  \"servers\": {\n    \"a\": {\"command\": \"x\"}\n  },\n  \"_torvik_disabled\": {\n"
              "    \"github\": {\"command\": \"npx\"}\n  }\n}\n");
  const std::string on =
      "{\n  \"servers\": {\n    \"a\": {\"command\": \"x\"},\n    \"github\": {\"command\": "
      "\"npx\"}\n  }\n}\n";
  const std::vector<ServerConfig> parked = discovered("VS Code");
  ASSERT_EQ(parked.size(), 1u);
  EXPECT_TRUE(parked[0].turnedOff);

  ASSERT_NO_FATAL_FAILURE(apply(SwitchPlanner::plan("github", parked, true, settings(), {},
                                                    home->paths().parkedDir(), SwitchPlanner::readText)));
  EXPECT_EQ(home->read(relative), on);
  const std::vector<ServerConfig> back = discovered("VS Code");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_FALSE(back[0].turnedOff);

  // From here on the entry waits in the parked store while off, and returns to the same place.
  ASSERT_NO_FATAL_FAILURE(apply(SwitchPlanner::plan("github", back, false, settings(), {},
                                                    home->paths().parkedDir(), SwitchPlanner::readText)));
  ASSERT_NO_FATAL_FAILURE(apply(SwitchPlanner::plan("github", discovered("VS Code"), true, settings(), {},
                                                    home->paths().parkedDir(), SwitchPlanner::readText)));
  EXPECT_EQ(home->read(relative), on);
}

TEST_F(SwitchRoundTripTest, TheFilterPutInFrontAndTakenAwayLeavesTheFileAsItWas) {
  const Format& cursor = formats()[2];
  ASSERT_EQ(cursor.label, "Cursor");
  install(cursor);
  const std::string helper = "/opt/torvik/torvik-mcp";
  const auto filterPlan = [&](bool setUp) {
    return FilterPlanner::plan(
        "github", discovered("Cursor"), setUp, helper, home->paths().filterDir(), home->paths().parkedDir(),
        [](const std::string&) { return true; }, {}, SwitchPlanner::readText);
  };
  const std::vector<std::string> tools = {"search", "create_issue"};

  ASSERT_NO_FATAL_FAILURE(apply(filterPlan(true)));
  std::vector<ServerConfig> filtered = discovered("Cursor");
  ASSERT_EQ(filtered.size(), 1u);
  const std::string hideFile = ToolFilter::hideFile("Cursor", "github", home->paths().filterDir());
  EXPECT_EQ(filtered[0].filterFile, hideFile);
  EXPECT_EQ(filtered[0].filterHelper, helper);
  EXPECT_EQ(filtered[0].command, "npx"); // the real server is what gets probed
  EXPECT_EQ(filtered[0].args, (std::vector<std::string>{"-y", "gh"}));

  ASSERT_NO_FATAL_FAILURE(apply(ToolPlanner::plan("github", filtered, {"create_issue"}, {}, tools, {},
                                                  settings(), SwitchPlanner::readText)));
  EXPECT_EQ(ToolPlanner::hiddenTools(discovered("Cursor"), tools, {}, settings(), SwitchPlanner::readText),
            (ToolPlanner::HiddenByConfig{{filtered[0].id, {"create_issue"}}}));

  // Off while filtered: the wrapped entry waits in the parked store, and the filter comes off there.
  ASSERT_NO_FATAL_FAILURE(apply(SwitchPlanner::plan("github", filtered, false, settings(), {},
                                                    home->paths().parkedDir(), SwitchPlanner::readText)));
  const SwitchPlan removal = filterPlan(false);
  ASSERT_EQ(removal.changes.size(), 1u);
  EXPECT_TRUE(removal.changes[0].ownFile);
  EXPECT_EQ(removal.changes[0].emptiesHideFile, hideFile);
  ASSERT_NO_FATAL_FAILURE(apply(removal));
  EXPECT_EQ(HideFileText::parsedHidden(home->read(fs::relative(hideFile, home->path()).string())),
            HideFileText::ToolNames{});

  ASSERT_NO_FATAL_FAILURE(apply(SwitchPlanner::plan("github", discovered("Cursor"), true, settings(), {},
                                                    home->paths().parkedDir(), SwitchPlanner::readText)));
  const std::vector<ServerConfig> back = discovered("Cursor");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].filterFile, std::nullopt);
  EXPECT_FALSE(back[0].turnedOff);
  // Taking the filter away leaves an entry that had no arguments with an empty list; this one had
  // its own, so the file is exactly as it was.
  expectOriginalBytes();
}

// Comments above an entry and after it on its lines go with it and come back with it, and
// servers turned on again in another order than they went off come back where they stood: with
// or without trailing commas, with line feeds or CRLF. No step joins text to a comment.
TEST_F(SwitchRoundTripTest, ServersTurnedOffAndOnInAnyOrderComeBackWithTheirCommentsWhereTheyStood) {
  struct Case {
    const char* label;
    const char* relative;
    const char* fixture;
    std::vector<std::string> off;
    std::vector<std::string> on;
  };
  const char* cursor = ".cursor/mcp.json";
  const char* vscode = ".config/Code/User/mcp.json";
  const char* comments = "switches/parked-servers-with-comments.jsonc";
  const char* vscodeCommas = "switches/parked-vscode-trailing-commas.jsonc";
  const char* cursorCommas = "switches/parked-cursor-trailing-commas.jsonc";
  const char* pinned = "switches/parked-comment-after-an-entry.jsonc";
  const std::vector<Case> cases = {
      {"Cursor", cursor, comments, {"docs", "github", "last"}, {"last", "docs", "github"}},
      {"Cursor", cursor, comments, {"github", "docs", "last"}, {"docs", "last", "github"}},
      {"Cursor", cursor, comments, {"last", "github", "docs"}, {"github", "docs", "last"}},
      {"VS Code", vscode, "switches/parked-vscode-crlf.json", {"a", "docs", "z"}, {"z", "a", "docs"}},
      {"VS Code", vscode, "switches/parked-vscode-crlf.json", {"docs", "z", "a"}, {"a", "docs", "z"}},
      {"VS Code", vscode, vscodeCommas, {"github", "playwright"}, {"github", "playwright"}},
      {"VS Code", vscode, vscodeCommas, {"playwright", "github"}, {"playwright", "github"}},
      {"VS Code", vscode, vscodeCommas, {"github", "playwright"}, {"playwright", "github"}},
      {"Cursor", cursor, cursorCommas, {"postgres", "notes"}, {"postgres", "notes"}},
      {"Cursor", cursor, cursorCommas, {"notes", "postgres", "github"}, {"github", "postgres", "notes"}},
      {"Cursor", cursor, cursorCommas, {"github", "notes"}, {"github", "notes"}},
      {"Cursor", cursor, cursorCommas, {"postgres", "github", "notes"}, {"notes", "github", "postgres"}},
      {"Cursor", cursor, pinned, {"github", "z"}, {"github", "z"}},
      {"Cursor", cursor, pinned, {"z", "github"}, {"z", "github"}},
      {"Cursor", cursor, pinned, {"a", "github"}, {"a", "github"}},
  };
  for (const Case& c : cases) {
    for (const bool crlf : {false, true}) {
      SCOPED_TRACE(std::string(c.fixture) + (crlf ? " with CRLF" : "") + " off " +
                   ::testing::PrintToString(c.off) + " on " + ::testing::PrintToString(c.on));
      fresh();
      const std::string text =
          crlf ? replaced(test::fixture(c.fixture), "\n", "\r\n") : test::fixture(c.fixture);
      home->write(c.relative, text);
      const std::vector<std::string> written = test::jsonComments(text);
      const auto step = [&](const std::string& name, bool turnOn, const std::optional<std::string>& command) {
        ASSERT_NO_FATAL_FAILURE(switchAndRead(name, c.label, turnOn, command));
        const std::string now = home->read(c.relative);
        for (const std::string& comment : test::jsonComments(now)) {
          EXPECT_TRUE(std::find(written.begin(), written.end(), comment) != written.end())
              << "a comment the file did not have: " << comment << "\n"
              << now;
        }
      };
      std::map<std::string, std::optional<std::string>> commands;
      for (const std::string& name : c.off) {
        commands[name] = discoveredNamed(name, c.label).at(0).command;
        ASSERT_NO_FATAL_FAILURE(step(name, false, commands[name]));
      }
      for (const std::string& name : c.on) {
        ASSERT_NO_FATAL_FAILURE(step(name, true, commands[name]));
      }
      EXPECT_EQ(home->read(c.relative), text);
    }
  }
}

// A name under both keys, as a snippet pasted from another agent leaves it: discovery and the
// switch take the member the agent reads, and turning it on again gives the file back.
TEST_F(SwitchRoundTripTest, AServerDeclaredUnderBothKeysIsSwitchedWhereItsAgentReadsIt) {
  const std::string both =
      "{\"mcpServers\": {\"docs\": {\"command\": \"from-mcpServers\"}}, \"servers\": {\"docs\": "
      "{\"command\": \"from-servers\"}}}";
  struct Case {
    const char* label;
    const char* relative;
    const char* command;
  };
  for (const Case& c : std::vector<Case>{{"Cursor", ".cursor/mcp.json", "from-mcpServers"},
                                         {"VS Code", ".config/Code/User/mcp.json", "from-servers"}}) {
    SCOPED_TRACE(c.label);
    fresh();
    home->write(c.relative, both);
    const std::vector<ServerConfig> on = discoveredNamed("docs", c.label);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].command, c.command);
    ASSERT_NO_FATAL_FAILURE(switchAndRead("docs", c.label, false, c.command));
    ASSERT_NO_FATAL_FAILURE(switchAndRead("docs", c.label, true, c.command));
    EXPECT_EQ(home->read(c.relative), both);
    EXPECT_TRUE(plan("docs", c.label, true).changes.empty());
  }
}

// A moved or renamed home folder: the parked entries name the old path, and still belong to the
// same file, found by its path inside the home; in stores written before that was recorded too.
TEST_F(SwitchRoundTripTest, ParkedServersFollowTheirFileWhenTheHomeFolderMoves) {
  const std::string text = test::fixture("switches/parked-servers-with-comments.jsonc");
  const std::string relative = ".cursor/mcp.json";
  const std::string storeFile = ".local/share/torvik/parked/cursor.json";
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "a store that records the path in the home" : "a store that does not");
    fresh();
    home->write(relative, text);
    ASSERT_NO_FATAL_FAILURE(switchAndRead("docs", "Cursor", false, "npx"));
    nlohmann::json store = nlohmann::json::parse(home->read(storeFile));
    if (!recorded) {
      store.erase("fileInHome");
    }
    const std::string without = home->read(relative);
    const std::string oldPath = (home->path() / relative).string();

    fresh(); // the same files in a home folder of another name
    home->write(relative, without);
    home->write(storeFile, store.dump(2));
    const std::string newPath = (home->path() / relative).string();
    ASSERT_NE(oldPath, newPath);
    const std::vector<ServerConfig> parked = discoveredNamed("docs", "Cursor");
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_TRUE(parked[0].turnedOff);

    ASSERT_NO_FATAL_FAILURE(switchAndRead("github", "Cursor", false, "npx"));
    const ParkedStore::ReadResult moved = ParkedStore::read("Cursor", home->paths().parkedDir());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->file, newPath);
    EXPECT_EQ(moved->fileInHome, relative);
    ASSERT_NO_FATAL_FAILURE(switchAndRead("docs", "Cursor", true, "npx"));
    ASSERT_NO_FATAL_FAILURE(switchAndRead("github", "Cursor", true, "npx"));
    EXPECT_EQ(home->read(relative), text);
  }
}

// A server declared again under the name of one that is turned off (by hand, or by the agent's own
// "add server"): turning it off would lose the one kept, so torvik refuses and names that one.
// Renamed, both are kept and each switches.
TEST_F(SwitchRoundTripTest, AServerDeclaredAgainUnderAParkedNameNeverReplacesTheOneKept) {
  const std::string relative = ".cursor/mcp.json";
  const std::string storeFile = ".local/share/torvik/parked/cursor.json";
  home->write(relative,
              "{\n  \"mcpServers\": {\n    \"filesystem\": {\"command\": \"npx\", \"args\": [\"-y\", "
              "\"@mcp/fs\", \"--token=ghp_0123456789abcdefABCDEF0123456789abcd\"]}\n  }\n}\n");
  ASSERT_NO_FATAL_FAILURE(switchAndRead("filesystem", "Cursor", false, "npx"));
  const std::string kept = home->read(storeFile);
  home->write(relative, "{\n  \"mcpServers\": {\n    \"filesystem\": {\"command\": \"new-fs\"}\n  }\n}\n");
  ASSERT_EQ(discoveredNamed("filesystem", "Cursor").at(0).command, "new-fs");

  const SwitchPlan off = plan("filesystem", "Cursor", false);
  EXPECT_TRUE(off.changes.empty());
  EXPECT_EQ(off.problems,
            std::vector<std::string>{
                "Cursor: torvik already keeps another filesystem it turned off there (npx -y "
                "@mcp/fs --token=\u2022\u2022\u2022\u2022), and turning this one off would lose it, so "
                "its file is left alone. Rename this one to keep both."});
  EXPECT_EQ(home->read(storeFile), kept);

  home->write(relative,
              "{\n  \"mcpServers\": {\n    \"filesystem-new\": {\"command\": \"new-fs\"}\n  }\n}\n");
  ASSERT_NO_FATAL_FAILURE(switchAndRead("filesystem-new", "Cursor", false, "new-fs"));
  ASSERT_NO_FATAL_FAILURE(switchAndRead("filesystem", "Cursor", true, "npx"));
  ASSERT_NO_FATAL_FAILURE(switchAndRead("filesystem-new", "Cursor", true, "new-fs"));
}

// A server turned off whose file is then deleted (a reset, another tool) is listed as off, and
// turning it on writes the file again with the agent's own key, as the agent's reader takes it:
// discovery's own reader of that agent's file, and for the agents that read strict JSON, that.
TEST_F(SwitchRoundTripTest, AParkedServerWhoseFileIsDeletedComesBackInTheFileWrittenAnew) {
  for (const Format& format : formats()) {
    const std::optional<SwitchMechanism> mechanism = ServerSwitch::mechanism(format.label, "reg:", false);
    if (!mechanism || mechanism->kind() != SwitchMechanism::Kind::parkOutside) {
      continue;
    }
    SCOPED_TRACE(format.name);
    fresh();
    install(format);
    const std::string relative = format.files.front().relative;
    const ServerConfig was = discovered(format.label).at(0);
    ASSERT_NO_FATAL_FAILURE(switchAndRead("github", format.label, false, was.command));
    fs::remove(home->path() / relative);
    const std::vector<ServerConfig> off = discovered(format.label);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_TRUE(off[0].turnedOff);

    const SwitchPlan on = plan("github", format.label, true);
    ASSERT_NO_FATAL_FAILURE(apply(on));
    EXPECT_EQ(on.changes.at(0).before, std::nullopt);
    const std::vector<ServerConfig> back = discovered(format.label);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0].turnedOff);
    EXPECT_EQ(back[0].command, was.command);
    EXPECT_EQ(back[0].args, was.args);
    EXPECT_EQ(back[0].env, was.env);
    if (format.label == "Claude Desktop") {
      EXPECT_TRUE(Json::parseObject(home->read(relative))) << "Claude Desktop reads strict JSON";
    }
    EXPECT_TRUE(ParkedStore::entries(format.label, back[0].source.path, home->paths().parkedDir()).empty());
  }
}

// A store that cannot be read is named in the refusal of a switch that needs it, and stays as it
// is; the switches that need no store go on.
TEST_F(SwitchRoundTripTest, AStoreThatCannotBeReadIsNamedAndBlocksOnlyTheSwitchesThatNeedIt) {
  home->write(".cursor/mcp.json", "{\"mcpServers\": {\"docs\": {\"command\": \"npx\"}},\n"
                                  " \"_torvik_disabled\": {\"old\": {\"command\": \"old\"}}}\n");
  home->write(".codeium/windsurf/mcp_config.json", "{\"mcpServers\": {\"docs\": {\"command\": \"npx\"}}}\n");
  const fs::path store = home->write(".local/share/torvik/parked/cursor.json", "{\"file\": ");

  const SwitchPlan off = plan("docs", "Cursor", false);
  EXPECT_TRUE(off.changes.empty());
  EXPECT_EQ(off.problems,
            std::vector<std::string>{"Cursor: torvik's record of the servers it turned off there, " +
                                     store.string() + ", cannot be read, so its file is left alone."});
  ASSERT_NO_FATAL_FAILURE(switchAndRead("docs", "Windsurf", false, "npx"));
  ASSERT_NO_FATAL_FAILURE(apply(plan("old", "Cursor", true)));
  const std::vector<ServerConfig> old = discoveredNamed("old", "Cursor");
  ASSERT_EQ(old.size(), 1u);
  EXPECT_FALSE(old[0].turnedOff);
  EXPECT_EQ(home->read(fs::relative(store, home->path()).string()), "{\"file\": ");
}

} // namespace
} // namespace torvik::switch_round_trip_test
