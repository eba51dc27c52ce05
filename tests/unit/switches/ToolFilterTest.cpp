// Which entries take the tool filter, their hide files, and wrapping an entry and back.
#include "switches/ToolFilter.h"

#include "support/TempHome.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::tool_filter_test {
namespace {

// This entry must itself pass canSetUp, because the cases below each start from it and change at
// most one thing. It leaves transport, filterFile, turnedOff and the other flags at their
// defaults.
ServerConfig cursorEntry() {
  ServerConfig c;
  c.id = "reg:Cursor:github";
  c.name = "github";
  c.source = {"Cursor", "/h/.cursor/mcp.json"};
  c.command = "npx";
  return c;
}

TEST(ToolFilterHideFile, NamesItBySlugsAndAHashOfTheNamesAsWritten) {
  // The whole name is pinned, hash included, because a wrapped entry carries this path in its
  // arguments. A change to the slug or hash rule would give the same entry a different hide file.
  EXPECT_EQ(ToolFilter::hideFile("Cursor", "github", "/d"), "/d/cursor--github-97f1ecf.json");
  // Both names become the slug my-server, so the hash of the raw name is what keeps their hide
  // files apart. The 21 characters end at the dash before that hash.
  const std::string dotted = ToolFilter::hideFile("Cursor", "my.server", "/d");
  const std::string dashed = ToolFilter::hideFile("Cursor", "my-server", "/d");
  EXPECT_EQ(dotted.substr(0, 21), "/d/cursor--my-server-");
  EXPECT_NE(dotted, dashed);
  // Slugs are lower case, so these two differ in the hash alone.
  EXPECT_NE(ToolFilter::hideFile("Cursor", "GitHub", "/d"), ToolFilter::hideFile("Cursor", "github", "/d"));
  // The length 18 counts bytes: the accented letter stays in the slug and takes two of them in
  // UTF-8. The space in the label turns into a dash.
  EXPECT_EQ(ToolFilter::hideFile("VS Code", "Caf\u00e9", "/d").substr(0, 18), "/d/vs-code--caf\u00e9-");
}

TEST(ToolFilterCanSetUp, OnlyAStdioEntryWithACommandStringInARegisteredJSONFile) {
  struct Case {
    const char* name;
    std::function<void(ServerConfig&)> change;
    bool expected;
  };
  // Since a case alters one field, a failure points at one rule. The scanned case keeps Cursor's
  // label and path and swaps just the id, so the scan: id is enough to rule an entry out. An entry
  // that already has a filterFile is refused, which keeps it from being wrapped twice.
  for (const Case& c : std::vector<Case>{
           {"a plain Cursor entry", [](ServerConfig&) {}, true},
           {"VS Code", [](ServerConfig& s) { s.source.label = "VS Code"; }, true},
           {"already filtered", [](ServerConfig& s) { s.filterFile = "/d/x.json"; }, false},
           {"turned off", [](ServerConfig& s) { s.turnedOff = true; }, false},
           {"over HTTP", [](ServerConfig& s) { s.transport = TransportKind::http; }, false},
           {"no command", [](ServerConfig& s) { s.command.reset(); }, false},
           {"command given as a list", [](ServerConfig& s) { s.commandWasList = true; }, false},
           {"scanned project file", [](ServerConfig& s) { s.id = "scan:/p/.cursor/mcp.json:github"; }, false},
           {"built in", [](ServerConfig& s) { s.builtin = true; }, false},
           {"Codex", [](ServerConfig& s) { s.source.label = "Codex"; }, false},
       }) {
    SCOPED_TRACE(c.name);
    ServerConfig config = cursorEntry();
    c.change(config);
    EXPECT_EQ(ToolFilter::canSetUp(config), c.expected);
  }
}

TEST(ToolFilterHelper, AgentsCannotStartAHelperFromATemporaryPlace) {
  test::TempHome home;
  const std::filesystem::path installed = home.write("opt/torvik/torvik-mcp", "#!/bin/sh\n");
  // A helper has to be executable to be usable, so the bits are set here rather than left to how
  // the file was written.
  std::filesystem::permissions(installed, std::filesystem::perms(0755));
  std::filesystem::create_directories(home.path() / "scratch");
  const std::filesystem::path linked = home.path() / "scratch/torvik-mcp";
  // The link lies in scratch and its target in opt, so one path can be tested against a root that
  // holds either end. Both must be refused: checking only the path as given would miss the target,
  // and checking only the resolved path would miss the link.
  std::filesystem::create_symlink(installed, linked);
  using Roots = std::vector<std::filesystem::path>;
  struct Case {
    const char* name;
    std::string path;
    Roots roots;
    bool usable;
  };
  // The roots are the test's own, so where the checkout or the temporary home lies plays no part.
  const Case cases[] = {
      {"installed", installed.string(), {home.path() / "scratch"}, true},
      {"no temporary places", installed.string(), {}, true},
      {"inside a temporary place", installed.string(), {home.path() / "opt"}, false},
      {"a temporary place given with a slash",
       installed.string(),
       {(home.path() / "opt").string() + "/"},
       false},
      {"a link in a temporary place", linked.string(), {home.path() / "scratch"}, false},
      {"a link leading into a temporary place", linked.string(), {home.path() / "opt"}, false},
      {"a sibling folder's name is no prefix", installed.string(), {home.path() / "op"}, true},
      {"an AppImage mount", "/tmp/.mount_torvikAb12/usr/bin/torvik-mcp", ToolFilter::temporaryRoots(nullptr),
       false},
      {"not executable", "/proc/self/status", {}, false},
      {"not a file", "/usr/bin", {}, false},
      {"missing", "/nonexistent/torvik-mcp", {}, false},
  };
  // Roots are matched by whole path components: op does not cover opt/torvik, while opt/ with its
  // final slash covers it just as opt does. The last three cases need no roots to fail: a plain
  // file without the execute bit, a directory and a path that does not exist.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToolFilter::isUsableHelper(c.path, c.roots), c.usable);
  }
}

TEST(ToolFilterHelper, TheApplicationsTemporaryPlacesAreTmpAndItsTmpdir) {
  using Roots = std::vector<std::filesystem::path>;
  // Null and empty both mean that no extra folder is set, so neither may add an empty root. A set
  // folder comes after /tmp, and the comparison is sensitive to that order.
  EXPECT_EQ(ToolFilter::temporaryRoots(nullptr), (Roots{"/tmp"}));
  EXPECT_EQ(ToolFilter::temporaryRoots(""), (Roots{"/tmp"}));
  EXPECT_EQ(ToolFilter::temporaryRoots("/run/user/1000/tmp"), (Roots{"/tmp", "/run/user/1000/tmp"}));
}

TEST(ToolFilterEntry, WrapsTheEntryInPlaceAndUnwrapsItToItsCommandAndArguments) {
  // The entry has no args key and the text holds a comment, so the edit has to add a key without
  // rewriting the document as plain JSON.
  const std::string text =
      "{\n  // mine\n  \"mcpServers\": {\n    \"github\": {\n      \"command\": \"npx\",\n      "
      "\"env\": {\"TOKEN\": \"x\"}\n    },\n    \"other\": {}\n  }\n}\n";
  // What follows the double dash is the original launch: first the command, then its arguments, of
  // which there are none here.
  const std::vector<std::string> wrapped = {"filter", "--hide-file", "/d/cursor--github-97f1ecf.json", "--",
                                            "npx"};
  const ToolFilter::Edit set =
      ToolFilter::setting(text, "mcpServers", "github", "/opt/t/torvik-mcp", wrapped);
  ASSERT_TRUE(set.has_value());
  // The command is replaced where it stands and args goes after the last key at the entry's own
  // indentation. The comment, env and the other entry keep their text.
  EXPECT_EQ(
      *set,
      "{\n  // mine\n  \"mcpServers\": {\n    \"github\": {\n      \"command\": \"/opt/t/torvik-mcp\",\n  "
      "    \"env\": {\"TOKEN\": \"x\"},\n      \"args\": [\"filter\", \"--hide-file\", "
      "\"/d/cursor--github-97f1ecf.json\", \"--\", \"npx\"]\n    },\n    \"other\": {}\n  }\n}\n");
  // Unwrapping takes npx from after the double dash as the command and leaves the rest as args.
  // The key stays as an empty list, so the result means the same as the first text but is not
  // identical to it.
  const ToolFilter::Edit back = ToolFilter::unwrapped(*set, "mcpServers", "github");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, "{\n  // mine\n  \"mcpServers\": {\n    \"github\": {\n      \"command\": \"npx\",\n      "
                   "\"env\": {\"TOKEN\": \"x\"},\n      \"args\": []\n    },\n    \"other\": {}\n  }\n}\n");
}

TEST(ToolFilterEntry, RefusesEntriesItCannotRead) {
  // In turn: args that is null, args with a number in it, an empty command, a missing entry, and a
  // root that is no object.
  for (const char* text :
       {"{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"args\": null}}}",
        "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"args\": [\"a\", 1]}}}",
        "{\"mcpServers\": {\"github\": {\"command\": \"\"}}}", "{\"mcpServers\": {}}", "[]"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ToolFilter::launch(text, "mcpServers", "github").has_value());
  }
  // A readable entry that was not wrapped has nothing to unwrap, and that is reported as an error
  // instead of returning the text unchanged.
  EXPECT_EQ(
      ToolFilter::unwrapped("{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}", "mcpServers", "github")
          .error(),
      ToolFilter::FilterError::cannotEdit); // A text broken by hand says on which line it stops reading as
                                            // JSON.
  const auto broken = ToolFilter::launch(
      "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"npx\"\n  }\n", "mcpServers", "github");
  ASSERT_FALSE(broken.has_value());
  ASSERT_TRUE(broken.error().refusal.has_value());
  EXPECT_EQ(broken.error().refusal->kind, EditRefusal::Kind::notJSON);
  EXPECT_EQ(broken.error().refusal->line, 4u);
}

TEST(ToolFilterEntry, ACheckCatchesAnyOtherDifference) {
  const std::string before = "{\"mcpServers\": {\"github\": {\"command\": \"a\"}, \"x\": 1}}";
  // The new command and an added empty args match what was asked for, so they pass. Below, x going
  // from 1 to 2 is a change outside the entry and fails the check.
  EXPECT_TRUE(ToolFilter::verify(
      before, "{\"mcpServers\": {\"github\": {\"command\": \"b\", \"args\": []}, \"x\": 1}}", "mcpServers",
      "github", "b", {}));
  EXPECT_FALSE(ToolFilter::verify(
      before, "{\"mcpServers\": {\"github\": {\"command\": \"b\", \"args\": []}, \"x\": 2}}", "mcpServers",
      "github", "b", {}));
}

TEST(ToolFilterEntry, UnwrapsAParkedEntrysText) {
  // Here the input is the entry's object alone, with no file or section around it. The word after
  // the double dash becomes the command, the remaining one stays in args, and env is left as it
  // was.
  EXPECT_EQ(
      ToolFilter::unwrappedEntry("{\"command\": \"/o/torvik-mcp\", \"args\": [\"filter\", \"--hide-file\", "
                                 "\"/d/h.json\", \"--\", \"uvx\", \"srv\"], \"env\": {}}"),
      "{\"command\": \"uvx\", \"args\": [\"srv\"], \"env\": {}}");
  // An entry that is not wrapped and a text that is not JSON give the same empty result, so a
  // caller cannot tell them apart by it.
  EXPECT_EQ(ToolFilter::unwrappedEntry("{\"command\": \"uvx\"}"), std::nullopt);
  EXPECT_EQ(ToolFilter::unwrappedEntry("not json"), std::nullopt);
}

TEST(ToolFilterHelper, TheMissingHelperReasonShortensTheHomeFolder) {
  EXPECT_EQ(
      ToolFilter::helperMissingReason("/home/u/apps/torvik-mcp", "/home/u"),
      "torvik's filter is missing: the entry starts ~/apps/torvik-mcp, which is not there. Remove the filter "
      "on this card, then set it up again.");
}

} // namespace
} // namespace torvik::tool_filter_test
