// The enabled-line switches of TOML and YAML configs.
#include "formats/MCPServersTOML.h"
#include "support/EditResult.h"
#include "support/TempHome.h"
#include "switches/ConfigLines.h"
#include "switches/TOMLSwitch.h"
#include "switches/YAMLSwitch.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace torvik::enabled_switch_test {
namespace {

// One row for the TOML and YAML tables alike: the state asked for, the text before and the text
// after. A row whose expected text equals its input means the switch accepts and changes nothing,
// which is different from a refusal.
struct Case {
  const char* name;
  bool enabled;
  std::string text;
  std::optional<std::string> expected; ///< nothing: the switch refuses
};

// What stands before the separator is kept byte for byte. After it come one space, the new value
// and, if there is a comment, two spaces and the comment.
TEST(ConfigLines, ReplacingValueKeepsTheKeyAndTheCommentAndNormalisesSpacing) {
  // The comment stripper is passed in because TOML and YAML differ on where a comment starts.
  const auto toml = MCPServersTOML::stripComment;
  EXPECT_EQ(ConfigLines::replacingValue("enabled = true   # keep", '=', "false", toml),
            "enabled = false  # keep");
  // The missing space before the equals sign stays missing, and one is put in after it.
  EXPECT_EQ(ConfigLines::replacingValue("  enabled=true", '=', "false", toml), "  enabled= false");
  // The carriage return belongs to the line ending, not to the value, so it has to come out again
  // at the end of the line.
  EXPECT_EQ(ConfigLines::replacingValue("  enabled = true\r", '=', "false", toml), "  enabled = false\r");
  // A line without the separator has no value to replace and comes back as it was.
  EXPECT_EQ(ConfigLines::replacingValue("no separator # x", '=', "false", toml), "no separator # x");
  // Lines are split at the line feed only, so a carriage return stays on its line, and a final
  // line break leaves an empty last element. That is what lets join give back the same bytes,
  // mixed line endings included.
  EXPECT_EQ(ConfigLines::split("a\r\nb\n"), (std::vector<std::string>{"a\r", "b", ""}));
  EXPECT_EQ(ConfigLines::join(ConfigLines::split("a\r\nb\n\n")), "a\r\nb\n\n");
}

// A line that becomes the last one loses its carriage return, since no line feed follows it any
// more.
TEST(ConfigLines, ATextThatEndsWithoutALineBreakStillDoesAfterAnEdit) {
  // No carriage return may be left on its own at the end: YAML reads one as a line break, TOML
  // refuses it.
  struct LineCase {
    const char* name;
    std::string text;
    bool insert; ///< a line put in after `at`, else line `at` taken out
    std::size_t at;
    std::string expected;
  };
  // Putting c in after b in "a\r\nb" gives "a\r\nb\nc": the new last line drops its carriage
  // return and b, which had none, gets none. Taking c out again gives the first text back. When
  // the text ends in a line break, the empty element stays last, so the lines before it keep their
  // carriage returns.
  const std::vector<LineCase> cases = {
      {"in after the last line", "a\r\nb", true, 1, "a\r\nb\nc"},
      {"in after another line", "a\r\nb", true, 0, "a\r\nc\r\nb"},
      {"in after the last line of a text ending in a line break", "a\r\nb\r\n", true, 1, "a\r\nb\r\nc\r\n"},
      {"out, the last line", "a\r\nb", false, 1, "a"},
      {"out, the line that was put in last", "a\r\nb\nc", false, 2, "a\r\nb"},
      {"out, another line", "a\r\nb\r\nc", false, 1, "a\r\nc"},
      {"out, the last line of a text ending in a line break", "a\r\nb\r\n", false, 1, "a\r\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = ConfigLines::split(c.text);
    if (c.insert) {
      // The new line arrives with a carriage return in each insert case, so it is up to insert to
      // drop it when the line ends up last.
      ConfigLines::insert(lines, c.at, {"c\r"});
    } else {
      ConfigLines::erase(lines, c.at);
    }
    EXPECT_EQ(ConfigLines::join(lines), c.expected);
  }
}

// Indexes count the lines as they stood before the call. Taking 1 and 3 out of a to e therefore
// removes b and d; if the indexes shifted after each removal, the second would hit e.
TEST(ConfigLines, ManyLinesTakenOutAtOnceLeaveWhatTakingThemOutOneByOneLeaves) {
  struct ManyCase {
    const char* name;
    std::string text;
    std::vector<std::size_t> at;
    std::string expected;
  };
  // The order of the indexes does not matter and a repeated one counts once. With 0 and 2 taken
  // out of "a\r\nb\r\nc", b becomes the last line and loses its carriage return. Taking out every
  // line leaves an empty text.
  const std::vector<ManyCase> cases = {
      {"none", "a\r\nb", {}, "a\r\nb"},
      {"lines between others", "a\nb\nc\nd\ne", {1, 3}, "a\nc\ne"},
      {"in any order, one twice", "a\nb\nc\nd\ne", {3, 1, 3}, "a\nc\ne"},
      {"the last lines of a text ending without a line break", "a\r\nb\r\nc\r\nd", {2, 3}, "a\r\nb"},
      {"the last lines of a text ending in a line break", "a\r\nb\r\nc\r\n", {1, 2}, "a\r\n"},
      {"the last line and one before it kept", "a\r\nb\r\nc", {0, 2}, "b"},
      {"every line", "a\r\nb", {0, 1}, ""},
  };
  for (const ManyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = ConfigLines::split(c.text);
    ConfigLines::erase(lines, c.at);
    EXPECT_EQ(ConfigLines::join(lines), c.expected);
  }
}

// Turning off sets an existing enabled line or puts a new one directly under the header. Turning
// on without such a line leaves the text alone, since a server with no line already counts as on.
TEST(TOMLSwitch, SetsTheEnabledLineOfTheServersTable) {
  // The table runs from its header to the next real header, so an enabled line in the env
  // sub-table is not the server's. Brackets and key-like lines inside a multi-line string or an
  // array must not end the table or pass for its keys. A new line takes the file's own line
  // ending. The switch refuses where there is no plain header to insert under, as with inline
  // tables, dotted keys and arrays of tables, and where enabled is itself a table.
  const std::vector<Case> cases = {
      {"off inserts under the header", false, "[mcp_servers.docs]\ncommand = \"x\"\n",
       "[mcp_servers.docs]\nenabled = false\ncommand = \"x\"\n"},
      {"on without a line changes nothing", true, "[mcp_servers.docs]\ncommand = \"x\"\n",
       "[mcp_servers.docs]\ncommand = \"x\"\n"},
      {"existing line keeps its comment", false, "[mcp_servers.docs]\nenabled = true   # keep\n",
       "[mcp_servers.docs]\nenabled = false  # keep\n"},
      {"indented, no spaces", false, "[mcp_servers.docs]\n  enabled=true\n",
       "[mcp_servers.docs]\n  enabled= false\n"},
      {"existing false turned on", true, "[mcp_servers.docs]\nenabled = false\n",
       "[mcp_servers.docs]\nenabled = true\n"},
      {"quoted table name", false, "[mcp_servers.\"docs\"]\ncommand = \"x\"\n",
       "[mcp_servers.\"docs\"]\nenabled = false\ncommand = \"x\"\n"},
      {"sub-table ends the table", false,
       "[mcp_servers.docs]\ncommand = \"x\"\n[mcp_servers.docs.env]\nenabled = true\n",
       "[mcp_servers.docs]\nenabled = false\ncommand = \"x\"\n[mcp_servers.docs.env]\nenabled = true\n"},
      {"array of arrays does not end the table", true,
       "[mcp_servers.docs]\nargs = [\n  [\"a\"],\n  [\"b\"],\n]\nenabled = false\n",
       "[mcp_servers.docs]\nargs = [\n  [\"a\"],\n  [\"b\"],\n]\nenabled = true\n"},
      {"CRLF stays CRLF", false, "[mcp_servers.docs]\r\ncommand = \"x\"\r\n",
       "[mcp_servers.docs]\r\nenabled = false\r\ncommand = \"x\"\r\n"},
      {"a carriage return that ends no line", false, "[mcp_servers.docs]\rcommand = \"x\"\n", std::nullopt},
      {"other servers untouched", false, "[mcp_servers.a]\nenabled = true\n[mcp_servers.docs]\nx = 1\n",
       "[mcp_servers.a]\nenabled = true\n[mcp_servers.docs]\nenabled = false\nx = 1\n"},
      // A key is the same key in every spelling: never a second one beside it.
      {"basic-quoted enabled key", false, "[mcp_servers.docs]\n\"enabled\" = true\n",
       "[mcp_servers.docs]\n\"enabled\" = false\n"},
      {"literal-quoted enabled key", true, "[mcp_servers.docs]\n  'enabled'=false # off\n",
       "[mcp_servers.docs]\n  'enabled'= true  # off\n"},
      {"spaces around the dot of the header", false, "[ mcp_servers . 'docs' ]\nx = 1\n",
       "[ mcp_servers . 'docs' ]\nenabled = false\nx = 1\n"},
      // Lines inside a value that runs over lines are never headers, keys or the table's end.
      {"header-like line in a multi-line string", false,
       "[mcp_servers.docs]\nenv = { NOTE = \"\"\"\n[not a header]\nenabled = false\n\"\"\" }\nenabled = "
       "true\n",
       "[mcp_servers.docs]\nenv = { NOTE = \"\"\"\n[not a header]\nenabled = false\n\"\"\" }\nenabled = "
       "false\n"},
      {"header-like line in a literal string", true,
       "[mcp_servers.docs]\nnote = '''\n[mcp_servers.docs.env]\n'''\nenabled = false\n",
       "[mcp_servers.docs]\nnote = '''\n[mcp_servers.docs.env]\n'''\nenabled = true\n"},
      {"header-like strings in an array over lines", true,
       "[mcp_servers.docs]\nargs = [\n  \"[x]\",\n  \"enabled = true\",\n]\nenabled = false\n",
       "[mcp_servers.docs]\nargs = [\n  \"[x]\",\n  \"enabled = true\",\n]\nenabled = true\n"},
      {"enabled made a table by a dotted key", false, "[mcp_servers.docs]\nenabled.by = \"x\"\n",
       std::nullopt},
      {"no table", false, "[mcp_servers.other]\nx = 1\n", std::nullopt},
      {"array of tables only", false, "[[mcp_servers.docs]]\nx = 1\n", std::nullopt},
      {"inline table", false, "mcp_servers = { docs = { command = \"x\" } }\n", std::nullopt},
      {"dotted keys", false, "mcp_servers.docs.command = \"x\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // accepted gives the new text, or nothing when the switch refuses, so one comparison covers
    // both outcomes.
    EXPECT_EQ(test::accepted(TOMLSwitch::setEnabled(c.enabled, "docs", c.text)), c.expected);
  }
  // A name with a space can only stand quoted in a header. The header is also the last line here,
  // so the new line has to go between it and the final line break.
  EXPECT_EQ(test::accepted(TOMLSwitch::setEnabled(false, "my server", "[mcp_servers.\"my server\"]\n")),
            "[mcp_servers.\"my server\"]\nenabled = false\n");
}

// Runs the switch on a whole config and compares the full text, so a change anywhere but the
// switched line fails the test.
TEST(TOMLSwitch, EditsCodexConfigOnlyOnTheSwitchedLine) {
  const std::string text = test::fixture("formats/codex-config.toml");
  const auto off = test::accepted(TOMLSwitch::setEnabled(false, "github", text));
  ASSERT_TRUE(off);
  const std::string header = "[mcp_servers.github]\n";
  // This is the position right after the header line. The fixture has to hold the header in
  // exactly this spelling, because the search result is not checked.
  const std::size_t at = text.find(header) + header.size();
  EXPECT_EQ(*off, text.substr(0, at) + "enabled = false\n" + text.substr(at));
  // Reading the edited text back shows that the parser takes the new line as the off mark, not
  // merely that it was put in the right place.
  EXPECT_TRUE(MCPServersTOML::servers(*off, true).at("github").contains(offMarkerKey));

  const auto on = test::accepted(TOMLSwitch::setEnabled(true, "sentry tools", text));
  ASSERT_TRUE(on);
  std::string expected = text;
  // 15 is the length of "enabled = false". The first such line in the fixture has to be the one of
  // "sentry tools", or the expected text would change another server.
  expected.replace(expected.find("enabled = false"), 15, "enabled = true");
  EXPECT_EQ(*on, expected);
  // The edited text still parses, and three servers are read from it.
  EXPECT_EQ(MCPServersTOML::servers(*on, false).size(), 3u);
}

// A hash starts a comment only at the start of the line or after a space, and only outside quotes.
// The space before it stays, so "a: b # c" gives "a: b ". A hash glued to a word, as in "b#c", is
// part of the value, and after a tab it is left in the text too.
TEST(YAMLSwitch, StripsCommentsOutsideQuotesAfterASpace) {
  EXPECT_EQ(YAMLSwitch::stripComment("a: b # c"), "a: b ");
  EXPECT_EQ(YAMLSwitch::stripComment("# all"), "");
  EXPECT_EQ(YAMLSwitch::stripComment("a: \"b # c\" # d"), "a: \"b # c\" ");
  EXPECT_EQ(YAMLSwitch::stripComment("a: 'b # c'"), "a: 'b # c'");
  EXPECT_EQ(YAMLSwitch::stripComment("a: b#c"), "a: b#c");
  EXPECT_EQ(YAMLSwitch::stripComment("a: b\t# c"), "a: b\t# c");
}

// The YAML switch depends on indentation. The section has to start at column 0, the entry at the
// section's first level, and enabled at the level of the entry's own keys.
TEST(YAMLSwitch, SetsTheEnabledLineOfTheEntry) {
  // A new line goes directly below the entry line but takes its indentation from the first real
  // key: with a comment at six spaces and cmd at four, enabled is written at four. An existing
  // value is replaced only if it is empty or one plain word, so no becomes true, while quoted,
  // tagged or continued values are refused. Tabs, lone carriage returns, flow maps and lists are
  // refused too. The byte order mark has a literal of its own because the e of "extensions" would
  // be read as one more hex digit of the escape.
  const std::vector<Case> cases = {
      {"off inserts at the child level", false, "extensions:\n  docs:\n    cmd: x\n",
       "extensions:\n  docs:\n    enabled: false\n    cmd: x\n"},
      {"on without a line changes nothing", true, "extensions:\n  docs:\n    cmd: x\n",
       "extensions:\n  docs:\n    cmd: x\n"},
      {"existing line keeps its comment", false,
       "extensions:\n  docs:\n    cmd: x\n    enabled: true  # on\n",
       "extensions:\n  docs:\n    cmd: x\n    enabled: false  # on\n"},
      {"quoted entry, comment after the colon", false, "extensions:\n  \"docs\":  # note\n    cmd: x\n",
       "extensions:\n  \"docs\":  # note\n    enabled: false\n    cmd: x\n"},
      // A quoted key is the same key as the plain one: never a second one beside it.
      {"double-quoted enabled key", false, "extensions:\n  docs:\n    \"enabled\": true\n",
       "extensions:\n  docs:\n    \"enabled\": false\n"},
      {"single-quoted enabled key", true, "extensions:\n  docs:\n    cmd: x\n    'enabled' : no  # off\n",
       "extensions:\n  docs:\n    cmd: x\n    'enabled' : true  # off\n"},
      {"deeper enabled lines are not the entry's", false,
       "extensions:\n  docs:\n    envs:\n      enabled: true\n    cmd: x\n",
       "extensions:\n  docs:\n    enabled: false\n    envs:\n      enabled: true\n    cmd: x\n"},
      {"comments and blank lines never end a block", true,
       "extensions:\n# c\n  docs:\n\n# c\n    enabled: false\n",
       "extensions:\n# c\n  docs:\n\n# c\n    enabled: true\n"},
      {"CRLF", false, "extensions:\r\n  docs:\r\n    cmd: x\r\n",
       "extensions:\r\n  docs:\r\n    enabled: false\r\n    cmd: x\r\n"},
      {"flow map on the entry line", false, "extensions:\n  docs: {cmd: x}\n", std::nullopt},
      // The lines of a plain value go on deeper; a quote there opens nothing.
      {"plain value over lines", false,
       "extensions:\n  docs:\n    cmd: it's\n\n      \"open\n    enabled: true\n",
       "extensions:\n  docs:\n    cmd: it's\n\n      \"open\n    enabled: false\n"},
      {"enabled over lines", false, "extensions:\n  docs:\n    enabled: tr\n      ue\n", std::nullopt},
      // A comment line is a comment at any indentation: it ends a plain value above it, and ends
      // no block. Inside a block scalar a line starting with "#" is text.
      {"a comment deeper than the keys", false, "extensions:\n  docs:\n      # note\n    cmd: x\n",
       "extensions:\n  docs:\n    enabled: false\n      # note\n    cmd: x\n"},
      {"that file switched on again", true,
       "extensions:\n  docs:\n    enabled: false\n      # note\n    cmd: x\n",
       "extensions:\n  docs:\n    enabled: true\n      # note\n    cmd: x\n"},
      {"a hash line inside a block scalar", false,
       "extensions:\n  docs:\n    note: |\n      # heading\n      'open\n    enabled: true\n",
       "extensions:\n  docs:\n    note: |\n      # heading\n      'open\n    enabled: false\n"},
      {"a byte order mark", false,
       "\xEF\xBB\xBF"
       "extensions:\n  docs:\n    cmd: x\n",
       "\xEF\xBB\xBF"
       "extensions:\n  docs:\n    enabled: false\n    cmd: x\n"},
      // Only a value read as one word on its line is the switch's to replace.
      {"an empty value", true, "extensions:\n  docs:\n    enabled:\n    cmd: x\n",
       "extensions:\n  docs:\n    enabled: true\n    cmd: x\n"},
      {"a word ending in a colon", false, "extensions:\n  docs:\n    enabled: trueish:\n      x: 1\n",
       std::nullopt},
      {"a key and value after the word", false, "extensions:\n  docs:\n    enabled: true  cmd: x\n",
       std::nullopt},
      {"a control character", false, "extensions:\n  docs:\n    enabled: true\x1A\n    cmd: x\n",
       std::nullopt},
      {"a quoted value", true, "extensions:\n  docs:\n    enabled: \"false\"\n", std::nullopt},
      {"a tagged value", true, "extensions:\n  docs:\n    enabled: !!bool false\n", std::nullopt},
      {"a block under an empty value", false, "extensions:\n  docs:\n    enabled:\n      x: 1\n",
       std::nullopt},
      {"a list under an empty value", false, "extensions:\n  docs:\n    enabled:\n    - x\n", std::nullopt},
      {"a line broken by a carriage return alone", false,
       "extensions:\n  docs:\n    cmd: x\r    enabled: true\n", std::nullopt},
      // Not a mapping under the entry: a word with a colon glued in, a list, an explicit key.
      {"a plain word, no key", false, "extensions:\n  docs:\n    cmd:0x\n", std::nullopt},
      {"a list", false, "extensions:\n  docs:\n    - cmd: x\n", std::nullopt},
      {"an explicit key", false, "extensions:\n  docs:\n    ? enabled\n    : true\n", std::nullopt},
      {"tab in the section", false, "extensions:\n\tdocs:\n    cmd: x\n", std::nullopt},
      {"tab in the entry", false, "extensions:\n  docs:\n    cmd:\tx\n", std::nullopt},
      {"section not at column 0", false, " extensions:\n  docs:\n    cmd: x\n", std::nullopt},
      {"entry deeper than the first level", false, "extensions:\n  a:\n    docs:\n      cmd: x\n",
       std::nullopt},
      {"entry after the section ended", false, "extensions:\n  a:\n    x: 1\nother:\n  docs:\n    x: 1\n",
       std::nullopt},
      {"no section", false, "docs:\n  cmd: x\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The arguments are the entry first, then its section, both as plain names without quotes.
    EXPECT_EQ(test::accepted(YAMLSwitch::setEnabled(c.enabled, "docs", "extensions", c.text)), c.expected);
  }
}

// Checks the same rules on whole configs under two section names. The values True and No in them
// show that other spellings are replaced by a lower-case true or false.
TEST(YAMLSwitch, EditsGooseAndHermesConfigsOnlyOnTheSwitchedLine) {
  struct FixtureCase {
    const char* fixture;
    const char* section;
    const char* entry;
    bool enabled;
    // This is a piece of text, not always one line. For "remote" it takes in the name line below,
    // so that the search finds this entry's enabled line and not another that looks the same. For
    // "time" it is the entry line, since there the switch inserts a line.
    const char* oldLine;
    const char* newLine;
  };
  const std::vector<FixtureCase> cases = {
      {"formats/goose-config.yaml", "extensions", "github", false, "    enabled: True\n",
       "    enabled: false\n"},
      {"formats/goose-config.yaml", "extensions", "remote", true, "    enabled: false\n    name: remote",
       "    enabled: true\n    name: remote"},
      {"formats/hermes-config.yaml", "mcp_servers", "filesystem", true, "    enabled: No\n",
       "    enabled: true\n"},
      {"formats/hermes-config.yaml", "mcp_servers", "time", false, "  time:\n",
       "  time:\n    enabled: false\n"},
  };
  for (const FixtureCase& c : cases) {
    // Two rows share each fixture, so the entry is needed to tell which one failed.
    SCOPED_TRACE(std::string(c.fixture) + " " + c.entry);
    const std::string text = test::fixture(c.fixture);
    const auto result = test::accepted(YAMLSwitch::setEnabled(c.enabled, c.entry, c.section, text));
    ASSERT_TRUE(result);
    std::string expected = text;
    const std::size_t at = expected.find(c.oldLine);
    // Stops here if the fixture no longer holds the old text, because replace would throw on a
    // position that was not found.
    ASSERT_NE(at, std::string::npos);
    // Only the first match is replaced, so oldLine has to be long enough to be the right entry's
    // first match in the fixture.
    expected.replace(at, std::string(c.oldLine).size(), c.newLine);
    EXPECT_EQ(*result, expected);
  }
}

} // namespace
} // namespace torvik::enabled_switch_test
