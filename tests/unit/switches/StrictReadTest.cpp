// The strict readers that vouch for a planned TOML or YAML edit: a text must read as the agents'
// own readers read it (a key written twice, in any spelling, is an error), the switched value
// must read as asked, and nothing else may differ.
#include "switches/StrictTOML.h"
#include "switches/StrictYAML.h"

#include <gtest/gtest.h>

namespace torvik::strict_read_test {
namespace {

using Names = std::set<std::string>;

// Each row is parsed alone, with no edit involved. Rows that must read guard against a reader that
// is too strict, the others against one that lets a broken text through.
TEST(StrictTOML, RefusesWhatATOMLReaderRefuses) {
  struct Case {
    const char* name;
    const char* text;
    bool reads;
  };
  // In the first row "[x]" stands inside a string over several lines, so it opens no table and
  // "enabled" still belongs to docs. Keys count as the same by what they spell, not by their
  // quotes: x and 'x' collide. The bytes EF BB 9F differ from a byte order mark (EF BB BF) in the
  // last one, so they are an ordinary letter where a key should begin. The byte FF occurs nowhere
  // in valid UTF-8.
  const std::vector<Case> cases = {
      {"tables and a string over lines", "[mcp_servers.docs]\nnote = \"\"\"\n[x]\n\"\"\"\nenabled = true\n",
       true},
      {"a key twice, bare and quoted", "[mcp_servers.docs]\nenabled = true\n\"enabled\" = false\n", false},
      {"a key twice, bare and literal", "[a]\n'x' = 1\nx = 2\n", false},
      {"a table twice", "[mcp_servers.docs]\n[mcp_servers.docs]\n", false},
      {"a header that starts with no key", "[)mcp_servers.docs]\n", false},
      {"a letter beyond ASCII outside strings", "\xEF\xBB\x9F]{\n", false},
      {"a quoted name beyond ASCII", "[mcp_servers.\"caf\xC3\xA9\"]\nx = \"\"\"a \\\n  \xC3\xA9\"\"\"\n",
       true},
      {"not UTF-8", "a = \"\xFF\"\n", false},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop run on after a failure, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrictTOML::reads(c.text), c.reads);
  }
}

TEST(StrictTOML, AServerSwitchMayChangeOnlyItsEnabledValue) {
  // docs has no "enabled" line, which counts as on: the row that asks for "on" passes with this
  // text unchanged. The nan is here because it is not equal to itself; a plain comparison of the
  // two parsed texts would see a change in x and refuse even a correct switch.
  const std::string before =
      "[mcp_servers.docs]\ncommand = \"npx\"\nx = nan\n\n[mcp_servers.b]\nenabled = true\n";
  struct Case {
    const char* name;
    std::string after;
    bool turnOn;
    bool passes;
  };
  // The first row passes although the key is quoted, a comment follows it and it stands above
  // "command": spelling, comments and order are no values. "false" in quotes is a text and not a
  // boolean, so it does not switch the server off. The row that leaves the text as it was fails
  // because off was asked for and docs still reads as on.
  const std::vector<Case> cases = {
      {"off",
       "[mcp_servers.docs]\n\"enabled\" = false # off\ncommand = \"npx\"\nx = "
       "nan\n\n[mcp_servers.b]\nenabled = true\n",
       false, true},
      {"on, nothing to change", before, true, true},
      {"off written as a text",
       "[mcp_servers.docs]\nenabled = \"false\"\ncommand = \"npx\"\nx = nan\n\n[mcp_servers.b]\nenabled = "
       "true\n",
       false, false},
      {"not off at all", before, false, false},
      {"another server switched too",
       "[mcp_servers.docs]\nenabled = false\ncommand = \"npx\"\nx = nan\n\n[mcp_servers.b]\nenabled = "
       "false\n",
       false, false},
      {"another value changed",
       "[mcp_servers.docs]\nenabled = false\ncommand = \"npm\"\nx = nan\n\n[mcp_servers.b]\nenabled = true\n",
       false, false},
      {"a key twice",
       "[mcp_servers.docs]\nenabled = false\nenabled = false\ncommand = \"npx\"\nx = "
       "nan\n\n[mcp_servers.b]\nenabled = true\n",
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrictTOML::switchedServer(before, c.after, "docs", c.turnOn), c.passes);
  }
}

TEST(StrictTOML, EveryOtherValueIsComparedByValueDatesAndTimesToo) {
  // One value of each TOML date kind (date, time, date-time with an offset, local date-time), then
  // a nested list and a number. The same lines end both the text before and the text after, so a
  // row differs only by the switch and its one replacement.
  const std::string rest = "since = 2024-05-27\nat = 07:32:00\nstamp = 2024-05-27T07:32:00Z\nlocal = "
                           "2024-05-27T07:32:00.5\nargs = [\"a\", [1, 2]]\nport = 1\n";
  const std::string before = "[mcp_servers.docs]\ncommand = \"npx\"\n" + rest;
  const std::string off = "[mcp_servers.docs]\nenabled = false\ncommand = \"npx\"\n";
  // Replaces only the first match, so "from" must be long enough to hit the intended line:
  // "07:32:00" with a newline after it finds "at", since in "stamp" a Z follows and in "local" a
  // fraction. A "from" that does not occur makes find return npos, and replace then throws
  // std::out_of_range.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = off + rest;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string after;
    bool passes;
  };
  // TOML allows a space in place of the T, so the second row holds the same moment. Changing Z to
  // +01:00 keeps the clock digits but moves the moment by an hour, so it must fail. Rows that put
  // quotes around a value show that its type counts as well as its characters.
  const std::vector<Case> cases = {
      {"only switched", off + rest, true},
      {"a date written another way, same value", replaced("2024-05-27T07:32:00Z", "2024-05-27 07:32:00Z"),
       true},
      {"a date changed", replaced("since = 2024-05-27", "since = 2024-05-28"), false},
      {"a time changed", replaced("07:32:00\n", "07:33:00\n"), false},
      {"an offset changed", replaced("07:32:00Z", "07:32:00+01:00"), false},
      {"a local time's fraction changed", replaced("07:32:00.5", "07:32:00.6"), false},
      {"a date turned into a text", replaced("since = 2024-05-27", "since = \"2024-05-27\""), false},
      {"a number turned into a text", replaced("port = 1", "port = \"1\""), false},
      {"a key renamed", replaced("port = 1", "prot = 1"), false},
      {"a list grown", replaced("[\"a\", [1, 2]]", "[\"a\", [1, 2], 3]"), false},
      {"a nested list changed", replaced("[1, 2]", "[1, 3]"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrictTOML::switchedServer(before, c.after, "docs", false), c.passes) << c.after;
  }
}

TEST(StrictTOML, AListEditMayChangeOnlyTheList) {
  // Each path is the list of keys from the root to the tool list. One list lives inside the
  // server's own table, the other in a shared table with a key per server.
  const std::vector<std::string> codex{"mcp_servers", "docs", "disabled_tools"};
  const std::vector<std::string> grok{"disabled_mcp_tools", "docs"};
  const std::string server = "[mcp_servers.docs]\ncommand = \"npx\"\n";
  EXPECT_EQ(StrictTOML::list(server + "disabled_tools = ['a', \"b\"]\n", codex), (Names{"a", "b"}));
  // A missing list is an empty set, which is different from the nullopt of the next check, where a
  // single number among the names makes the whole list unreadable.
  EXPECT_EQ(StrictTOML::list(server, codex), Names{});
  EXPECT_EQ(StrictTOML::list(server + "disabled_tools = [\"a\", 1]\n", codex), std::nullopt);

  // The last two arguments are the names expected before and after the edit. The next check passes
  // the same two texts but expects b, and fails; the one after has the right list but a changed
  // command.
  EXPECT_TRUE(StrictTOML::setList(server, server + "disabled_tools = [\"a\"]\n", codex, {}, {"a"}));
  EXPECT_FALSE(StrictTOML::setList(server, server + "disabled_tools = [\"a\"]\n", codex, {}, {"b"}));
  EXPECT_FALSE(StrictTOML::setList(server, "[mcp_servers.docs]\ncommand = \"x\"\ndisabled_tools = [\"a\"]\n",
                                   codex, {}, {"a"}));
  // A table made for the list, and one the list leaves empty, count as no table.
  EXPECT_TRUE(
      StrictTOML::setList(server, server + "\n[disabled_mcp_tools]\ndocs = [\"a\"]\n", grok, {}, {"a"}));
  EXPECT_TRUE(StrictTOML::setList(server + "\n[disabled_mcp_tools]\ndocs = [\"a\"]\n",
                                  server + "\n[disabled_mcp_tools]\n", grok, {"a"}, {}));
  // The docs list goes from a to nothing as planned, but "other" vanishes with it, so the table
  // was not left empty by this list alone.
  EXPECT_FALSE(StrictTOML::setList(server + "\n[disabled_mcp_tools]\ndocs = [\"a\"]\nother = [\"x\"]\n",
                                   server + "\n[disabled_mcp_tools]\n", grok, {"a"}, {}));
}

TEST(StrictYAML, RefusesWhatAStrictYAMLReaderRefuses) {
  struct Case {
    const char* name;
    const char* text;
    bool reads;
  };
  // In the first row "enabled: b" is the second line of a quoted string, not a key. "\x61" in
  // double quotes is the letter a, so that row writes the key a twice. An alias is allowed, while
  // a second document after "---" is not. YAML forbids tabs as indentation.
  const std::vector<Case> cases = {
      {"a config", "extensions:\n  docs:\n    cmd: x\n    note: \"a\n    enabled: b\"\n", true},
      {"empty", "", true},
      {"a key twice, plain and double-quoted", "docs:\n  enabled: true\n  \"enabled\": false\n", false},
      {"a key twice, plain and single-quoted", "a: 1\n'a': 2\n", false},
      {"a key twice through an escape", "a: 1\n\"\\x61\": 2\n", false},
      {"two documents", "a: 1\n---\nb: 2\n", false},
      {"a mapping as a key", "? [a]\n: 1\n", false},
      {"aliases", "base: &b {cmd: x}\ndocs: *b\n", true},
      {"not UTF-8", "a: \"\xFF\"\n", false},
      {"a tab as indentation", "a:\n\tb: 1\n", false},
      {"a byte order mark", "\xEF\xBB\xBF# note\na: 1\n", true},
      {"comments deeper than the keys", "a:\n    # note\n  b: true\n      # why\n  c: 1\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrictYAML::reads(c.text), c.reads);
  }
}

TEST(StrictYAML, AnEntrySwitchMayChangeOnlyItsEnabledValue) {
  // "other" has an "enabled" of its own, so an edit that hits the wrong entry shows up as a
  // difference outside docs.
  const std::string before =
      "extensions:\n  docs:\n    cmd: x\n    enabled: true\n  other:\n    enabled: true\n";
  struct Case {
    const char* name;
    std::string after;
    bool turnOn;
    bool passes;
  };
  // In the last row the value is the plain scalar false" with the quote as part of it, so it reads
  // as a text and not as the boolean.
  const std::vector<Case> cases = {
      {"off", "extensions:\n  docs:\n    cmd: x\n    'enabled': false\n  other:\n    enabled: true\n", false,
       true},
      {"on, unchanged", before, true, true},
      {"off written as a text",
       "extensions:\n  docs:\n    cmd: x\n    enabled: \"false\"\n  other:\n    enabled: true\n", false,
       false},
      {"another entry switched too",
       "extensions:\n  docs:\n    cmd: x\n    enabled: false\n  other:\n    enabled: false\n", false, false},
      {"a key twice",
       "extensions:\n  docs:\n    enabled: false\n    cmd: x\n    \"enabled\": true\n  other:\n    enabled: "
       "true\n",
       false, false},
      {"a value spilled out of a string",
       "extensions:\n  docs:\n    cmd: x\n    enabled: false\"\n  other:\n    enabled: true\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrictYAML::switchedEntry(before, c.after, "extensions", "docs", c.turnOn), c.passes);
  }
}

TEST(StrictYAML, AToolEditMayChangeOnlyTheToolList) {
  // All the tools of the server. A list that names the allowed tools can only be turned into
  // hidden ones against this set: with a allowed, b and c are hidden.
  const std::vector<std::string> tools{"a", "b", "c"};
  using List = StrictYAML::ToolList;
  const auto hidden = [&](const std::string& text, List list, const char* section) {
    return StrictYAML::hidden(text, list, section, "docs", tools);
  };
  const std::string hermes = "mcp_servers:\n  docs:\n    cmd: x\n";
  EXPECT_EQ(hidden(hermes, List::excluded, "mcp_servers"), Names{});
  EXPECT_EQ(hidden(hermes + "    tools:\n      exclude: [a, \"b\"]\n", List::excluded, "mcp_servers"),
            (Names{"a", "b"}));
  // An "include" list is read the other way round from "exclude", even though the same list kind
  // is passed.
  EXPECT_EQ(hidden(hermes + "    tools:\n      include:\n      - a\n", List::excluded, "mcp_servers"),
            (Names{"b", "c"}));
  // Words YAML reads as no text are no tool names.
  EXPECT_EQ(hidden(hermes + "    tools:\n      exclude: [a, 123, yes]\n", List::excluded, "mcp_servers"),
            std::nullopt);
  const std::string goose = "extensions:\n  docs:\n    cmd: x\n";
  EXPECT_EQ(hidden(goose + "    available_tools: [a]\n", List::available, "extensions"), (Names{"b", "c"}));
  // An empty list of available tools hides nothing; it does not mean that all three are hidden.
  EXPECT_EQ(hidden(goose + "    available_tools: []\n", List::available, "extensions"), Names{});

  EXPECT_TRUE(StrictYAML::setTools(hermes, hermes + "    tools:\n      exclude: [a]\n", List::excluded,
                                   "mcp_servers", "docs", tools, {}, {"a"}));
  // Taking the last name away may remove the whole "tools" mapping, not just the list in it.
  EXPECT_TRUE(StrictYAML::setTools(hermes + "    tools:\n      exclude: [a]\n", hermes, List::excluded,
                                   "mcp_servers", "docs", tools, {"a"}, {}));
  EXPECT_FALSE(StrictYAML::setTools(hermes,
                                    "mcp_servers:\n  docs:\n    cmd: y\n    tools:\n      exclude: [a]\n",
                                    List::excluded, "mcp_servers", "docs", tools, {}, {"a"}));
  // Hiding a is written here as the names that remain, b and c.
  EXPECT_TRUE(StrictYAML::setTools(goose, goose + "    available_tools: [b, c]\n", List::available,
                                   "extensions", "docs", tools, {}, {"a"}));

  // Tool lists of other shapes: an empty "tools:" hides nothing; anything but a list of names is
  // unreadable.
  EXPECT_EQ(hidden(hermes + "    tools:\n", List::excluded, "mcp_servers"), Names{});
  EXPECT_EQ(hidden(hermes + "    tools: {}\n", List::excluded, "mcp_servers"), Names{});
  EXPECT_EQ(hidden(hermes + "    tools: [a]\n", List::excluded, "mcp_servers"), std::nullopt);
  EXPECT_EQ(hidden(goose + "    available_tools: a\n", List::available, "extensions"), std::nullopt);
  EXPECT_EQ(hidden(goose + "    available_tools: [a, 1]\n", List::available, "extensions"), std::nullopt);
  // The text has no section "other", so there is no docs entry to read, and the answer is nullopt
  // instead of an empty set.
  EXPECT_EQ(hidden(goose, List::available, "other"), std::nullopt);
  EXPECT_TRUE(StrictYAML::setTools(hermes + "    tools:\n", hermes + "    tools:\n      exclude: [a]\n",
                                   List::excluded, "mcp_servers", "docs", tools, {}, {"a"}));

  // The lists must read as planned on both sides.
  EXPECT_FALSE(StrictYAML::setTools(goose, goose + "    available_tools: [b]\n", List::available,
                                    "extensions", "docs", tools, {}, {"a"}));
  // The text after hides exactly a, but the one before already hides a and c, while the plan says
  // it hid nothing.
  EXPECT_FALSE(StrictYAML::setTools(goose + "    available_tools: [b]\n",
                                    goose + "    available_tools: [b, c]\n", List::available, "extensions",
                                    "docs", tools, {}, {"a"}));
  EXPECT_FALSE(StrictYAML::setTools(goose, "extensions:\n  other:\n    available_tools: [b, c]\n",
                                    List::available, "extensions", "docs", tools, {}, {"a"}));
}

} // namespace
} // namespace torvik::strict_read_test
