// The tool-list editors of TOML and YAML configs.
#include "formats/YAMLBlock.h"
#include "support/EditResult.h"
#include "support/TempHome.h"
#include "switches/TOMLList.h"
#include "switches/YAMLEntry.h"
#include "switches/YAMLSwitch.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace torvik::tool_list_test {
namespace {

using Items = std::vector<std::string>;
// The table's name as separate key parts, which stand for the header [mcp_servers.docs]. Keeping
// them apart lets a part hold spaces or dots without being split.
const std::vector<std::string> kDocs{"mcp_servers", "docs"};

TEST(TOMLList, FindsAndRewritesTheKeysLine) {
  const std::string text =
      "[mcp_servers.docs]\n  disabled_tools = [\"a\", \"b\"]  # hidden\ncommand = \"x\"\n";
  const auto found = test::accepted(TOMLList::find(text, kDocs, "disabled_tools", false));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (TOMLList::Found{{"a", "b"}, 1, 0, 2}));
  // Only the brackets and what they hold change: the indentation before the key and the comment
  // after the list survive.
  EXPECT_EQ(test::accepted(TOMLList::set({"a", "c"}, text, kDocs, "disabled_tools", false)),
            "[mcp_servers.docs]\n  disabled_tools = [\"a\", \"c\"]  # hidden\ncommand = \"x\"\n");
  // An empty list takes out the whole line, its comment included, rather than leaving an empty
  // array behind.
  EXPECT_EQ(test::accepted(TOMLList::set({}, text, kDocs, "disabled_tools", false)),
            "[mcp_servers.docs]\ncommand = \"x\"\n");
  EXPECT_EQ(test::accepted(TOMLList::set({"a"}, "[mcp_servers.docs]\r\nx = [\"y\"]\r\n", kDocs, "x", false)),
            "[mcp_servers.docs]\r\nx = [\"a\"]\r\n");
}

TEST(TOMLList, KeepsAnEmptiedListWhereAsked) {
  // An allow list that allows nothing is not a missing one: its key stays, with no items.
  const std::string text = "[mcp_servers.docs]\nenabled_tools = [\"a\"]  # only\ncommand = \"x\"\n";
  // Where set would remove the line, this keeps the key with an empty array, and its comment too.
  EXPECT_EQ(test::accepted(TOMLList::setKeepingEmpty({}, text, kDocs, "enabled_tools")),
            "[mcp_servers.docs]\nenabled_tools = []  # only\ncommand = \"x\"\n");
  EXPECT_EQ(test::accepted(TOMLList::setKeepingEmpty({"a", "b"}, text, kDocs, "enabled_tools")),
            test::accepted(TOMLList::set({"a", "b"}, text, kDocs, "enabled_tools", false)));
  // With no key there yet, an empty list is still written out. The same request through set leaves
  // the text alone.
  EXPECT_EQ(test::accepted(TOMLList::setKeepingEmpty({}, "[mcp_servers.docs]\n", kDocs, "enabled_tools")),
            "[mcp_servers.docs]\nenabled_tools = []\n");
  // There is no flag here to allow a new table, so a missing one is refused.
  EXPECT_EQ(test::accepted(TOMLList::setKeepingEmpty({}, "[mcp_servers.other]\n", kDocs, "enabled_tools")),
            std::nullopt);
}

TEST(TOMLList, AddsTheKeyAfterTheTablesLastLine) {
  const std::string text = "[mcp_servers.docs]\nargs = [\n  \"-y\",\n]\n\n# next\n[mcp_servers.other]\n";
  // The last line of the table is the bracket that closes args, so the key goes after it and not
  // inside the array. The blank line and the comment stay with the next header.
  EXPECT_EQ(test::accepted(TOMLList::set({"a"}, text, kDocs, "disabled_tools", false)),
            "[mcp_servers.docs]\nargs = [\n  \"-y\",\n]\ndisabled_tools = [\"a\"]\n\n# "
            "next\n[mcp_servers.other]\n");
  // Nothing to remove and nothing to add: the text comes back unchanged and is not refused.
  EXPECT_EQ(test::accepted(TOMLList::set({}, text, kDocs, "disabled_tools", false)), text);
  EXPECT_EQ(test::accepted(TOMLList::set({"a"}, "[mcp_servers.docs]\r\n", kDocs, "k", false)),
            "[mcp_servers.docs]\r\nk = [\"a\"]\r\n");
  // The line break is put before the new key and none after it, so a text that ended without one
  // still does.
  EXPECT_EQ(test::accepted(TOMLList::set({"a"}, "[mcp_servers.docs]", kDocs, "k", false)),
            "[mcp_servers.docs]\nk = [\"a\"]");
  // A CRLF text that ends without a line break still does, with no carriage return on its own.
  const std::string unended = "[mcp_servers.docs]\r\ncommand = \"npx\"";
  // The joining break is a bare line feed although the text uses CRLF. Taking the list out again
  // must give back exactly the first text, which the second check below confirms.
  const std::string listed = unended + "\ndisabled_tools = [\"a\"]";
  EXPECT_EQ(test::accepted(TOMLList::set({"a"}, unended, kDocs, "disabled_tools", false)), listed);
  EXPECT_EQ(test::accepted(TOMLList::set({}, listed, kDocs, "disabled_tools", false)), unended);
  // Removing a last line that has no break also removes the break before it. Both of its
  // characters go, or a lone carriage return would be left at the end.
  EXPECT_EQ(test::accepted(TOMLList::set({}, "[mcp_servers.docs]\r\ndisabled_tools = [\"a\"]", kDocs,
                                         "disabled_tools", false)),
            "[mcp_servers.docs]");
}

TEST(TOMLList, AppendsAMissingTableWhenAllowed) {
  const std::vector<std::string> table{"disabled_mcp_tools"};
  struct Case {
    const char* name;
    std::string text;
    std::string key;
    std::string expected;
  };
  // A blank line separates the new table from text above it, and empty text gets none. A missing
  // final line break is supplied first, so the header cannot end up on the last line of the old
  // text. CRLF text gets CRLF in the added lines as well.
  const std::vector<Case> cases = {
      {"after a final line feed", "model = \"x\"\n", "docs",
       "model = \"x\"\n\n[disabled_mcp_tools]\ndocs = [\"x\"]\n"},
      {"without a final line feed", "model = \"x\"", "docs",
       "model = \"x\"\n\n[disabled_mcp_tools]\ndocs = [\"x\"]\n"},
      {"empty text", "", "docs", "[disabled_mcp_tools]\ndocs = [\"x\"]\n"},
      {"quoted key", "", "my server", "[disabled_mcp_tools]\n\"my server\" = [\"x\"]\n"},
      {"CRLF", "a = 1\r\n", "docs", "a = 1\r\n\r\n[disabled_mcp_tools]\r\ndocs = [\"x\"]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the last argument true, a missing table reads as an empty result and not as a refusal,
    // so a caller can show an empty list before the table exists.
    EXPECT_EQ(test::accepted(TOMLList::find(c.text, table, c.key, true)), TOMLList::Found{});
    EXPECT_EQ(test::accepted(TOMLList::set({"x"}, c.text, table, c.key, true)), c.expected);
  }
  EXPECT_EQ(test::accepted(TOMLList::find("a = 1\n", kDocs, "k", false)), std::nullopt);
  // The parent table being there is not enough: the sub-table gets its own header, and key parts
  // that hold a space are quoted one by one.
  EXPECT_EQ(test::accepted(TOMLList::set({"x"}, "[\"my table\"]\n", {"my table", "x y"}, "k", true)),
            "[\"my table\"]\n\n[\"my table\".\"x y\"]\nk = [\"x\"]\n");
}

TEST(TOMLList, RefusesLayoutsItCannotEditSafely) {
  // Some of these are valid TOML, such as the multi-line array, and others are not, such as a
  // table or key written twice. A multi-line array is refused just when it is the list being
  // edited: as another key's value it is stepped over, as args is above.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"multi-line array", "[mcp_servers.docs]\ndisabled_tools = [\n  \"a\",\n]\n"},
      {"table written twice", "[mcp_servers.docs]\nx = 1\n[mcp_servers.docs]\ny = 1\n"},
      {"key written twice", "[mcp_servers.docs]\ndisabled_tools = []\ndisabled_tools = []\n"},
      {"sub-table named after the key", "[mcp_servers.docs]\n[mcp_servers.docs.disabled_tools]\n"},
      {"dotted keys at the top", "mcp_servers.docs.command = \"x\"\n[mcp_servers.docs]\n"},
      {"inline table at the top", "mcp_servers = { docs = {} }\n"},
      {"array of tables", "[[mcp_servers.docs]]\nx = 1\n"},
      {"value not an array", "[mcp_servers.docs]\ndisabled_tools = \"a\"\n"},
      {"header without a bracket", "[mcp_servers.docs\n"},
      {"a carriage return that ends no line", "[mcp_servers.docs]\r\r\ndisabled_tools = [\"a\"]"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Reading and writing must refuse the same layouts. If find accepted one that set refuses, a
    // list could be shown that cannot be changed.
    EXPECT_EQ(test::accepted(TOMLList::find(text, kDocs, "disabled_tools", false)), std::nullopt);
    EXPECT_EQ(test::accepted(TOMLList::set({"z"}, text, kDocs, "disabled_tools", false)), std::nullopt);
  }
  // Brackets the line scan cannot follow: the key would land where it does not read back.
  EXPECT_EQ(test::accepted(TOMLList::set({"z"}, "[mcp_servers.docs]\nargs = [\n  \"a\",\n][x = 1\n[other]\n",
                                         kDocs, "disabled_tools", false)),
            std::nullopt);
}

// A table that has no header of its own is said where it is written, as the server's switch says
// it.
TEST(TOMLList, SaysWhereATableWithoutAHeaderIsWritten) {
  using Kind = EditRefusal::Kind;
  struct Case {
    const char* name;
    std::string text;
    EditRefusal refusal;
  };
  // The key named is the one that starts the line in question: docs under the servers' table, but
  // mcp_servers when the dotted key stands at the top. Lines count from one, so 0 is free to mean
  // that there is no line to point to.
  const std::vector<Case> cases = {
      {"dotted keys under the servers' table", "[mcp_servers]\nother.url = \"u\"\ndocs.command = \"x\"\n",
       EditRefusal{Kind::dottedKey, "docs", 3}},
      {"dotted keys at the top", "model = \"o3\"\nmcp_servers.docs.env.K = \"v\"\n",
       EditRefusal{Kind::dottedKey, "mcp_servers", 2}},
      {"an inline table", "[mcp_servers]\ndocs = { command = \"x\" }\n",
       EditRefusal{Kind::inlineTable, "docs", 2}},
      {"no table at all", "[mcp_servers.other]\n", EditRefusal{Kind::notFound, "docs", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = TOMLList::find(c.text, kDocs, "disabled_tools", false);
    ASSERT_FALSE(found);
    // The whole refusal is compared, not just its kind, and a mismatch prints the sentence made
    // from it.
    EXPECT_EQ(found.error(), c.refusal) << found.error().sentence();
  }
}

TEST(TOMLList, EscapesEveryCharacterABasicStringMayNotHold) {
  // A bare key holds ASCII letters, digits, dashes and underscores. A dot would split it into two
  // keys, and an empty name has to be quoted to be a key at all.
  EXPECT_TRUE(TOMLList::isBare("my-Server_2"));
  EXPECT_FALSE(TOMLList::isBare(""));
  EXPECT_FALSE(TOMLList::isBare("a.b"));
  EXPECT_FALSE(TOMLList::isBare("caf\xC3\xA9"));
  EXPECT_EQ(TOMLList::quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(TOMLList::quoted("l\nt\tr\rb\bf\f"), "\"l\\nt\\tr\\rb\\bf\\f\"");
  EXPECT_EQ(TOMLList::quoted(std::string("n\0u\x1F\x7F", 5)), "\"n\\u0000u\\u001F\\u007F\"");
  // U+0085 stays as it is, since TOML allows it raw in a basic string. The YAML writer further
  // down escapes the same character.
  EXPECT_EQ(TOMLList::quoted("caf\xC3\xA9 \xC2\x85"), "\"caf\xC3\xA9 \xC2\x85\"");
  // What is written reads back as the same names.
  const Items names{"line\nfeed", "tab\there", "del\x7F", "quote\"back\\slash", "caf\xC3\xA9"};
  const auto text =
      test::accepted(TOMLList::set(names, "[mcp_servers.docs]\n", kDocs, "disabled_tools", false));
  ASSERT_TRUE(text);
  // Reading back goes through find, so the escapes that are written and the ones that are
  // understood have to agree.
  EXPECT_EQ(test::accepted(TOMLList::find(*text, kDocs, "disabled_tools", false))->items, names);
}

TEST(TOMLList, EditsCodexConfigOnlyOnTheKeysLine) {
  const std::string text = test::fixture("formats/codex-config.toml");
  const auto result = test::accepted(
      TOMLList::set({"create_issue"}, text, {"mcp_servers", "github"}, "disabled_tools", false));
  ASSERT_TRUE(result);
  const std::string anchor = "startup_timeout_sec = 20\n";
  // The anchor has to be the last line of the github table, because a new key goes there. The
  // expected text is the fixture with one line put in at that point, so any other changed byte
  // fails.
  const std::size_t at = text.find(anchor) + anchor.size();
  EXPECT_EQ(*result, text.substr(0, at) + "disabled_tools = [\"create_issue\"]\n" + text.substr(at));
  EXPECT_EQ(
      test::accepted(TOMLList::find(*result, {"mcp_servers", "github"}, "disabled_tools", false))->items,
      Items{"create_issue"});
}

// Uses EXPECT_TRUE because ASSERT_TRUE needs a function that returns nothing. On a refused text
// the failure is recorded with that text, and the caller goes on with a default entry instead of
// reading an empty optional.
YAMLEntry entry(const std::string& text, const char* section = "mcp_servers", const char* name = "docs") {
  const auto found = test::accepted(YAMLEntry::make(text, section, name));
  EXPECT_TRUE(found) << text;
  return found.value_or(YAMLEntry{});
}

TEST(YAMLEntry, LocatesTheEntryAndItsChildIndentation) {
  const auto found =
      test::accepted(YAMLEntry::make("mcp_servers:\n  docs:\n      cmd: x\n", "mcp_servers", "docs"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->line, 1u);
  EXPECT_EQ(found->indent, 2u);
  EXPECT_EQ(found->childIndent, 6u);
  // Besides an entry that is not there, these are a flow map, which has no child lines to edit,
  // and tabs, whether they indent a line or only stand before a value.
  for (const char* text :
       {"mcp_servers:\n  docs: {command: x}\n", "mcp_servers:\n\tdocs:\n    cmd: x\n",
        "mcp_servers:\n  docs:\n    cmd:\tx\n", "mcp_servers:\n  other:\n    x: 1\n",
        // A tab further down the entry refuses it too, as the enabled switch does.
        "mcp_servers:\n  docs:\n    tools:\n      exclude: [a]\n    \"-\tenabled\": yes\n"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(test::accepted(YAMLEntry::make(text, "mcp_servers", "docs")));
  }
}

TEST(YAMLEntry, ReadsFlowListsAndWritesThemBack) {
  // A comma inside quotes does not split an item, so 'a,b' is one name.
  EXPECT_EQ(YAMLEntry::flowItems("[read_file, \"write file\", 'a,b']"),
            (Items{"read_file", "write file", "a,b"}));
  EXPECT_EQ(YAMLEntry::flowItems("[]"), Items{});
  // Empty places between commas give no items, so this reads the same as an empty list.
  EXPECT_EQ(YAMLEntry::flowItems("[ , ]"), Items{});
  EXPECT_EQ(YAMLEntry::flowItems("[a, [b]]"), std::nullopt);
  EXPECT_EQ(YAMLEntry::flowItems("[a, {b: c}]"), std::nullopt);
  EXPECT_EQ(YAMLEntry::flowItems("[\"[x]\", '{y}']"), (Items{"[x]", "{y}"})) << "brackets in quotes are text";
  // The quote is left open, so the last bracket is part of the string and the list has no end.
  EXPECT_EQ(YAMLEntry::flowItems("[\"a, b]"), std::nullopt);
  EXPECT_EQ(YAMLEntry::flowItems("a, b"), std::nullopt);
  // Double quotes take backslash escapes, while single quotes know just the doubled quote. Spaces
  // inside quotes belong to the name and are not trimmed.
  EXPECT_EQ(YAMLEntry::flowItems("[\"a\\\"b\\\\c\\n\", 'it''s', \" padded \"]"),
            (Items{"a\"b\\c\n", "it's", " padded "}));
  EXPECT_EQ(YAMLEntry::flow({"read_file", "yes", "a b", ""}), "[read_file, \"yes\", \"a b\", \"\"]");
  // A name is quoted if a YAML reader could take it for a boolean, null, number or date, or if it
  // starts with a sign such as a dash. Unquoted, 123 could come back as a number and match no
  // tool.
  EXPECT_EQ(YAMLEntry::flow({"On", "N", "null", "123", "1.5", "2026-01-01", "-x", ".inf", "_ok", "a.b-c"}),
            "[\"On\", \"N\", \"null\", \"123\", \"1.5\", \"2026-01-01\", \"-x\", \".inf\", _ok, a.b-c]");
  // \N and \L are YAML's own escapes for U+0085 and U+2028, which some readers take as line
  // breaks. The length 4 keeps the zero byte at the end of the third name.
  EXPECT_EQ(
      YAMLEntry::flow({"l\nf", "t\tb", std::string("d\x7F\x01\0", 4), "q\"b\\", "\xC2\x85\xE2\x80\xA8"}),
      "[\"l\\nf\", \"t\\tb\", \"d\\x7F\\x01\\0\", \"q\\\"b\\\\\", \"\\N\\L\"]");
  const Items names{"line\nfeed", "tab\there", "del\x7F",    "quote\"back\\slash",
                    " edge ",     "it's",      "caf\xC3\xA9"};
  EXPECT_EQ(YAMLEntry::flowItems(YAMLEntry::flow(names)), names);
  // The comment is carried over with the spaces before it and the carriage return after it, so a
  // CRLF line keeps its ending when the list is replaced.
  EXPECT_EQ(YAMLEntry::keepingComment("  a: [x]  # c\r", "  a: [y]"), "  a: [y]  # c\r");
  EXPECT_EQ(YAMLEntry::keepingComment("  a: [x]", "  a: [y]"), "  a: [y]");
}

TEST(YAMLEntry, ReadsToolsBlocksAndListFields) {
  const std::string text = "mcp_servers:\n  docs:\n    cmd: x\n    tools:\n      include: [a, b]\n"
                           "      exclude:\n      - c\n      - \"d e\"  # why\n    available_tools: [x]\n";
  const YAMLEntry docs = entry(text);
  const auto tools = test::accepted(docs.toolsField());
  ASSERT_TRUE(tools);
  EXPECT_EQ(tools->include, (Items{"a", "b"}));
  EXPECT_EQ(tools->exclude, (YAMLEntry::FlowList{Items{"c", "d e"}, 5, {6, 7}}));
  // A flow list sits on its key's line, so there are no item lines to record.
  EXPECT_EQ(test::accepted(docs.flowListField("available_tools")), (YAMLEntry::FlowList{Items{"x"}, 8, {}}));
  // A field that is not there gives an empty value, while one that cannot be read is refused.
  // Callers depend on the difference: the first may be added, the second must be left alone.
  EXPECT_EQ(test::accepted(docs.flowListField("missing")), YAMLEntry::FlowList{});
  EXPECT_EQ(test::accepted(entry("mcp_servers:\n  docs:\n    cmd: x\n").toolsField()),
            YAMLEntry::ToolsField{});

  const std::vector<std::pair<const char*, std::string>> unreadable = {
      {"value on the tools line", "mcp_servers:\n  docs:\n    tools: x\n"},
      {"nested block item", "mcp_servers:\n  docs:\n    tools:\n      exclude:\n      -\n        - a\n"},
      {"mapping item", "mcp_servers:\n  docs:\n    tools:\n      exclude:\n      - a: b\n"},
      {"deeper item", "mcp_servers:\n  docs:\n    tools:\n      exclude:\n      - a\n        - b\n"},
      {"unterminated quote", "mcp_servers:\n  docs:\n    tools:\n      exclude: [\"a]\n"},
      {"inconsistent indentation", "mcp_servers:\n  docs:\n      cmd: x\n    tools:\n"},
  };
  for (const auto& [name, bad] : unreadable) {
    SCOPED_TRACE(name);
    // The entry itself is accepted in these texts, so it is the reading of tools that refuses. In
    // the last one, tools stands at 4 where the first child set the indentation to 6.
    EXPECT_EQ(test::accepted(entry(bad).toolsField()), std::nullopt);
  }
}

TEST(YAMLEntry, SetsTheExcludeList) {
  struct Case {
    const char* name;
    std::string text;
    // The complete list to write, not names to add. An empty list means that nothing is excluded
    // any more.
    Items names;
    // No value means the edit must be refused, which is different from expecting the text back
    // unchanged.
    std::optional<std::string> expected;
  };
  const std::string base = "mcp_servers:\n  docs:\n    cmd: x\n";
  // A new tools block goes right under the entry's line, before its other children. Its own child
  // is indented by the entry's step: with the entry at 2 and children at 6, tools is at 6 and
  // exclude at 10. If tools already has children, theirs is used instead, 8 in the third case.
  const std::vector<Case> cases = {
      {"no tools block", base, {"x"}, "mcp_servers:\n  docs:\n    tools:\n      exclude: [x]\n    cmd: x\n"},
      {"deeper step of the entry",
       "mcp_servers:\n  docs:\n      cmd: x\n",
       {"x"},
       "mcp_servers:\n  docs:\n      tools:\n          exclude: [x]\n      cmd: x\n"},
      {"tools block with other children",
       "mcp_servers:\n  docs:\n    tools:\n        other: 1\n",
       {"x", "y z"},
       "mcp_servers:\n  docs:\n    tools:\n        exclude: [x, \"y z\"]\n        other: 1\n"},
      {"empty tools block",
       "mcp_servers:\n  docs:\n    tools:\n    cmd: x\n",
       {"x"},
       "mcp_servers:\n  docs:\n    tools:\n      exclude: [x]\n    cmd: x\n"},
      {"replace a block list, keep the key's comment",
       "mcp_servers:\n  docs:\n    tools:\n      exclude:  # hidden\n      - a\n      - b\n    cmd: x\n",
       {"c"},
       "mcp_servers:\n  docs:\n    tools:\n      exclude: [c]  # hidden\n    cmd: x\n"},
      {"none removes the only child and tools",
       "mcp_servers:\n  docs:\n    tools:\n      exclude: [x]\n    cmd: x\n",
       {},
       base},
      {"none removes block items at the key's indentation",
       "mcp_servers:\n  docs:\n    tools:\n      exclude:\n      - x\n    cmd: x\n",
       {},
       base},
      {"none keeps tools with other children",
       "mcp_servers:\n  docs:\n    tools:\n      exclude: [x]\n      other: 1\n",
       {},
       "mcp_servers:\n  docs:\n    tools:\n      other: 1\n"},
      {"none without a list changes nothing", base, {}, base},
      // Without it the entry would be no mapping at all, and nothing hidden could be shown again.
      {"none keeps a tools that is all the entry holds",
       "mcp_servers:\n  docs:\n    tools:\n      exclude: [x]\n",
       {},
       "mcp_servers:\n  docs:\n    tools:\n"},
      // Lines after a list taken out must not join a block scalar above it as its text.
      {"none keeps tools when the lines below would join a value above",
       "mcp_servers:\n  docs:\n    note: |\n    tools:\n      exclude: [x]\n          # later\n    cmd: x\n",
       {},
       "mcp_servers:\n  docs:\n    note: |\n    tools:\n          # later\n    cmd: x\n"},
      {"none refuses when the lines below would join a value above",
       "mcp_servers:\n  docs:\n    tools:\n      note: |\n      exclude: [x]\n          # later\n    cmd: "
       "x\n",
       {},
       std::nullopt},
      {"include list refuses",
       "mcp_servers:\n  docs:\n    tools:\n      include: [a]\n",
       {"x"},
       std::nullopt},
      {"CRLF",
       "mcp_servers:\r\n  docs:\r\n    cmd: x\r\n",
       {"x"},
       "mcp_servers:\r\n  docs:\r\n    tools:\r\n      exclude: [x]\r\n    cmd: x\r\n"},
      {"CRLF, the tools block last without a line break",
       "mcp_servers:\r\n  docs:\r\n    cmd: x\r\n    tools:",
       {"x"},
       "mcp_servers:\r\n  docs:\r\n    cmd: x\r\n    tools:\n      exclude: [x]"},
      {"CRLF, none takes out a block last without a line break",
       "mcp_servers:\r\n  docs:\r\n    cmd: x\r\n    tools:\r\n      exclude: [x]",
       {},
       "mcp_servers:\r\n  docs:\r\n    cmd: x"},
      {"a byte order mark",
       "\xEF\xBB\xBF" + base,
       {"x"},
       "\xEF\xBB\xBFmcp_servers:\n  docs:\n    tools:\n      exclude: [x]\n    cmd: x\n"},
      // A comment line belongs to no item, whatever its indentation: it stays where it is.
      {"a comment deeper than an item",
       "mcp_servers:\n  docs:\n    tools:\n      exclude:\n      - a\n          # why\n      - b\n    cmd: "
       "x\n",
       {"c"},
       "mcp_servers:\n  docs:\n    tools:\n      exclude: [c]\n          # why\n    cmd: x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Where an include list stands, adding an exclude is refused. Removal works upwards: the list
    // goes first, then tools if it is left empty, unless that would leave the entry without
    // children or change how the lines below are read.
    EXPECT_EQ(test::accepted(entry(c.text).settingExclude(c.names)), c.expected);
  }
}

TEST(YAMLEntry, RefusesKeysWrittenTwice) {
  // YAML readers disagree on a repeated key (most take the last, some refuse the file), so an
  // edit of either could change the one the agent ignores.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"entry twice", "mcp_servers:\n  docs:\n    cmd: x\n  docs:\n    cmd: y\n"},
      {"entry twice, once as a flow map", "mcp_servers:\n  docs:\n    cmd: x\n  docs: {cmd: y}\n"},
      {"section twice", "mcp_servers:\n  docs:\n    cmd: x\nmcp_servers:\n  other:\n    cmd: y\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(test::accepted(YAMLEntry::make(text, "mcp_servers", "docs")));
    // The switch that turns an entry off must refuse the same texts, or it could change the copy
    // the agent does not use.
    EXPECT_EQ(test::accepted(YAMLSwitch::setEnabled(false, "docs", "mcp_servers", text)), std::nullopt);
  }
  // A repeated field does not stop the entry from being found. The refusal comes when that field
  // is read or set, so other fields stay usable.
  const YAMLEntry tools =
      entry("mcp_servers:\n  docs:\n    tools:\n      exclude: [a]\n    tools:\n      exclude: [b]\n");
  EXPECT_EQ(test::accepted(tools.toolsField()), std::nullopt);
  EXPECT_EQ(test::accepted(tools.settingExclude({})), std::nullopt);
  const YAMLEntry excludes =
      entry("mcp_servers:\n  docs:\n    tools:\n      exclude: [a]\n      exclude: [b]\n");
  EXPECT_EQ(test::accepted(excludes.toolsField())->exclude->items, Items{"b"}); // read as the later one
  // Reading picks the later list, but writing refuses, even when the request is to remove it:
  // taking out one copy would bring the other into force.
  EXPECT_EQ(test::accepted(excludes.settingExclude({})), std::nullopt);
  const YAMLEntry lists =
      entry("extensions:\n  docs:\n    available_tools: [a]\n    available_tools: [b]\n", "extensions");
  // Unlike exclude, a repeated field is refused here on reading as well as on writing.
  EXPECT_EQ(test::accepted(lists.flowListField("available_tools")), std::nullopt);
  EXPECT_EQ(test::accepted(lists.settingFlowList("available_tools", {"c"})), std::nullopt);
}

TEST(YAMLEntry, SetsAFlowListField) {
  const std::string base = "extensions:\n  docs:\n    cmd: x\n";
  EXPECT_EQ(test::accepted(entry(base, "extensions").settingFlowList("available_tools", {"a", "b"})),
            "extensions:\n  docs:\n    available_tools: [a, b]\n    cmd: x\n");
  // Without the key, an empty list adds nothing. With the key there, as further down, it is
  // written as [].
  EXPECT_EQ(test::accepted(entry(base, "extensions").settingFlowList("available_tools", {})), base);
  // The block items are replaced by a flow list on the key's line. The comment on the key is kept,
  // while the one on the first item goes with its line.
  EXPECT_EQ(
      test::accepted(
          entry("extensions:\n  docs:\n    available_tools:  # k\n    - a  # one\n    - c\n    cmd: x\n",
                "extensions")
              .settingFlowList("available_tools", {"a", "b"})),
      "extensions:\n  docs:\n    available_tools: [a, b]  # k\n    cmd: x\n");
  // The key stays with no items, where settingExclude would take it out. An allow list that is
  // missing is not the same as one that allows nothing.
  EXPECT_EQ(test::accepted(entry("extensions:\n  docs:\n    available_tools: [a]\n", "extensions")
                               .settingFlowList("available_tools", {})),
            "extensions:\n  docs:\n    available_tools: []\n");
  // A single word is not a list, and it is refused rather than replaced, so a value that was not
  // understood is not lost.
  EXPECT_EQ(test::accepted(entry("extensions:\n  docs:\n    available_tools: a\n", "extensions")
                               .settingFlowList("available_tools", {"b"})),
            std::nullopt);
}

TEST(YAMLEntry, WritesOnlyListsThatReadBackAsWritten) {
  // Escaped quotes and backslashes in the written list must not hide the comment kept after it.
  const Items quoted{"q\"uote", "back\\slash", "#x"};
  // The names are chosen to confuse a search for the comment: an escaped quote, a backslash at
  // risk of being read as an escape, and a # inside quotes.
  const YAMLEntry goose =
      entry("extensions:\n  docs:\n    cmd: x\n    available_tools: # never\n      - a\n", "extensions");
  const auto listed = test::accepted(goose.settingFlowList("available_tools", quoted));
  ASSERT_TRUE(listed);
  // The comment had one space before it and comes back with two, after a list that now holds a #
  // of its own.
  EXPECT_EQ(*listed, "extensions:\n  docs:\n    cmd: x\n"
                     "    available_tools: [\"q\\\"uote\", \"back\\\\slash\", \"#x\"]  # never\n");
  EXPECT_EQ(test::accepted(entry(*listed, "extensions").flowListField("available_tools"))->items, quoted);

  const YAMLEntry hermes =
      entry("mcp_servers:\n  docs:\n    cmd: x\n    tools:\n      exclude: [a]  # why\n");
  // Here the old value is a flow list with a comment after it, so the new list has to end up
  // between the key and that comment.
  const auto excluded = test::accepted(hermes.settingExclude(quoted));
  ASSERT_TRUE(excluded);
  EXPECT_EQ(test::accepted(entry(*excluded).toolsField())->exclude->items, quoted);
}

TEST(YAMLEntry, EditsHermesAndGooseConfigsOnlyOnTheListLines) {
  const std::string hermes = test::fixture("formats/hermes-config.yaml");
  const auto hidden =
      test::accepted(entry(hermes, "mcp_servers", "filesystem").settingExclude({"write_file"}));
  ASSERT_TRUE(hidden);
  std::string expected = hermes;
  const std::string anchor = "  filesystem:\n";
  // The expected text is the fixture with two lines put in right under the entry's line, so a
  // change to any other line fails.
  expected.insert(expected.find(anchor) + anchor.size(), "    tools:\n      exclude: [write_file]\n");
  EXPECT_EQ(*hidden, expected);
  const auto tree = YAMLBlock::parse(*hidden);
  ASSERT_TRUE(tree);
  // The result is also read by the YAML block parser, apart from YAMLEntry, to show that the new
  // lines land under the right entry and form a sequence.
  EXPECT_EQ(*(*(*(*(*tree)["mcp_servers"])["filesystem"])["tools"])["exclude"],
            YAMLBlock::Node::sequence({YAMLBlock::Node::scalar("write_file")}));

  const std::string goose = test::fixture("formats/goose-config.yaml");
  const auto listed =
      test::accepted(entry(goose, "extensions", "github").settingFlowList("available_tools", {"search"}));
  ASSERT_TRUE(listed);
  expected = goose;
  const std::string githubLine = "  github:\n";
  // The list is the entry's own field here, with no tools block around it, so a single line is
  // added.
  expected.insert(expected.find(githubLine) + githubLine.size(), "    available_tools: [search]\n");
  EXPECT_EQ(*listed, expected);
}

} // namespace
} // namespace torvik::tool_list_test
