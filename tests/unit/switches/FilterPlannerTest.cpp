// Planning the tool filter's set-up and removal for every agent of a server.
#include "switches/FilterPlanner.h"

#include "RegisteredEntry.h"
#include "discovery/ParkedStore.h"
#include "support/TempHome.h"
#include "switches/ParkedStoreWrite.h"
#include "switches/ToolFilter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace torvik::filter_planner_test {
namespace {

// Only the text of this path matters, as it is written into the entries. Whether agents can start
// it is answered by the callback that plan passes.
const std::string kHelper = "/opt/torvik/torvik-mcp";
const std::string kFilterDir = "/d/filter";

// Reads the bytes unchanged, without line-ending conversion. A file that cannot be opened gives an
// empty text, not an error.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using test::registeredEntry;

// Runs the planner on texts held in memory, with a temporary home for what has to be on disk. A
// test fills files, plans for some configs and looks at the changes and problems that come back.
class FilterPlannerTest : public ::testing::Test {
protected:
  SwitchPlan plan(const std::vector<ServerConfig>& configs, bool setUp, bool usable = true) {
    return FilterPlanner::plan(
        "GitHub", configs, setUp, kHelper, kFilterDir, parked,
        [usable](const std::string&) { return usable; }, [](std::string_view) { return false; },
        [this](const std::string& path) -> std::optional<std::string> {
          // A path that is not in the map reads as no text, which is how a test makes a file
          // unreadable or missing.
          const auto found = files.find(path);
          return found == files.end() ? std::nullopt : std::optional(found->second);
        });
  }
  /// The entry as the filter wraps it.
  static std::string wrappedEntry(const std::string& hideFile, const std::string& extra = "") {
    // The filter becomes the command and the original command line follows "--" in args. extra
    // holds further keys of the entry and has to bring its own leading comma.
    return "{\"command\": \"" + kHelper + "\", \"args\": [\"filter\", \"--hide-file\", \"" + hideFile +
           "\", \"--\", \"npx\", \"-y\", \"srv\"]" + extra + "}";
  }

  test::TempHome home;
  // Taken from home, so home has to be declared before it.
  std::filesystem::path parked = home.paths().parkedDir();
  std::map<std::string, std::string> files;
};

// Of three configs only one gives a change. The scanned entry and the Codex TOML entry are passed
// over without a problem, although files holds no text for either path.
TEST_F(FilterPlannerTest, SettingUpWrapsEachEligibleEntry) {
  files["/c.json"] =
      "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"npx\", \"args\": [\"-y\", \"srv\"]}\n  "
      "}\n}\n";
  ServerConfig scanned = registeredEntry("Cursor", "/p/.cursor/mcp.json");
  // The "scan:" id sets this entry apart; the agent and the server are the same as in the first
  // config.
  scanned.id = "scan:/p/.cursor/mcp.json:github";
  const SwitchPlan result =
      plan({registeredEntry("Cursor", "/c.json"), scanned, registeredEntry("Codex", "/codex.toml")}, true);
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_TRUE(result.problems.empty());
  const SwitchChange& change = result.changes[0];
  const std::string hideFile = ToolFilter::hideFile("Cursor", "github", kFilterDir);
  // Only the value of the entry is replaced, so the file's line breaks and indentation around it
  // stay.
  EXPECT_EQ(change.after, "{\n  \"mcpServers\": {\n    \"github\": " + wrappedEntry(hideFile) + "\n  }\n}\n");
  EXPECT_EQ(change.what, "GitHub's entry starts torvik's filter first. Its own command, arguments and keys "
                         "stay inside, word for word.");
  EXPECT_EQ(change.when, "Filtered the next time Cursor opens");
  EXPECT_EQ(change.diff,
            (std::vector<std::string>{"- \"github\": {\"command\": \"npx\", \"args\": [\"-y\", \"srv\"]}",
                                      "+ \"github\": " + wrappedEntry(hideFile)}));
  // Setting up leaves the hide file alone; emptying it belongs to removal.
  EXPECT_EQ(change.emptiesHideFile, std::nullopt);
  EXPECT_FALSE(change.ownFile);
  EXPECT_EQ(result.filter, true);
  EXPECT_FALSE(result.turnOn);
  EXPECT_EQ(result.title(), "Let torvik filter GitHub for Cursor?");
}

TEST_F(FilterPlannerTest, AHelperAgentsCannotStartGivesOneProblemAndNoChange) {
  files["/c.json"] = "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}";
  const SwitchPlan result = plan({registeredEntry("Cursor", "/c.json")}, true, false);
  EXPECT_TRUE(result.changes.empty());
  // The helper is the same for all agents, so the problem names none, unlike the problems found in
  // a single file.
  EXPECT_EQ(result.problems,
            std::vector<std::string>{"torvik is running from a temporary copy. Install it and open "
                                     "it from there, then set up the filter."});
}

TEST_F(FilterPlannerTest, EntriesThatCannotBeWrappedAreProblemsNamingTheAgent) {
  // This entry already starts the filter, and wrapping it again would put one filter in front of
  // another.
  files["/c.json"] = "{\"mcpServers\": {\"github\": " + wrappedEntry("/d/filter/x.json") + "}}";
  // Here args is a number, so there is no argument list to carry over behind "--".
  files["/w.json"] = "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"args\": 3}}}";
  // A file that is there but gives no text (not UTF-8), and one that is not there.
  const std::string unread = home.write(".config/Claude/claude_desktop_config.json", "\xff").string();
  // Neither of the last two paths is in files, so both read as no text. The Claude Desktop file
  // does exist in the temporary home, and that alone separates "can't read its file" from "its
  // file is missing". Problems come in the order of the configs.
  const SwitchPlan result =
      plan({registeredEntry("Cursor", "/c.json"), registeredEntry("Windsurf", "/w.json"),
            registeredEntry("Claude Desktop", unread), registeredEntry("VS Code", "/missing.json")},
           true);
  EXPECT_TRUE(result.changes.empty());
  EXPECT_EQ(result.problems,
            (std::vector<std::string>{"Cursor: torvik can't change its file safely, so it is left alone.",
                                      "Windsurf: torvik can't change its file safely, so it is left alone.",
                                      "Claude Desktop: torvik can't read its file, so it is left alone.",
                                      "VS Code: its file is missing, so it is left alone."}));
}

TEST_F(FilterPlannerTest, RemovingEmptiesAHideFileOnlyWhenItListsTools) {
  const std::string hideFile = ToolFilter::hideFile("Cursor", "github", kFilterDir);
  files["/c.json"] = "{\"mcpServers\": {\"github\": " + wrappedEntry(hideFile) + "}}";
  ServerConfig cursor = registeredEntry("Cursor", "/c.json");
  // Names the hide file that the wrapped entry uses; the change hands this path back when the file
  // needs emptying.
  cursor.filterFile = hideFile;
  struct Case {
    const char* name;
    std::optional<std::string> hideText;
    std::optional<std::string> empties;
  };
  // Only a hide file that reads well and lists a tool is to be emptied. With an empty list, a
  // malformed text or no file, the entry is still unwrapped but no hide file is named.
  for (const Case& c : std::vector<Case>{{"lists tools", "{\"hide\": [\"search\"]}", hideFile},
                                         {"empty", "{\"hide\": []}", std::nullopt},
                                         {"malformed", "nope", std::nullopt},
                                         {"missing", std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    if (c.hideText) {
      files[hideFile] = *c.hideText;
    } else {
      // The map outlives each round, so the text of the case before has to go for the file to
      // count as missing.
      files.erase(hideFile);
    }
    const SwitchPlan result = plan({cursor}, false);
    ASSERT_EQ(result.changes.size(), 1u);
    EXPECT_EQ(result.changes[0].after,
              "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"args\": [\"-y\", \"srv\"]}}}");
    EXPECT_EQ(result.changes[0].emptiesHideFile, c.empties);
    EXPECT_EQ(result.changes[0].what,
              "GitHub's entry starts GitHub itself again, as it did before the filter.");
    EXPECT_EQ(result.changes[0].when, "Unfiltered the next time Cursor opens");
  }
}

TEST_F(FilterPlannerTest, RemovingFromATurnedOffEntryEditsWhereItWaits) {
  const std::string hideFile = ToolFilter::hideFile("Cursor", "github", kFilterDir);
  ParkedStore::Contents store;
  store.file = "/c.json";
  // The store keeps the entry as a JSON string inside its own JSON, which is why the check on the
  // new text looks for escaped quotes. The env key shows that keys outside the command survive the
  // unwrapping.
  store.servers["github"] = {wrappedEntry(hideFile, ", \"env\": {\"A\": \"1\"}"), {}};
  ASSERT_TRUE(ParkedStore::save(store, "Cursor", parked));
  const std::string storePath = (parked / "cursor.json").string();
  // The store was saved to disk, but the planner reads through the callback, so the saved text has
  // to be copied into the map.
  files[storePath] = contents(storePath);
  ServerConfig cursor = registeredEntry("Cursor", "/c.json");
  cursor.turnedOff = true;
  cursor.filterFile = hideFile;

  const SwitchPlan result = plan({cursor}, false);
  ASSERT_EQ(result.changes.size(), 1u);
  const SwitchChange& change = result.changes[0];
  // The change goes to the store, not to /c.json, where a turned-off Cursor entry no longer
  // stands.
  EXPECT_EQ(change.path, storePath);
  EXPECT_TRUE(change.ownFile);
  EXPECT_EQ(change.when, "Unfiltered when you turn it on");
  // For the store the diff is told in words, not as lines of the file.
  EXPECT_EQ(change.diff, (std::vector<std::string>{"- torvik's filter in front of GitHub",
                                                   "+ GitHub, as it was before the filter"}));
  EXPECT_EQ(change.what,
            "GitHub is turned off and waits in torvik's folder: the filter comes off there. Turned on, "
            "it starts GitHub itself again.");
  // The store's new text holds the unwrapped entry, everything else of it kept.
  EXPECT_NE(
      change.after.find(R"(\"command\": \"npx\", \"args\": [\"-y\", \"srv\"], \"env\": {\"A\": \"1\"})"),
      std::string::npos)
      << change.after;

  // Cline keeps a turned-off entry in its own file, so its own file is edited.
  files["/cline.json"] =
      "{\"mcpServers\": {\"github\": " + wrappedEntry(hideFile, ", \"disabled\": true") + "}}";
  ServerConfig cline = registeredEntry("Cline", "/cline.json");
  cline.turnedOff = true;
  cline.filterFile = hideFile;
  const SwitchPlan clinePlan = plan({cline}, false);
  ASSERT_EQ(clinePlan.changes.size(), 1u);
  // The disabled key stays in the agent's file, so being turned off does not by itself send the
  // edit to the store.
  EXPECT_EQ(clinePlan.changes[0].path, "/cline.json");

  // A store entry that is not wrapped cannot be unwrapped.
  store.servers["github"] = {"{\"command\": \"npx\"}", {}};
  ASSERT_TRUE(ParkedStore::save(store, "Cursor", parked));
  // Copied again after the second save; otherwise the planner would still read the wrapped entry
  // and plan a change.
  files[storePath] = contents(storePath);
  EXPECT_EQ(
      plan({cursor}, false).problems,
      std::vector<std::string>{"Cursor: torvik can't change the entry it keeps while GitHub is off. Turn it "
                               "on, then remove the filter."});
}

} // namespace
} // namespace torvik::filter_planner_test
