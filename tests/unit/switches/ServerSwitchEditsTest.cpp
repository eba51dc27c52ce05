// The JSON edits that turn one server entry off and on, and the reading helpers they share.
#include "switches/ServerSwitchEdits.h"

#include "discovery/SwitchMechanism.h"
#include "switches/ServerSwitchCheck.h"

#include <functional>
#include <gtest/gtest.h>

namespace torvik::server_switch_edits_test {
namespace {

using ServerSwitch::Edit;
using ServerSwitch::SwitchError;

// Unwraps an edit that should succeed. EXPECT is used because googletest's ASSERT macros return
// without a value and so cannot stand in a function that returns a string; a refused edit is
// recorded as a failure and the empty string lets the test run on.
std::string edited(const Edit& edit) {
  EXPECT_TRUE(edit.has_value());
  return edit ? *edit : std::string();
}

// One edit on a whole file text. The name states the rule the case covers and is shown through
// SCOPED_TRACE when a check fails.
struct Case {
  const char* name;
  std::string before;
  std::string after;
};

// Runs each case through the edit and compares the result byte for byte, then passes the same pair
// to verify, so the editor and the check that guards it have to agree. The server name given to
// verify is fixed, so the edit passed in must switch "github" in the direction of turnOn.
void checkAll(const std::vector<Case>& cases,
              const std::function<Edit(std::string_view)>& edit,
              const SwitchMechanism& mechanism,
              bool turnOn) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Edit result = edit(c.before);
    // Guards the dereference below. ASSERT leaves only this helper, so the remaining cases are
    // skipped while the calling test goes on.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.after);
    EXPECT_TRUE(ServerSwitch::verify(c.before, *result, mechanism, "github", turnOn, std::nullopt));
  }
}

TEST(ServerSwitchClaudeDeny, TurningOffAddsTheServerInTheLayoutOfTheList) {
  // The new element takes its layout from the nearest example in the file. With a first member
  // indented by four spaces, the list stands at 4, its element at 8 and serverName at 12; with no
  // member to copy, the unit is two spaces. An entry already on the list is not added twice, so
  // turning off again changes nothing.
  checkAll(
      {
          {"no list: a block indented like the first member", "{\n    \"model\": \"x\"\n}\n",
           "{\n    \"model\": \"x\",\n    \"deniedMcpServers\": [\n        {\n            \"serverName\": "
           "\"github\"\n        }\n    ]\n}\n"},
          {"just an empty object: the default unit", "{}\n",
           "{\n  \"deniedMcpServers\": [\n    {\n      \"serverName\": \"github\"\n    }\n  ]\n}\n"},
          {"last element on one line: the one-line form",
           "{\n  \"deniedMcpServers\": [\n    { \"serverName\": \"a\" }\n  ]\n}\n",
           "{\n  \"deniedMcpServers\": [\n    { \"serverName\": \"a\" },\n    { \"serverName\": \"github\" "
           "}\n  "
           "]\n}\n"},
          {"last element over lines: its indentation copied",
           "{\n  \"deniedMcpServers\": [\n    {\n      \"serverName\": \"a\"\n    }\n  ]\n}\n",
           "{\n  \"deniedMcpServers\": [\n    {\n      \"serverName\": \"a\"\n    },\n    {\n      "
           "\"serverName\": \"github\"\n    }\n  ]\n}\n"},
          {"empty list in a file with lines", "{\n  \"deniedMcpServers\": []\n}\n",
           "{\n  \"deniedMcpServers\": [\n    {\n      \"serverName\": \"github\"\n    }\n  ]\n}\n"},
          {"carriage returns kept in every new line break", "{\r\n  \"a\": 1\r\n}\r\n",
           "{\r\n  \"a\": 1,\r\n  \"deniedMcpServers\": [\r\n    {\r\n      \"serverName\": \"github\"\r\n   "
           " "
           "}\r\n  ]\r\n}\r\n"},
          {"already denied: unchanged", "{\"deniedMcpServers\": [{\"serverName\": \"github\"}]}",
           "{\"deniedMcpServers\": [{\"serverName\": \"github\"}]}"},
      },
      [](std::string_view text) { return ServerSwitch::claudeDeny(text, "github", false); },
      SwitchMechanism::claudeDeny(), false);
}

TEST(ServerSwitchClaudeDeny, TurningOnRemovesEveryElementNamingTheServerAndKeepsTheRest) {
  // Removal takes an element's comma and line break along, so dropping the first and last of three
  // leaves the middle one without a trailing comma. Only an object whose sole key is serverName
  // counts as a match here: a bare string, or an object that also has serverUrl, stays, and verify
  // still accepts the server as on.
  checkAll(
      {
          {"duplicates all go, others keep their layout",
           "{\n  \"deniedMcpServers\": [\n    {\"serverName\": \"github\"},\n    { \"serverName\":  "
           "\"other\" "
           "},\n    {\"serverName\": \"github\"}\n  ]\n}\n",
           "{\n  \"deniedMcpServers\": [\n    { \"serverName\":  \"other\" }\n  ]\n}\n"},
          {"elements Claude Code skips stay",
           "{\"deniedMcpServers\": [\"github\", {\"serverName\": \"github\", \"serverUrl\": \"https://x\"}, "
           "{\"serverName\": \"github\"}]}",
           "{\"deniedMcpServers\": [\"github\", {\"serverName\": \"github\", \"serverUrl\": "
           "\"https://x\"}]}"},
          {"not on the list: unchanged", "{\"deniedMcpServers\": []}", "{\"deniedMcpServers\": []}"},
          {"no list at all: unchanged", "{\"model\": 1}", "{\"model\": 1}"},
      },
      [](std::string_view text) { return ServerSwitch::claudeDeny(text, "github", true); },
      SwitchMechanism::claudeDeny(), true);
}

TEST(ServerSwitchClaudeDeny, RefusesShapesItCannotEdit) {
  EXPECT_EQ(ServerSwitch::claudeDeny("{\"deniedMcpServers\": 3}", "github", false).error(),
            SwitchError::unreadField({"deniedMcpServers", "a list"}));
  // The list itself is missing here and could be added, yet a permissions member of the wrong
  // shape is enough to refuse the edit.
  EXPECT_EQ(ServerSwitch::claudeDeny("{\"permissions\": 3}", "github", false).error(),
            SwitchError::unreadField({"permissions", "an object"}));
  // A file that holds no object says what it holds instead, and where reading stopped.
  EXPECT_EQ(ServerSwitch::claudeDeny("[1]", "github", false).error(),
            SwitchError::refused({EditRefusal::Kind::notObject, {}, 0}));
  EXPECT_EQ(ServerSwitch::claudeDeny("{\n  \"model\": \"x\"\n", "github", true).error(),
            SwitchError::refused({EditRefusal::Kind::notJSON, {}, 2}));
  // A list that is not an array is left as it is when turning on, and the check refuses that.
  const std::string odd = "{\"deniedMcpServers\": {\"serverName\": \"github\"}}";
  // Success here only means that there was nothing to remove. A caller has to run verify as well,
  // since the unchanged text does not count as switched on.
  EXPECT_EQ(edited(ServerSwitch::claudeDeny(odd, "github", true)), odd);
  EXPECT_FALSE(ServerSwitch::verify(odd, odd, SwitchMechanism::claudeDeny(), "github", true, std::nullopt));
}

// The two layouts have flags of opposite sense: an entry under mcp.servers is turned off by
// disabled true, one directly under mcp by enabled false. If an entry has both flags, both are
// changed, so that they cannot contradict each other.
TEST(ServerSwitchOpenCode, FlipsOrAddsTheFlagItsLayoutReads) {
  const auto off = [](std::string_view text) { return ServerSwitch::openCode(text, "github", false); };
  checkAll(
      {
          {"newer layout without flags gets disabled",
           "{\"mcp\": {\"servers\": {\"github\": {\"command\": \"x\"}}}}",
           "{\"mcp\": {\"servers\": {\"github\": {\"command\": \"x\", \"disabled\": true}}}}"},
          {"older layout without flags gets enabled false", "{\"mcp\": {\"github\": {\"command\": \"x\"}}}",
           "{\"mcp\": {\"github\": {\"command\": \"x\", \"enabled\": false}}}"},
          {"both flags flipped", "{\"mcp\": {\"github\": {\"enabled\": true, \"disabled\": false}}}",
           "{\"mcp\": {\"github\": {\"enabled\": false, \"disabled\": true}}}"},
      },
      off, SwitchMechanism::openCode(), false);
  // An entry without flags already counts as on, so turning it on adds no flag and returns the
  // text as it was.
  const std::string withoutFlags = "{\"mcp\": {\"github\": {\"command\": \"x\"}}}";
  EXPECT_EQ(edited(ServerSwitch::openCode(withoutFlags, "github", true)), withoutFlags);
  // A refusal names what is missing or of another shape, and where.
  EXPECT_EQ(ServerSwitch::openCode("{\"mcp\": {}}", "github", false).error(),
            SwitchError::refused({EditRefusal::Kind::notFound, "github", 0}));
  // The servers list stands on the third line, hence the 3. The missing entry above has no place
  // in the text, and its refusal carries 0.
  EXPECT_EQ(ServerSwitch::openCode("{\n  \"mcp\": {\n    \"servers\": []\n  }\n}", "github", false).error(),
            SwitchError::refused({EditRefusal::Kind::notObject, "servers", 3}));
}

TEST(ServerSwitchJsonDisabled, SetsClinesDisabledMember) {
  // The member is overwritten where it exists and added where it does not, even to an entry that
  // is an empty object, which then needs no comma.
  checkAll(
      {{"present: flipped", "{\"mcpServers\": {\"github\": {\"disabled\": false}}}",
        "{\"mcpServers\": {\"github\": {\"disabled\": true}}}"},
       {"missing: added", "{\"mcpServers\": {\"github\": {}}}",
        "{\"mcpServers\": {\"github\": {\"disabled\": true}}}"}},
      [](std::string_view text) { return ServerSwitch::jsonDisabled(text, "github", false); },
      SwitchMechanism::jsonDisabled(), false);
  // A missing disabled member reads as on, so turning on must not write disabled false into the
  // file.
  const std::string on = "{\"mcpServers\": {\"github\": {\"command\": \"x\"}}}";
  EXPECT_EQ(edited(ServerSwitch::jsonDisabled(on, "github", true)), on);
  // An entry that is a number cannot take a member, so it is refused by name. The text below
  // breaks off before any value, which is reported as unreadable JSON, without a name.
  EXPECT_EQ(ServerSwitch::jsonDisabled("{\"mcpServers\": {\"github\": 1}}", "github", false).error(),
            SwitchError::refused({EditRefusal::Kind::notObject, "github", 1}));
  EXPECT_EQ(ServerSwitch::jsonDisabled("{\"mcpServers\": ", "github", false).error(),
            SwitchError::refused({EditRefusal::Kind::notJSON, {}, 1}));
}

TEST(ServerSwitchPark, TurningOnTheLastParkedEntryMovesItBackAndDropsTheEmptyStore) {
  // The comment inside the entry shows that its source text is moved, not a parsed and rewritten
  // copy, which would lose it. The store's key goes with its last entry, and so does the comma
  // before it.
  const std::string before = "{\n  \"mcpServers\": {\n    \"a\": {}\n  },\n  \"_torvik_disabled\": {\n    "
                             "\"github\": {\"command\": \"x\" /* kept */}\n  }\n}\n";
  const std::string after = edited(ServerSwitch::park(before, "github", true));
  EXPECT_EQ(
      after,
      "{\n  \"mcpServers\": {\n    \"a\": {},\n    \"github\": {\"command\": \"x\" /* kept */}\n  }\n}\n");
  EXPECT_TRUE(ServerSwitch::verify(before, after, SwitchMechanism::park(), "github", true, std::nullopt));
}

TEST(ServerSwitchPark, TurningOnOneOfTwoParkedEntriesKeepsTheOtherParked) {
  // The store has to stay because other is still in it, and the comma that followed github goes.
  // The empty mcpServers object is opened over several lines, since the file has line breaks to
  // follow.
  const std::string before =
      "{\n  \"mcpServers\": {},\n  \"_torvik_disabled\": {\n    \"github\": {\"command\": "
      "\"x\"},\n    \"other\": {\"command\": \"y\"}\n  }\n}\n";
  const std::string after = edited(ServerSwitch::park(before, "github", true));
  EXPECT_EQ(after,
            "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"x\"}\n  },\n  \"_torvik_disabled\": "
            "{\n    \"other\": {\"command\": \"y\"}\n  }\n}\n");
  EXPECT_TRUE(ServerSwitch::verify(before, after, SwitchMechanism::park(), "github", true, std::nullopt));
}

TEST(ServerSwitchPark, AFileOnOneLineStaysOnOneLine) {
  // The moved entry keeps its own spelling without a space after the colon, while the members
  // written around it get one. The store was the only member, so its removal leaves no comma
  // behind.
  const std::string before = "{\"_torvik_disabled\":{\"github\":{\"command\":\"x\"}}}";
  const std::string after = edited(ServerSwitch::park(before, "github", true));
  EXPECT_EQ(after, "{\"mcpServers\": {\"github\": {\"command\":\"x\"}}}");
  EXPECT_TRUE(ServerSwitch::verify(before, after, SwitchMechanism::park(), "github", true, std::nullopt));
}

TEST(ServerSwitchPark, CreatesTheServersObjectWhenMissing) {
  // The new mcpServers object takes the place of the emptied store as the only member, with the
  // indentation the file already uses.
  const std::string before = "{\n  \"_torvik_disabled\": {\n    \"github\": {\"command\": \"x\"}\n  }\n}\n";
  EXPECT_EQ(edited(ServerSwitch::park(before, "github", true)),
            "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"x\"}\n  }\n}\n");
}

TEST(ServerSwitchPark, BringsAVSCodeEntryBackUnderServers) {
  const std::string before =
      "{\n  \"servers\": {\n    \"a\": {}\n  },\n  \"_torvik_disabled\": {\n    \"github\": {}\n  }\n}\n";
  // The last argument names the object the entry returns to. The calls without it, in the tests
  // above, put the entry under mcpServers.
  const std::string after = edited(ServerSwitch::park(before, "github", true, "servers"));
  EXPECT_EQ(after, "{\n  \"servers\": {\n    \"a\": {},\n    \"github\": {}\n  }\n}\n");
  EXPECT_TRUE(
      ServerSwitch::verify(before, after, SwitchMechanism::park("servers"), "github", true, std::nullopt));
  // The check holds the edit to the same key: an entry moved under "mcpServers" fails it.
  EXPECT_FALSE(ServerSwitch::verify(before, edited(ServerSwitch::park(before, "github", true)),
                                    SwitchMechanism::park("servers"), "github", true, std::nullopt));
}

// An empty store has nothing to bring back, so the edit is refused rather than returned unchanged.
// In the second text the entry is there but its target is a list; the refusal names the target,
// not the server.
TEST(ServerSwitchPark, RefusesWithoutTheEntryOrWithATargetThatIsNoObject) {
  EXPECT_EQ(ServerSwitch::park("{\"_torvik_disabled\": {}}", "github", true).error(),
            SwitchError::refused({EditRefusal::Kind::notFound, "github", 0}));
  EXPECT_EQ(ServerSwitch::park("{\"_torvik_disabled\": {\"github\": {}}, \"mcpServers\": []}", "github", true)
                .error(),
            SwitchError::refused({EditRefusal::Kind::notObject, "mcpServers", 1}));
}

TEST(ServerSwitchCheck, RefusesAnEditThatDoesMoreOrLessThanTheSwitch) {
  // The check stands behind every line and span editor: each of these texts is one a faulty
  // edit could leave, and none of them may be written.
  const std::string goose = "extensions:\n  github:\n    cmd: x\n  other:\n    cmd: y\n";
  const std::string codex = "[mcp_servers.github]\ncommand = \"x\"\n\n[mcp_servers.other]\ncommand = \"y\"\n";
  const std::string parked =
      "{\"mcpServers\": {\"a\": {}}, \"_torvik_disabled\": {\"github\": {\"command\": \"x\"}}}";
  // A text before and after, with the direction asked for and the verdict expected. No editor runs
  // here: the after texts are written by hand, so that verify can be tested on results the editors
  // should not produce.
  struct CheckCase {
    const char* name;
    std::string before;
    std::string after;
    SwitchMechanism mechanism;
    bool turnOn;
    bool passes;
  };
  const SwitchMechanism yaml = SwitchMechanism::yaml("extensions");
  // Each failing case departs from a correct switch in one respect. Where turnOn is true in the
  // renaming cases, github carries no flag and so would count as on already, which leaves the
  // changed name as the reason to refuse. The tab case relies on YAML forbidding tabs as
  // indentation: the text no longer parses, so nothing can be confirmed from it.
  const std::vector<CheckCase> cases = {
      {"YAML, as asked", goose,
       "extensions:\n  github:\n    enabled: false\n    cmd: x\n  other:\n    cmd: y\n", yaml, false, true},
      {"YAML, two lines changed", goose,
       "extensions:\n  github:\n    enabled: false\n    cmd: z\n  other:\n    cmd: y\n", yaml, false, false},
      {"YAML, the other entry switched", goose,
       "extensions:\n  github:\n    cmd: x\n  other:\n    enabled: false\n    cmd: y\n", yaml, false, false},
      {"YAML, the entry's key changed", goose, "extensions:\n  githab:\n    cmd: x\n  other:\n    cmd: y\n",
       yaml, true, false},
      {"YAML, on where off was asked", goose,
       "extensions:\n  github:\n    enabled: true\n    cmd: x\n  other:\n    cmd: y\n", yaml, false, false},
      {"YAML, off where on was asked", goose,
       "extensions:\n  github:\n    enabled: false\n    cmd: x\n  other:\n    cmd: y\n", yaml, true, false},
      {"YAML, a text that reads as nothing", goose,
       "extensions:\n  github:\n    cmd: x\n  other:\n\tcmd: y\n", yaml, true, false},
      {"TOML, as asked", codex,
       "[mcp_servers.github]\nenabled = false\ncommand = \"x\"\n\n[mcp_servers.other]\ncommand = \"y\"\n",
       SwitchMechanism::toml(), false, true},
      {"TOML, a server renamed", codex,
       "[mcp_servers.github]\ncommand = \"x\"\n\n[mcp_servers.othr]\ncommand = \"y\"\n",
       SwitchMechanism::toml(), true, false},
      {"TOML, still on", codex, codex, SwitchMechanism::toml(), false, false},
      {"park, the entry also left in the store", parked,
       "{\"mcpServers\": {\"a\": {}, \"github\": {\"command\": \"x\"}}, \"_torvik_disabled\": {\"github\": "
       "{\"command\": \"x\"}}}",
       SwitchMechanism::park(), true, false},
      {"park, the entry changed on the way", parked,
       "{\"mcpServers\": {\"a\": {}, \"github\": {\"command\": \"y\"}}}", SwitchMechanism::park(), true,
       false},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing cases are needed beside the failing ones: a verify that refused everything would
    // otherwise satisfy the whole table.
    EXPECT_EQ(ServerSwitch::verify(c.before, c.after, c.mechanism, "github", c.turnOn, std::nullopt),
              c.passes);
  }
}

TEST(ServerSwitchEntryText, ReturnsTheEntryExactlyAsWritten) {
  // The comment and the trailing comma are not strict JSON, yet both must come back: the result is
  // a slice of the source from the entry's opening brace to its closing one, not a printed value.
  const std::string text = "{\"mcpServers\": {\"github\": {\n  // token below\n  \"env\": {\"A\": 1},\n}}}";
  EXPECT_EQ(ServerSwitch::entryText(text, "github", "mcpServers"),
            "{\n  // token below\n  \"env\": {\"A\": 1},\n}");
  // An entry that is not an object has no text to give, so the result is empty rather than "1".
  EXPECT_EQ(ServerSwitch::entryText("{\"mcpServers\": {\"github\": 1}}", "github", "mcpServers"),
            std::nullopt);
  // Characters of more than one byte stand both in the name and inside the entry, so a slice that
  // counted characters instead of bytes would be cut at the wrong place.
  EXPECT_EQ(ServerSwitch::entryText("{\"mcpServers\": {\"é\": {\"a\": \"ü\"}}}", "é", "mcpServers"),
            "{\"a\": \"ü\"}");
}

TEST(ServerSwitchOpenCodePath, PrefersTheNewerLayout) {
  // The name g exists in both layouts, and the one under servers wins. The older path is used only
  // when the newer one has no such entry, and a value that is no object, like the 1 below, gives
  // no path.
  EXPECT_EQ(ServerSwitch::openCodePath("{\"mcp\": {\"servers\": {\"g\": {}}, \"g\": {}}}", "g"),
            (JSONSpanEditor::Path{"mcp", "servers", "g"}));
  EXPECT_EQ(ServerSwitch::openCodePath("{\"mcp\": {\"g\": {}}}", "g"), (JSONSpanEditor::Path{"mcp", "g"}));
  EXPECT_EQ(ServerSwitch::openCodePath("{\"mcp\": {\"g\": 1}}", "g"), std::nullopt);
}

} // namespace
} // namespace torvik::server_switch_edits_test
