// Planning a server switch: which configs are visited, one change per file, the words, the
// previews and the problems.
#include "switches/SwitchPlanner.h"

#include "discovery/ParkedStore.h"
#include "masking/KnownSet.h"
#include "model/AgentBadge.h"
#include "model/SecretMaskConfig.h"
#include "support/TempHome.h"
#include "switches/ParkedStoreWrite.h"
#include "switches/ServerSwitchEdits.h"
#include "switches/ToolPlanner.h"

#include <gtest/gtest.h>
#include <map>

namespace torvik::switch_planner_test {
namespace {

// Runs the switch planner over config texts held in memory and compares whole plans: the new file
// text, preview lines, store edits, sentences and problems. Most tests fill files.texts, build
// rows with this helper and call the fixture's plan(), which passes both on with a settings path
// and a parked folder under a temporary home. Agents' files come through the reader, but the store
// of parked servers is read from that folder, so a test that brings back a stored server must save
// it there before planning. The tests without a fixture call the wording, process and preview
// functions directly, or fill in a SwitchPlan by hand.
ServerConfig config(std::string id, std::string name, std::string label, std::string path, bool off = false) {
  ServerConfig c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.source = {std::move(label), std::move(path)};
  // A filler. The texts the plans are expected to write take the command from the file's own text,
  // such as "x" or "a", not from here.
  c.command = "npx";
  // Decides whether a plan that turns servers on visits this config at all, so tests that turn one
  // on must pass true for it.
  c.turnedOff = off;
  return c;
}

/// Files held in memory; a missing path reads as absent.
struct Files {
  // Keyed by the exact path string a ServerConfig or kSettings carries. A path written any other
  // way counts as absent.
  std::map<std::string, std::string> texts;

  // The returned function holds a pointer to this object, not a copy of the map. It must not
  // outlive the Files, and it sees texts that are changed after it was made. A file with an empty
  // text still gives a value, which keeps it apart from an absent one.
  SwitchPlanner::FileReader reader() const {
    return [this](const std::string& path) -> std::optional<std::string> {
      const auto found = texts.find(path);
      return found == texts.end() ? std::nullopt : std::optional(found->second);
    };
  }
};

class SwitchPlannerTest : public ::testing::Test {
protected:
  // Asks for the switch of "github" whatever the configs are called, so a test about another
  // server name has to call SwitchPlanner::plan itself. Without a running check an empty function
  // is passed, and the phrases then read as for an app that is closed.
  SwitchPlan
  plan(const std::vector<ServerConfig>& configs, bool turnOn, SwitchPlanner::RunningCheck running = {}) {
    return SwitchPlanner::plan("github", configs, turnOn, kSettings, running, parked, files.reader());
  }

  // Exists only as a key into files.texts. A test that leaves it out plans against a missing
  // settings file.
  const std::string kSettings = "/h/.claude/settings.json";
  // Must stay declared above parked: members are initialised in the order of declaration, and
  // parked takes its path from home.
  test::TempHome home;
  std::filesystem::path parked = home.paths().parkedDir();
  Files files;
};

// Three configs from two files give one change, because for Claude Code the edit goes to the
// settings file and not to the file each config was found in. Neither /h/.claude.json nor
// /p/.mcp.json is in files.texts, and no problem is expected for them.
TEST_F(SwitchPlannerTest, ClaudeCodeScopesLandInOneChangeOfTheSettingsFile) {
  files.texts[kSettings] = "{\n  \"model\": \"x\"\n}\n";
  const SwitchPlan result = plan({config("reg:Code:github", "github", "Code", "/h/.claude.json"),
                                  config("reg:Code:/p:github", "github", "Code", "/h/.claude.json"),
                                  config("scan:/p/.mcp.json:github", "github", "Code", "/p/.mcp.json")},
                                 false);
  ASSERT_EQ(result.changes.size(), 1u);
  const SwitchChange& change = result.changes[0];
  EXPECT_EQ(change.path, kSettings);
  EXPECT_EQ(change.agents, std::vector<std::string>{"Claude Code"});
  EXPECT_EQ(change.after,
            "{\n  \"model\": \"x\",\n  \"deniedMcpServers\": [\n    {\n      \"serverName\": \"github\"\n    "
            "}\n  ]\n}\n");
  // Turned on again, the server comes off the list, and the list stays, empty.
  EXPECT_EQ(change.what, "Goes on Claude Code's blocked list. Turning it on again leaves "
                         "`\"deniedMcpServers\": []` in the file.");
  EXPECT_EQ(change.when, "Off in new sessions");
  // The model line shows as removed and added although only its comma is new. The two spaces
  // shared by the changed lines are cut: the list key, at column 2 in the file, is shown at 0, and
  // its brace, at column 4, at 2.
  EXPECT_EQ(change.diff, (std::vector<std::string>{"- \"model\": \"x\"", "+ \"model\": \"x\",",
                                                   "+ \"deniedMcpServers\": [", "+   {",
                                                   "+     \"serverName\": \"github\"", "+   }", "+ ]"}));
  EXPECT_TRUE(change.parked.empty());
  EXPECT_FALSE(change.ownFile);
  EXPECT_EQ(result.title(), "Turn off github in Claude Code?");
  EXPECT_EQ(result.reassuranceText(),
            "Nothing is deleted. Turning it on puts it back, except as noted below.");
}

// Two rows name "github" in the same file under different ids and make one step; "GitHub" differs
// in case, so it is an entry of its own. The second step works on the text the first one left,
// which is how a single change ends with an empty servers object.
TEST_F(SwitchPlannerTest, OneEntryIsSwitchedOncePerFileAndANameInOtherCaseIsASecondStep) {
  files.texts["/c.json"] =
      "{\"mcpServers\": {\"github\": {\"command\": \"a\"}, \"GitHub\": {\"command\": \"b\"}}}";
  const SwitchPlan result = plan({config("reg:Cursor:github", "github", "Cursor", "/c.json"),
                                  config("reg:Cursor:github2", "github", "Cursor", "/c.json"),
                                  config("reg:Cursor:GitHub", "GitHub", "Cursor", "/c.json")},
                                 false);
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].after, "{\"mcpServers\": {}}");
  ASSERT_EQ(result.changes[0].parked.size(), 2u);
  // Its stretch of the line it shares is kept with it: from the opening brace to its comma.
  EXPECT_EQ(result.changes[0].parked[0],
            (ParkedEdit{"Cursor",
                        "/c.json",
                        "github",
                        "{\"command\": \"a\"}",
                        {std::nullopt, "GitHub"},
                        ParkedStore::Lines{"\"github\": ", "", std::nullopt, ""}}));
  EXPECT_EQ(result.changes[0].parked[1].name, "GitHub");
  // Its place counts "github", parked a step before it.
  EXPECT_EQ(result.changes[0].parked[1].place, (ParkedStore::Place{"github", std::nullopt}));
  // Two entries move, yet the preview stays at two lines: they show "github" leaving the file and
  // arriving in the store, and do not mention "GitHub".
  EXPECT_EQ(result.changes[0].diff, (std::vector<std::string>{"- \"mcpServers\": { \"github\": {\u2026} }",
                                                              "+ torvik/parked/cursor.json: \"github\""}));
  EXPECT_EQ(result.changes[0].what,
            "Moved out of its config into torvik's own folder, keys and all, so the app "
            "can't lose it when it rewrites its file.");
}

// Both files say enabled = false, but only the Codex row is marked as turned off. The flag on the
// config decides who is visited, not the text of the file, so the Grok file gets no change.
TEST_F(SwitchPlannerTest, TurningOnVisitsOnlyTheConfigsThatAreOff) {
  files.texts["/codex.toml"] = "[mcp_servers.github]\ncommand = \"x\"\nenabled = false\n";
  files.texts["/grok.toml"] = "[mcp_servers.github]\ncommand = \"x\"\nenabled = false\n";
  const SwitchPlan result = plan({config("reg:Codex:github", "github", "Codex", "/codex.toml", true),
                                  config("reg:Grok:github", "github", "Grok", "/grok.toml", false)},
                                 true);
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].path, "/codex.toml");
  EXPECT_EQ(result.changes[0].after, "[mcp_servers.github]\ncommand = \"x\"\nenabled = true\n");
  EXPECT_EQ(result.changes[0].what, "Marked on in its config. `enabled = true` stays in the file.");
  EXPECT_EQ(result.changes[0].when, "On from its next run");
  EXPECT_EQ(result.changes[0].diff, (std::vector<std::string>{"- enabled = false", "+ enabled = true"}));
}

// Nothing is saved in the parked folder here, so the entry can only come from the _torvik_disabled
// object in the file itself. That key goes away with its last entry instead of staying behind
// empty.
TEST_F(SwitchPlannerTest, AnEntryParkedInsideItsFileIsMovedBackWhenTheStoreLacksIt) {
  files.texts["/w.json"] = "{\"mcpServers\": {}, \"_torvik_disabled\": {\"github\": {\"command\": \"x\"}}}";
  const SwitchPlan result =
      plan({config("reg:Windsurf:github", "github", "Windsurf", "/w.json", true)}, true);
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].after, "{\"mcpServers\": {\"github\": {\"command\": \"x\"}}}");
  EXPECT_EQ(result.changes[0].what, "Moved back to where it was.");
  EXPECT_EQ(result.changes[0].diff,
            (std::vector<std::string>{"- \"_torvik_disabled\": { \"github\": {\u2026} }",
                                      "+ \"mcpServers\": { \"github\": {\u2026} }"}));
  // The entry did not come from the store, so there is nothing to take out of it.
  EXPECT_TRUE(result.changes[0].parked.empty());
}

// The key the entry returns to follows the agent: "servers" for VS Code where Cursor and Windsurf
// have "mcpServers". The preview line must name the same key as the new text.
TEST_F(SwitchPlannerTest, AVSCodeEntryParkedInsideItsFileGoesBackUnderServers) {
  files.texts["/vs.json"] = "{\"servers\": {}, \"_torvik_disabled\": {\"github\": {\"command\": \"x\"}}}";
  const SwitchPlan result = plan({config("reg:VS Code:github", "github", "VS Code", "/vs.json", true)}, true);
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].after, "{\"servers\": {\"github\": {\"command\": \"x\"}}}");
  EXPECT_EQ(result.changes[0].diff,
            (std::vector<std::string>{"- \"_torvik_disabled\": { \"github\": {\u2026} }",
                                      "+ \"servers\": { \"github\": {\u2026} }"}));
}

// The file reads well and has its servers object, so the refusal is about the entry alone: no text
// for "github" exists in the store or in the file, and the planner makes none up from the config's
// command.
TEST_F(SwitchPlannerTest, AnEntryThatIsNeitherStoredNorParkedInTheFileIsAProblem) {
  files.texts["/c.json"] = "{\"mcpServers\": {}}";
  const SwitchPlan result = plan({config("reg:Cursor:github", "github", "Cursor", "/c.json", true)}, true);
  EXPECT_TRUE(result.changes.empty());
  EXPECT_EQ(result.problems,
            std::vector<std::string>{"Cursor: torvik can't change its file safely, so it is "
                                     "left alone. It found no entry it can edit at `github`."});
}

TEST_F(SwitchPlannerTest, TurningOnPutsTheStoredEntryBackNextToItsNeighbours) {
  // The store's record names the file its servers were cut from. It has to equal the config's
  // path, or the plan is refused, as a later test shows with /other.json.
  ParkedStore::Contents contents;
  contents.file = "/c.json";
  // The entry was cut from between "a" and "b". Both are still in the file, so it goes back
  // between them and not at the end.
  contents.servers["github"] = {"{\"command\": \"x\"}", {"a", "b"}};
  ASSERT_TRUE(ParkedStore::save(contents, "Cursor", parked));
  files.texts["/c.json"] = "{\"mcpServers\": {\"a\": {}, \"b\": {}}}";
  const SwitchPlan result = plan({config("reg:Cursor:github", "github", "Cursor", "/c.json", true)}, true);
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].after,
            "{\"mcpServers\": {\"a\": {}, \"github\": {\"command\": \"x\"}, \"b\": {}}}");
  // A store edit without a text takes the entry out of the store. It belongs to the same change as
  // the file edit, so the server is not left in both places.
  EXPECT_EQ(result.changes[0].parked,
            (std::vector<ParkedEdit>{{"Cursor", "/c.json", "github", std::nullopt, {}}}));
  EXPECT_EQ(result.changes[0].diff, (std::vector<std::string>{"- torvik/parked/cursor.json: \"github\"",
                                                              "+ \"mcpServers\": { \"github\": {\u2026} }"}));
}

TEST_F(SwitchPlannerTest, WhatWillNotComeBackEndsTheChangesSentenceAndARefusalSaysWhy) {
  // The key "a" stands on both sides of "github", so the names of the neighbours cannot say which
  // "a" it followed. The entry can still be parked, but the sentence must add that its place will
  // be lost.
  files.texts["/c.json"] =
      "{\"mcpServers\": {\"a\": {\"command\": \"a\"}, \"github\": {\"command\": \"x\"}, \"a\": {}}}";
  const SwitchPlan noted = plan({config("reg:Cursor:github", "github", "Cursor", "/c.json")}, false);
  ASSERT_EQ(noted.changes.size(), 1u);
  // The first part is taken from SwitchPlanner::what, so this check pins only the note added after
  // it and not the standard sentence.
  EXPECT_EQ(noted.changes[0].what,
            SwitchPlanner::what(SwitchMechanism::parkOutside("mcpServers"), false) +
                " Turning it on again puts it back, but not in the same place among the "
                "servers.");

  // An agent's store file records one config path. Here Cursor's already belongs to /other.json,
  // and parking an entry of /c.json in it would mix servers of two files under one path. The plan
  // is refused before anything is changed.
  ParkedStore::Contents elsewhere;
  elsewhere.file = "/other.json";
  elsewhere.servers["x"] = {"{}", {}};
  ASSERT_TRUE(ParkedStore::save(elsewhere, "Cursor", parked));
  const SwitchPlan refused = plan({config("reg:Cursor:github", "github", "Cursor", "/c.json")}, false);
  EXPECT_TRUE(refused.changes.empty());
  EXPECT_EQ(refused.problems,
            std::vector<std::string>{"Cursor: torvik's record of the servers it turned off there, " +
                                     (parked / "cursor.json").string() +
                                     ", holds servers turned off in /other.json, so its file is "
                                     "left alone."});
}

TEST_F(SwitchPlannerTest, AMissingSettingsFileIsCreatedFromAnEmptyObject) {
  // No settings text has been set yet, so the reader finds no file. An absent "before" is what
  // marks a file the change will create.
  const SwitchPlan off = plan({config("reg:Code:github", "github", "Code", "/h/.claude.json")}, false);
  ASSERT_EQ(off.changes.size(), 1u);
  EXPECT_EQ(off.changes[0].before, std::nullopt);
  // The expected text comes from the same edit function run on "{}\n". That pins the text a new
  // file starts from, and leaves the layout of the list to other tests.
  EXPECT_EQ(off.changes[0].after, *ServerSwitch::claudeDeny("{}\n", "github", false));

  // The list blocks only "other", so turning "github" on has nothing to remove. That is neither a
  // change nor a problem, and with no agent to name the title says "everywhere".
  files.texts[kSettings] = "{\"deniedMcpServers\": [{\"serverName\": \"other\"}]}";
  const SwitchPlan on = plan({config("reg:Code:github", "github", "Code", "/h/.claude.json", true)}, true);
  EXPECT_TRUE(on.changes.empty());
  EXPECT_TRUE(on.problems.empty());
  EXPECT_EQ(on.title(), "Turn on github everywhere?");
}

TEST_F(SwitchPlannerTest, AgentsWithoutASwitchAreSkippedOnceEachAndFailuresAreProblems) {
  // Cursor has a switch, but a builtin server does not get one, so this row is skipped and its
  // missing /c.json is never reported.
  ServerConfig builtin = config("reg:Cursor:github", "github", "Cursor", "/c.json");
  builtin.builtin = true;
  files.texts["/oc.json"] = "not json";
  // Five of the six rows share no outcome by accident: the builtin and the scanned Cursor rows are
  // skipped and listed as one "Cursor", the two Continue rows as one "Continue". Only OpenCode and
  // Hermes reach their files, and their problems come in the order of the rows.
  const SwitchPlan result = plan({builtin, config("reg:Continue:github", "github", "Continue", "/cont.json"),
                                  config("reg:Continue:github2", "github", "Continue", "/cont.json"),
                                  config("scan:/x/mcp.json:github", "github", "Cursor", "/x/mcp.json"),
                                  config("reg:OpenCode:github", "github", "OpenCode", "/oc.json"),
                                  config("reg:Hermes:github", "github", "Hermes", "/missing.yaml")},
                                 false);
  EXPECT_EQ(result.skipped, (std::vector<std::string>{"Cursor", "Continue"}));
  EXPECT_EQ(result.problems, (std::vector<std::string>{
                                 "OpenCode: torvik can't change its file safely, so it is left alone. It "
                                 "found text that does not read as JSON on line 1.",
                                 "Hermes: torvik can't change its file safely, so it is left alone. The "
                                 "file is missing."}));
  EXPECT_TRUE(result.changes.empty());
}

TEST_F(SwitchPlannerTest, ClaudeCodeSettingsThatHoldNoObjectSayWhatAndWhere) {
  struct Case {
    const char* name;
    std::string settings;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"a closing brace missing: the line where the text ends",
       "{\n  \"model\": \"x\",\n  \"env\": {\n    \"A\": \"1\"\n  }\n\n",
       "It found text that does not read as JSON on line 5."},
      {"a comma missing: the line reading stops at", "{\n  \"model\": \"x\"\n  \"env\": {}\n}\n",
       "It found text that does not read as JSON on line 3."},
      {"a string left open", "{\n  \"model\": \"x,\n  \"env\": {}\n}\n",
       "It found text that does not read as JSON on line 2."},
      {"a list at the top", "[]\n", "It found a top level that is not an object."},
      {"a word at the top", "true", "It found a top level that is not an object."},
  };
  const ServerConfig entry = config("reg:Code:github", "github", "Code", "/h/.claude.json");
  // The same server marked as turned off. Without the mark a plan that turns servers on would pass
  // it by and report no problem.
  ServerConfig off = entry;
  off.turnedOff = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.texts[kSettings] = c.settings;
    const std::vector<std::string> problem{
        "Claude Code: torvik can't change its file safely, so it is left alone. " + c.why};
    // Both directions edit the same list in the same file, so an unreadable text has to stop them
    // with the same words.
    EXPECT_EQ(plan({entry}, false).problems, problem);
    EXPECT_EQ(plan({off}, true).problems, problem);
    // Hiding a tool edits the same file, and says the same.
    EXPECT_EQ(ToolPlanner::plan("github", {entry}, {"search"}, {}, {"search"}, {}, kSettings, files.reader())
                  .problems,
              problem);
  }
}

TEST_F(SwitchPlannerTest, AConfigFileGoneSinceDiscoveryIsAProblemForEveryKindOfSwitchButAParkedOne) {
  // The config was found, then deleted or moved before the plan was made: nothing is created, and
  // the refusal says that it is missing; a file that is there but gives no text says so too.
  const std::string unread = home.write("unread.json", "\xff").string();
  // One row for each agent, direction and path. Cursor appears only with turnOn false, since
  // turning a parked server on is the one switch that may write a missing file anew.
  struct Case {
    const char* agent;
    bool turnOn;
    std::string path;
    const char* why;
  };
  // The reader gives nothing for any of these paths, as none is in files.texts. What sets
  // unread.json apart is that it stands on disk in the temporary home, which is why its reason is
  // "could not read" and not "missing".
  for (const Case& c : std::vector<Case>{{"Cursor", false, "/gone/cursor.json", "The file is missing."},
                                         {"OpenCode", false, "/gone/x", "The file is missing."},
                                         {"Cline", false, "/gone/x", "The file is missing."},
                                         {"Codex", true, "/gone/x", "The file is missing."},
                                         {"Goose", false, "/gone/x", "The file is missing."},
                                         {"Hermes", true, "/gone/x", "The file is missing."},
                                         {"Cursor", false, unread, "It could not read the file."},
                                         {"Codex", true, unread, "It could not read the file."}}) {
    SCOPED_TRACE(std::string(c.agent) + (c.turnOn ? " on in " : " off in ") + c.path);
    // turnOn is passed as the config's off mark too, so a row that turns a server on starts from
    // one that is off and is really visited.
    const SwitchPlan result = plan(
        {config(std::string("reg:") + c.agent + ":github", "github", c.agent, c.path, c.turnOn)}, c.turnOn);
    EXPECT_TRUE(result.changes.empty());
    EXPECT_EQ(result.problems, std::vector<std::string>{AgentBadge::displayLabel(c.agent) +
                                                        ": torvik can't change its file safely, so it is "
                                                        "left alone. " +
                                                        c.why});
  }
}

// A server turned off whose file is then deleted (a reset, another tool) goes back into the file
// written anew, with the agent's own key, rather than staying parked with no way back.
TEST_F(SwitchPlannerTest, AParkedServerWhoseFileIsGoneGoesBackIntoTheFileWrittenAnew) {
  // Each row pairs what the store holds with the full text expected for the new file.
  struct Case {
    const char* agent;
    const char* key;
    ParkedStore::Entry entry;
    std::string after;
  };
  // The kept lines shape the new file. Cursor's comment and trailing comma come back as they were.
  // VS Code's lead has tabs and its trail ends in "\r\n", so the entry keeps its tabs and the
  // lines around it end in "\r\n" too. Windsurf has no kept lines and gets two spaces for each
  // level. The neighbour "a" named in two places does not exist in the new file and does no harm.
  const std::vector<Case> cases = {
      {"Cursor",
       "mcpServers",
       // Cut last with a trailing comma (as an older torvik kept it, the comma in its trail).
       {"{\"command\": \"x\"}",
        {"a", std::nullopt},
        ParkedStore::Lines{"    // mine\n    \"github\": ", ",\n"}},
       "{\n  \"mcpServers\": {\n    // mine\n    \"github\": {\"command\": \"x\"},\n  }\n}\n"},
      {"VS Code",
       "servers",
       {"{\"url\": \"http://localhost:1/mcp\"}",
        {"a", std::nullopt},
        ParkedStore::Lines{"\t\t\"github\": ", "\r\n"}},
       "{\r\n  \"servers\": {\r\n\t\t\"github\": {\"url\": \"http://localhost:1/mcp\"}\r\n  }\r\n}\r\n"},
      // Stored by an older torvik without its lines, or cut from a line it shared.
      {"Windsurf",
       "mcpServers",
       {"{\"command\": \"x\"}", {}},
       "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"x\"}\n  }\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    // Nothing is created under this path and it is not in files.texts, so the file is missing both
    // on disk and for the reader.
    const std::string path = (home.path() / "gone" / c.agent / "mcp.json").string();
    ParkedStore::Contents contents;
    contents.file = path;
    contents.servers["github"] = c.entry;
    // Saved under the agent's own label, since each agent has its own store file and the plan
    // looks only there.
    ASSERT_TRUE(ParkedStore::save(contents, c.agent, parked));
    const SwitchPlan result =
        plan({config(std::string("reg:") + c.agent + ":github", "github", c.agent, path, true)}, true);
    EXPECT_EQ(result.problems, std::vector<std::string>{});
    ASSERT_EQ(result.changes.size(), 1u);
    // An absent "before" tells that the file is created, not edited.
    EXPECT_EQ(result.changes[0].before, std::nullopt);
    EXPECT_EQ(result.changes[0].after, c.after);
    EXPECT_EQ(result.changes[0].what, "Moved back into its config from torvik's folder. Its file is gone, so "
                                      "torvik writes it again with this server in it.");
    EXPECT_EQ(result.changes[0].parked,
              (std::vector<ParkedEdit>{{c.agent, path, "github", std::nullopt, {}}}));
  }
}

TEST_F(SwitchPlannerTest, AStoredEntryGoesBackEvenWhenItsServersObjectIsGoneButNotIntoAnythingElse) {
  ParkedStore::Contents contents;
  contents.file = "/c.json";
  // Stored without neighbours or kept lines, so nothing but the agent's own key says where it
  // belongs.
  contents.servers["github"] = {"{\"command\": \"x\"}", {}};
  ASSERT_TRUE(ParkedStore::save(contents, "Cursor", parked));
  const std::vector<ServerConfig> off = {config("reg:Cursor:github", "github", "Cursor", "/c.json", true)};

  // A valid object without "mcpServers": the key is added after what is there and "theme" is left
  // as it was.
  files.texts["/c.json"] = "{\"theme\": \"dark\"}";
  const SwitchPlan recreated = plan(off, true);
  ASSERT_EQ(recreated.changes.size(), 1u);
  EXPECT_EQ(recreated.changes[0].after,
            "{\"theme\": \"dark\", \"mcpServers\": {\"github\": {\"command\": \"x\"}}}");

  const std::vector<std::pair<const char*, const char*>> refusals = {
      {"{\"mcpServers\": [\"github\"]}", "It found a value that is not an object at `mcpServers`, line 1."},
      {"[1]", "It found a top level that is not an object."},
      {"{\n  \"mcpServers\": {\n    \"a\": {}\n  }\n", "It found text that does not read as JSON on line 4."},
      {"not json", "It found text that does not read as JSON on line 1."},
      // Broken by hand: the line where the reader stops, or the last one when the text ends too soon.
      {"{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a\"}\n    \"b\": {\"command\": \"b\"}\n  }\n}\n",
       "It found text that does not read as JSON on line 4."},
      {"{\r\n  \"mcpServers\": {\r\n    \"a\": {\"command\": \"a\"}\r\n  }\r\n\r\n",
       "It found text that does not read as JSON on line 4."},
      {"{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a}\n  }\n}\n",
       "It found text that does not read as JSON on line 3."}};
  for (const auto& [text, why] : refusals) {
    SCOPED_TRACE(text);
    files.texts["/c.json"] = text;
    const SwitchPlan refused = plan(off, true);
    EXPECT_TRUE(refused.changes.empty());
    EXPECT_EQ(refused.problems,
              std::vector<std::string>{"Cursor: torvik can't change its file safely, so it is left alone. " +
                                       std::string(why)});
  }
}

// JSON lets a string hold half a character ("\ud800" alone), which the agents read, as discovery
// does; the editors do not write around it, so a switch of such a file is refused, naming it and
// its line, whichever way and whichever edit the agent's switch makes.
TEST_F(SwitchPlannerTest, AFileHoldingHalfACharacterIsRefusedNamingItsLine) {
  const std::string servers =
      "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"x\", \"disabled\": false},\n"
      "    \"lone\\ud800key\": {\"command\": \"y\"}\n  }\n}\n";
  files.texts["/c.json"] = servers;
  files.texts["/cl.json"] = servers;
  // The other half, in a value unrelated to the blocked list, and all on one line. The problem
  // repeats the escape as the file spells it, with capital letters.
  files.texts[kSettings] =
      "{\"model\": \"\\uDC00 alone\", \"deniedMcpServers\": [{\"serverName\": \"github\"}]}";
  const std::string refused =
      ": torvik can't change its file safely, so it is left alone. It found an escape of "
      "half a character at ";
  for (const bool turnOn : {false, true}) {
    SCOPED_TRACE(turnOn ? "on" : "off");
    std::vector<ServerConfig> configs = {
        config("reg:Cline:github", "github", "Cline", "/cl.json", turnOn),
        config("reg:Code:github", "github", "Code", "/h/.claude.json", turnOn)};
    std::vector<std::string> problems = {"Cline" + refused + "`\\ud800`, line 4.",
                                         "Claude Code" + refused + "`\\uDC00`, line 1."};
    // Cursor's entries are parked outside the file and this test stores none, so turning on would
    // have no entry to bring back and would not fail for the escape. It therefore joins only when
    // turning off.
    if (!turnOn) {
      configs.push_back(config("reg:Cursor:github", "github", "Cursor", "/c.json"));
      problems.push_back("Cursor" + refused + "`\\ud800`, line 4.");
    }
    const SwitchPlan result = plan(configs, turnOn);
    EXPECT_TRUE(result.changes.empty());
    EXPECT_EQ(result.problems, problems);
  }
  // Hiding a tool edits Claude Code's settings too, and says the same.
  const ServerConfig code = config("reg:Code:github", "github", "Code", "/h/.claude.json");
  EXPECT_EQ(
      ToolPlanner::plan("github", {code}, {"search"}, {}, {"search"}, {}, kSettings, files.reader()).problems,
      std::vector<std::string>{"Claude Code" + refused + "`\\uDC00`, line 1."});
}

// One agent is named in the title, as "in Claude Code" above. Two changes with an agent each give
// "everywhere", and so does a plan with no change at all.
TEST_F(SwitchPlannerTest, TheTitleCountsTheAgentsOfAllChanges) {
  files.texts["/c.json"] = "{\"mcpServers\": {\"github\": {\"command\": \"x\"}}}";
  files.texts["/w.json"] = "{\"mcpServers\": {\"github\": {\"command\": \"x\"}}}";
  const SwitchPlan both = plan({config("reg:Cursor:github", "github", "Cursor", "/c.json"),
                                config("reg:Windsurf:github", "github", "Windsurf", "/w.json")},
                               false);
  EXPECT_EQ(both.changes.size(), 2u);
  EXPECT_EQ(both.title(), "Turn off github everywhere?");
  const SwitchPlan none = plan({}, false);
  EXPECT_EQ(none.title(), "Turn off github everywhere?");
}

TEST_F(SwitchPlannerTest, TheWhenPhraseFollowsWhetherTheAgentsAppRuns) {
  files.texts["/c.json"] = "{\"mcpServers\": {\"github\": {\"command\": \"x\"}}}";
  // The check is asked by the agent's label. It alters only the phrase: the file and the edit are
  // the same in both plans below.
  const auto cursorRuns = [](std::string_view agent) { return agent == "Cursor"; };
  EXPECT_EQ(
      plan({config("reg:Cursor:github", "github", "Cursor", "/c.json")}, false, cursorRuns).changes[0].when,
      "Cursor is open: off after it reopens");
  EXPECT_EQ(plan({config("reg:Cursor:github", "github", "Cursor", "/c.json")}, false).changes[0].when,
            "Off the next time Cursor opens");
}

TEST(SwitchPlannerWords, WhenPhrasesByAgent) {
  struct Case {
    const char* agent;
    bool running;
    const char* expected;
  };
  // "Code" and "Codex" are marked as running and still get the phrase for sessions or runs,
  // because those do not depend on an open app. A label with more after "Hermes" gets another
  // phrase than plain "Hermes". The word passed in starts the sentence as "On", but turns to "on"
  // once the phrase begins with the app's name.
  for (const Case& c : std::vector<Case>{
           {"Code", true, "On in new sessions"},
           {"Goose", false, "On in new sessions"},
           {"Hermes", false, "On after Hermes reloads its servers"},
           {"Hermes \u00b7 work", false, "On from its next run"},
           {"Claude Desktop", true, "Claude Desktop is open: on after you quit and open it again"},
           {"Claude Desktop", false, "On the next time Claude Desktop opens"},
           {"VS Code", true, "VS Code is open: on after it reopens"},
           {"Windsurf", false, "On the next time Windsurf opens"},
           {"Codex", true, "On from its next run"},
       }) {
    SCOPED_TRACE(std::string(c.agent) + (c.running ? " running" : ""));
    EXPECT_EQ(SwitchPlanner::when(c.agent, "On", c.running), c.expected);
  }
}

// A file of one line holds every entry: switching one shows its neighbours' values in both preview
// lines, which only the computer's known values mask.
TEST_F(SwitchPlannerTest, APreviewOfAOneLineFileMasksTheNeighboursValues) {
  struct Case {
    const char* agent;
    std::string path;
    std::string text;
  };
  // The adjoining raw strings join into one line of JSON, with the newline added at the end. "k"
  // carries the value to hide and "m" is its harmless neighbour.
  const Case cases[] = {
      {"OpenCode", "/h/.config/opencode/opencode.json",
       R"({"mcp": {"k": {"type": "local", "command": ["npx", "srv", "--api-key","hunter2hunter2"]}, )"
       R"("m": {"type": "local", "command": ["npx", "m"]}}})"
       "\n"},
      {"Cline", "/h/cline_mcp_settings.json",
       R"({"mcpServers": {"k": {"command": "npx", "args": ["srv", "--api-key","hunter2hunter2"]}, )"
       R"("m": {"command": "npx", "args": ["m"]}}})"
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    // Replaces the whole map, so a case never sees the file of the one before.
    files.texts = {{c.path, c.text}};
    ServerConfig k = config("reg:" + std::string(c.agent) + ":k", "k", c.agent, c.path);
    // The same arguments as in the file text. The known values are gathered from the configs, so
    // without them the set would not hold the value that follows "--api-key".
    k.args = {"srv", "--api-key", "hunter2hunter2"};
    const ServerConfig m = config("reg:" + std::string(c.agent) + ":m", "m", c.agent, c.path);
    const SecretMask::KnownSet computer(SecretMask::knownSecrets(std::vector<ServerConfig>{k, m}));
    // Calls the planner directly, as the fixture's plan() asks for "github" and passes no known
    // values.
    const auto diffOf = [&](const ServerConfig& entry, const SecretMask::KnownSet* known) {
      const SwitchPlan result =
          SwitchPlanner::plan(entry.name, {entry}, false, kSettings, {}, parked, files.reader(), known);
      // An ASSERT cannot be used here, since it returns without a value and this lambda returns
      // one. An empty list is given back instead, and the size checks of the callers stop the
      // test.
      EXPECT_EQ(result.changes.size(), 1u) << testing::PrintToString(result.problems);
      return result.changes.empty() ? std::vector<std::string>{} : result.changes[0].diff;
    };
    // Planned without known values, the preview of "m" does show the value of "k". This proves
    // that the masking checked below comes from the set and not from a preview that lacks the
    // value anyway.
    const std::vector<std::string> alone = diffOf(m, nullptr);
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_NE(alone[0].find("hunter2hunter2"), std::string::npos) << "the fault this guards against";
    // "m" checks a neighbour's value and "k" the switched entry's own.
    for (const ServerConfig* entry : std::vector<const ServerConfig*>{&m, &k}) {
      const std::vector<std::string> lines = diffOf(*entry, &computer);
      ASSERT_EQ(lines.size(), 2u) << entry->name;
      for (const std::string& line : lines) {
        // Looks for the first part of the value only, so a mask that leaves some of it showing
        // fails too. The flag before it must stay readable, as only the value is to be hidden.
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_NE(line.find("\"--api-key\""), std::string::npos) << line;
      }
    }
  }
}

// A program is matched by its whole name: "codex" does not count as "code", so VS Code is not
// taken to run. Codex itself is false even while its process runs, in line with its phrase, which
// does not depend on that.
TEST(SwitchPlannerWords, AnAgentRunsWhenAProcessRunsItsProgram) {
  const std::vector<std::string> executables = {
      "/usr/share/code/code", "/tmp/.mount_Cursor1/usr/share/cursor/cursor", "/usr/bin/bash"};
  EXPECT_TRUE(SwitchPlanner::isRunning("VS Code", executables));
  EXPECT_TRUE(SwitchPlanner::isRunning("Cursor", executables));
  EXPECT_FALSE(SwitchPlanner::isRunning("Windsurf", executables));
  EXPECT_FALSE(SwitchPlanner::isRunning("Codex", {"/usr/bin/codex"}));
  EXPECT_FALSE(SwitchPlanner::isRunning("VS Code", {"/usr/bin/codex"}));
}

TEST(SwitchPlannerPlainDiff, ShowsTheChangedLinesMaskedAndAtMostTen) {
  std::string before = "{\n";
  std::string after = "{\n";
  // Six lines removed and six added make 12, two more than are shown. Removed lines come first, so
  // all of "old0" to "old5" stay, and the added ones are cut after the fourth, "new3".
  for (int i = 0; i < 6; ++i) {
    before += "  \"old" + std::to_string(i) + "\": 1,\n";
    after += "  \"new" + std::to_string(i) + "\": 2,\n";
  }
  before += "}\n";
  after += "}\n";
  const std::vector<std::string> lines = SwitchPlanner::plainDiff(before, after, {});
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "- \"old0\": 1,");
  EXPECT_EQ(lines.back(), "+ \"new3\": 2,");

  // Five lines are added, but the empty one and the one of blanks are dropped. With the removed
  // line that leaves four: "env" before, "env" after, the key, and the closing brace.
  const std::vector<std::string> masked = SwitchPlanner::plainDiff(
      std::string("{\n  \"env\": {}\n}\n"),
      "{\n  \"env\": {\n\n     \n    \"API_KEY\": \"sk-abcdef0123456789abcdef\"\n  }\n}\n", {});
  ASSERT_EQ(masked.size(), 4u);
  EXPECT_EQ(masked[0], "- \"env\": {}");
  EXPECT_EQ(masked[1], "+ \"env\": {");
  EXPECT_EQ(masked[2].find("sk-abcdef0123456789abcdef"), std::string::npos) << masked[2];
  EXPECT_NE(masked[2].find("\u2022\u2022\u2022\u2022"), std::string::npos) << masked[2];
  EXPECT_EQ(masked[3], "+ }");

  // With no file before, every line counts as added; two equal texts give no lines at all.
  EXPECT_EQ(SwitchPlanner::plainDiff(std::nullopt, "{}\n", {}), std::vector<std::string>{"+ {}"});
  EXPECT_TRUE(SwitchPlanner::plainDiff(std::string("a\n"), "a\n", {}).empty());
}

TEST(SwitchPlannerPlainDiff, IndentsTheLinesAsTheFileDoesLessWhatTheyShare) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string after;
    std::vector<std::string> lines;
  };
  // The second case shares four columns, so "b" is shown at 0 and "c", six columns in, at 2; the
  // blanks after its 3 are cut. In the last case a tab moves to column 4, and two blanks followed
  // by a tab end there as well, so "a" and "b" line up. A line at column 0, as in both new files,
  // leaves nothing to cut.
  const Case cases[] = {
      {"a new file as written",
       std::nullopt,
       "{\n  \"permissions\": {\n    \"deny\": [\n      \"x\"\n    ]\n  }\n}\n",
       {"+ {", "+   \"permissions\": {", "+     \"deny\": [", "+       \"x\"", "+     ]", "+   }", "+ }"}},
      {"a change deep inside, removed and added lines alike",
       std::string("{\n  \"a\": {\n    \"b\": 1\n  }\n}\n"),
       "{\n  \"a\": {\n    \"b\": 2,\n      \"c\": 3  \n  }\n}\n",
       {"- \"b\": 1", "+ \"b\": 2,", "+   \"c\": 3"}},
      {"tabs to the next fourth column",
       std::nullopt,
       "{\n\t\"a\": {\n  \t\"b\": 1\n\t}\n}",
       {"+ {", "+     \"a\": {", "+     \"b\": 1", "+     }", "+ }"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SwitchPlanner::plainDiff(c.before, c.after, {}), c.lines);
  }
}

TEST(SwitchPlannerPlainDiff, TrimsAndDropsUnicodeWhiteSpaceLikeBlanks) {
  struct Case {
    const char* name;
    std::string added; // the one line added between "{" and "}"
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no-break spaces only", "\u00a0\u00a0", {}},
      {"ideographic space and form feed", "\u3000\f\v", {}},
      {"line and paragraph separators", "\u2028\u2029\u0085", {}},
      {"text among em and thin spaces", "\u2003\u2009\"a\": 1,\u00a0", {"+ \"a\": 1,"}},
      // Not white space: a zero-width space is a change the agent reads, so its line stays, though
      // what is shown of it is taken out, as from every text shown.
      {"zero-width space stays", "\u200b", {"+ "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only c.added differs between the two texts, so an empty list means that the line was dropped
    // as blank.
    EXPECT_EQ(SwitchPlanner::plainDiff(std::string("{\n}\n"), "{\n" + c.added + "\n}\n", {}), c.lines);
  }
}

TEST(SwitchPlanTitle, ToolAndFilterPlansHaveTheirOwnWords) {
  SwitchPlan tools;
  tools.server = "github";
  // The first list holds the tools to hide, the second those to show again. A single tool is named
  // in the title, so the sentence below does not list it.
  tools.tools = ToolEdit{{"create_issue"}, {}};
  EXPECT_EQ(tools.title(), "Hide create_issue in github?");
  EXPECT_EQ(tools.reassuranceText(),
            "Nothing is deleted. Your agents just stop seeing it. Show it again with one click.");
  // With both lists filled, the words follow the hidden tools: the title counts two and "c" is not
  // mentioned. From two tools on, the title gives the number and the sentence the names.
  tools.tools = ToolEdit{{"a", "b"}, {"c"}};
  EXPECT_EQ(tools.title(), "Hide 2 tools in github?");
  EXPECT_EQ(tools.reassuranceText(), "Nothing is deleted. Your agents just stop seeing them: a and b.");
  tools.tools = ToolEdit{{}, {"a", "b", "c"}};
  EXPECT_EQ(tools.title(), "Show 3 tools of github again?");
  EXPECT_EQ(tools.reassuranceText(), "Your agents see them again: a, b and c.");
  tools.tools = ToolEdit{{}, {"a"}};
  EXPECT_EQ(tools.reassuranceText(), "Your agents see it again.");
  // With both lists empty the sentence falls back to the plural for showing tools again.
  tools.tools = ToolEdit{};
  EXPECT_EQ(tools.reassuranceText(), "Your agents see them again.");

  SwitchPlan filter;
  filter.server = "github";
  // Once filter holds a value, the title speaks of the filter: true adds it, false removes it. The
  // agents are gathered from all changes, which is why both need one here.
  filter.filter = true;
  filter.changes.resize(2);
  filter.changes[0].agents = {"Cursor"};
  filter.changes[1].agents = {"VS Code"};
  EXPECT_EQ(filter.title(), "Let torvik filter github for Cursor and VS Code?");
  filter.filter = false;
  EXPECT_EQ(filter.title(), "Remove torvik's filter from github in Cursor and VS Code?");
  EXPECT_EQ(filter.reassuranceText(), "github starts on its own again. Every tool shows there again.");
}

} // namespace
} // namespace torvik::switch_planner_test
