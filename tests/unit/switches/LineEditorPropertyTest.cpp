// Random edits of random TOML and YAML configs laid out as agents and their users write them,
// checked against Python's tomllib and PyYAML: every result parses and only the edited key
// changes. Tool names include every kind of character a server may use. And every switch the
// planners offer is undone by an opposite they offer too (support/SwitchRoundTrip.h says what may
// differ).
#include "FormatOracle.h"
#include "support/EditResult.h"
#include "support/SwitchRoundTrip.h"
#include "switches/TOMLList.h"
#include "switches/TOMLSwitch.h"
#include "switches/YAMLEntry.h"
#include "switches/YAMLSwitch.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace torvik::line_editor_property_test {
namespace {

// Every draw goes through the one engine, so a seed fixes the whole sequence of documents and
// edits. A draw added, removed or moved shifts every draw after it, and an old seed then no longer
// leads to the same case. The standard leaves the algorithm of the distributions to the library,
// so a seed repeats a run only with the same standard library.
class Random {
public:
  explicit Random(std::uint32_t seed) : m_engine(seed) {}
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_engine) < p; }
  // Gives 0 to n - 1, so pick(3) is 0, 1 or 2. n has to be at least 1, since the distribution
  // needs a range that is not reversed.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
  // Returns a reference into `items`, which must not be empty. Callers that pass a braced list
  // hand over a temporary, so the result has to be copied or used within the same expression, as
  // tomlKey and the generators do.
  template <class T> const T& pickOf(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
  }

  /// Tool names as servers report them, the awkward ones included.
  std::vector<std::string> toolNames() {
    // Words such as yes, No, null, 123 and 2026-01-01 turn into booleans, null, numbers or dates
    // if they are written to YAML without quotes. The last name needs its length, 4 + 1 + 4 = 9,
    // because a plain literal would end at the zero byte. Keep every name valid UTF-8: the JSON
    // dump of an edit throws on anything else.
    static const std::vector<std::string> kNames = {"read_file",
                                                    "write-file",
                                                    "yes",
                                                    "No",
                                                    "null",
                                                    "123",
                                                    "1.5",
                                                    "2026-01-01",
                                                    "a b",
                                                    " padded ",
                                                    "q\"uote",
                                                    "back\\slash",
                                                    "tab\there",
                                                    "line\nfeed",
                                                    "cr\rx",
                                                    "del\x7F",
                                                    "nul",
                                                    "caf\xC3\xA9",
                                                    "\xF0\x9F\x98\x80",
                                                    "#hash",
                                                    "a: b",
                                                    "- dash",
                                                    "[x]",
                                                    "{y}",
                                                    "it's",
                                                    "\xC2\x85nel",
                                                    "\xE2\x80\xA8ls",
                                                    "ctl\x01",
                                                    std::string("zero\0byte", 9)};
    std::vector<std::string> names;
    // Draws 0 to 3 names, so about a quarter of the lists are empty. The same name can be drawn
    // twice, and callers have to cope with both.
    for (int i = pick(4); i > 0; --i) {
      names.push_back(pickOf(kNames));
    }
    return names;
  }

private:
  std::mt19937 m_engine;
};

// No name holds a quote or a backslash, which lets both generators put a name between quotes
// without escaping it. Keep to that when adding one.
const std::vector<std::string> kServers = {"docs", "github", "my server", "caf\xC3\xA9", "a-b_c"};

// Quotes what cannot stand bare, so "my server" gives a header such as [mcp_servers."my server"].
// Nothing is escaped here.
std::string tomlName(const std::string& name) {
  return TOMLList::isBare(name) ? name : "\"" + name + "\"";
}

/// A key in one of its spellings: bare, "basic" or 'literal'.
std::string tomlKey(Random& random, const std::string& key) {
  // The bare form is listed twice and so comes up half the time, each quoted form a quarter. The
  // key itself has to be valid as a bare key.
  return random.pickOf<std::string>({key, key, "\"" + key + "\"", "'" + key + "'"});
}

/// A value over several lines whose lines look like headers and keys, under a key of its own.
std::string tomlValueOverLines(Random& random, const std::string& key, const std::string& br) {
  // Each shape is a trap for code that reads line by line: a header, an `enabled` or a
  // `disabled_tools` inside a string or an array is only text. In the first shape the line breaks
  // sit inside the multi-line string, since TOML 1.0 allows none between the parts of an inline
  // table.
  switch (random.pick(3)) {
  case 0:
    return key + " = { NOTE = \"\"\"" + br + "[not a header]" + br + "enabled = false" + br + "\"\"\" }" + br;
  case 1:
    return key + " = '''" + br + "[mcp_servers.docs]" + br + "disabled_tools = [\"x\"]'''" + br;
  default:
    return key + " = [" + br + "  \"[disabled_mcp_tools]\"," + br + "  # [x]" + br + "  \"enabled = true\"," +
           br + "]" + br;
  }
}

/// The servers a generated TOML document declares, and those with an allow list of tools.
struct Declared {
  std::set<std::string> servers;
  std::set<std::string> allowing; ///< `enabled_tools = ["search", "a"]`
};

// Builds the document and records in `declared` what it wrote. It only ever inserts there, so the
// caller has to pass an empty Declared for each document. Each key is written at most once per
// table, because TOML refuses duplicates.
std::string tomlDocument(Random& random, const std::string& br, Declared& declared) {
  std::string text = random.chance(0.1) ? "\xEF\xBB\xBF" : "";
  if (random.chance(0.5)) {
    text += random.pickOf<std::string>({"", "      "}) + "# agent settings" + br;
  }
  text += "model = \"gpt-5\"" + br;
  for (const std::string& server : kServers) {
    // Leaves out about three servers in ten, so that a test also asks for edits of servers the
    // document does not declare.
    if (random.chance(0.3)) {
      continue;
    }
    declared.servers.insert(server);
    // TOML allows blanks around the dots of a header, so [mcp_servers . docs] names the same table
    // as [mcp_servers.docs].
    const std::string dot = random.chance(0.2) ? " . " : ".";
    text +=
        br + "[mcp_servers" + dot + tomlName(server) + "]" + (random.chance(0.3) ? "  # a server" : "") + br;
    text += "command = \"npx\"" + br;
    if (random.chance(0.3)) {
      text += tomlValueOverLines(random, "first_note", br);
    }
    // The nested array puts a closing bracket before the one that ends `args`, and the comment
    // stands between the items. The one-line form has a # inside a string, where it starts no
    // comment.
    if (random.chance(0.5)) {
      text += "args = [" + br + "  \"-y\",   # run without asking" + br + "  [\"nested\"]," + br +
              "  \"pkg\"," + br + "]" + br;
    } else {
      text += "args = [\"-y\", \"pkg # not a comment\"]" + br;
    }
    // Half the servers have no `enabled` at all, so an edit has to insert the key as often as it
    // has to replace a value. A replaced value may have a comment behind it, which is not part of
    // it.
    if (random.chance(0.5)) {
      text += random.pickOf<std::string>({"", "  "}) + tomlKey(random, "enabled") +
              random.pickOf<std::string>({" = true", "=false", " = true   # keep"}) + br;
      if (random.chance(0.2)) {
        text += "        # why" + br;
      }
    }
    if (random.chance(0.4)) {
      text += tomlKey(random, "disabled_tools") + " = [\"a\", 'b']  # hidden" + br;
    }
    if (random.chance(0.25)) {
      // Must stay together with the line that writes the list: the round trip test relies on this
      // record to choose a tool that can still be hidden.
      declared.allowing.insert(server);
      text += tomlKey(random, "enabled_tools") + " = [\"search\", 'a']" +
              (random.chance(0.3) ? "  # only" : "") + br;
    }
    // Stands after the server's other keys under a name other than `first_note`, so a key added at
    // the end of the table has to land behind the whole value and not at the header-like line
    // within it.
    if (random.chance(0.2)) {
      text += tomlValueOverLines(random, "last_note", br);
    }
    if (random.chance(0.3)) {
      text += "# trailing comment" + br + br;
    }
    // The subtable has an `enabled` of its own, which an edit of the server must leave alone. Its
    // header also ends the server's table: a key inserted after it would belong to `env`.
    if (random.chance(0.4)) {
      text +=
          "[mcp_servers." + tomlName(server) + ".env]" + br + "TOKEN = \"x\"" + br + "enabled = true" + br;
    }
  }
  // Sets up three cases for an edit of this table: the table is absent, it is there without the
  // server's key, or, for docs, the list is there to be replaced.
  if (random.chance(0.5)) {
    text += br + "[disabled_mcp_tools]" + br + "docs = [\"x\"]" + br;
  }
  if (random.chance(0.5)) {
    // Written without its line break first, so about a quarter of the documents end in the middle
    // of a line. Text appended to them has to begin with a break.
    text += br + "[profiles.fast]" + br + "model = \"mini\"";
    text += random.chance(0.5) ? br : "";
  }
  return text;
}

// Writes the list under `key` either as a flow list on one line or as a block list, with `key` at
// column `indent`.
std::string yamlList(Random& random, const std::string& key, std::size_t indent, const std::string& br) {
  const std::string pad(indent, ' ');
  if (random.chance(0.5)) {
    return pad + key + ": [a, \"b c\", 'd']" + (random.chance(0.3) ? "  # listed" : "") + br;
  }
  // YAML allows the items of a block list at the column of their key as well as deeper. With an
  // indent of 4 the dashes stand at column 4 or 6, so a line at the key's own column may still
  // belong to the list.
  const std::string itemPad(indent + (random.chance(0.5) ? 0 : 2), ' ');
  const std::string note = random.chance(0.2) ? itemPad + "    # the one we use" + br : "";
  return pad + key + ":" + br + itemPad + "- a" + br + note + itemPad + "- \"b c\"  # why" + br;
}

std::string yamlDocument(Random& random, const std::string& section, const std::string& br) {
  std::string text = random.chance(0.1) ? "\xEF\xBB\xBF" : "";
  text += "model:" + br + "  default: hermes" + br + br;
  text += section + ":" + (random.chance(0.3) ? "  # servers" : "") + br;
  // Both widths are drawn once per document, since entries of one mapping have to share a column.
  // An indent of 4 and a step of 2 put the servers at column 4, their keys at 6 and the keys under
  // `tools` at 8.
  const std::size_t indent = random.chance(0.7) ? 2 : 4;
  const std::size_t step = random.chance(0.7) ? 2 : 4;
  const std::size_t child = indent + step;
  const std::string pad(child, ' ');
  for (const std::string& server : kServers) {
    if (random.chance(0.3)) {
      continue;
    }
    const bool quoted = server.find(' ') != std::string::npos || random.chance(0.2);
    text += std::string(indent, ' ') + (quoted ? "\"" + server + "\"" : server) + ":" + br;
    // The column of a comment means nothing in YAML. One at column 0 does not end the entry, and
    // one deeper than `cmd` does not set the column of the entry's keys.
    if (random.chance(0.2)) {
      text += random.pickOf<std::string>({"", pad + "    "}) + "# a comment at column 0 or deeper" + br;
    }
    // Written for every server, so an entry is always a mapping with at least one key and never
    // null.
    text += pad + "cmd: npx" + br;
    // The key comes bare or quoted, once with a blank before the colon, and the values include yes
    // and No, which PyYAML reads as booleans.
    if (random.chance(0.5)) {
      text += pad + random.pickOf<std::string>({"enabled", "enabled", "\"enabled\"", "'enabled'"}) +
              random.pickOf<std::string>({": true", ": false", ": yes", ": No", " : True  # on"}) + br;
      if (random.chance(0.2)) {
        text += pad + "  # why" + br;
      }
    }
    if (random.chance(0.2)) {
      // A quoted value over lines whose next line looks like a key of the entry.
      text += pad + "note: \"first" + br + pad + "enabled: true, tools: x\"" + br;
    }
    if (random.chance(0.4)) {
      text += pad + "tools:" + br;
      text += yamlList(random, "exclude", child + step, br);
      // Puts a sibling after the list now and then, so that `exclude` is not always the last key
      // under `tools`.
      if (random.chance(0.4)) {
        text += std::string(child + step, ' ') + "other: 1" + br;
      }
    }
    if (random.chance(0.4)) {
      text += yamlList(random, "available_tools", child, br);
    }
    // A nested `enabled` again, one step deeper than the server's own; only the column tells them
    // apart.
    if (random.chance(0.3)) {
      text += pad + "envs:" + br + pad + std::string(step, ' ') + "enabled: true" + br;
    }
    if (random.chance(0.3)) {
      text += br;
    }
  }
  // Another top-level key closes the section, so an edit of the last server has to stop before it.
  text += "other:" + br + "  x: 1" + br;
  return text;
}

TEST(LineEditorProperty, RandomTOMLEditsChangeOnlyTheEditedKey) {
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  Random random(seed);
  nlohmann::json cases = nlohmann::json::array();
  // Only edits that gave a text become cases, so refused ones cost extra rounds and the oracle
  // still gets exactly 600. It is called once, after the loop, with all of them.
  while (cases.size() < 600) {
    const std::string br = random.chance(0.3) ? "\r\n" : "\n";
    Declared declaredServers;
    const std::string before = tomlDocument(random, br, declaredServers);
    const std::string name = random.pickOf(kServers);
    bool declared = declaredServers.servers.contains(name);
    const std::vector<std::string> items = random.toolNames();
    nlohmann::json edit = {{"name", name}, {"items", items}};
    std::optional<std::string> after;
    switch (random.pick(3)) {
    case 0: {
      // May equal the value already there. A declared server must give a text even then.
      const bool enabled = random.chance(0.5);
      edit.update({{"op", "enabled"}, {"enabled", enabled}});
      after = test::accepted(TOMLSwitch::setEnabled(enabled, name, before));
      break;
    }
    case 1:
      edit["op"] = "disabledTools";
      after = test::accepted(TOMLList::set(items, before, {"mcp_servers", name}, "disabled_tools", false));
      break;
    default:
      // Unlike the edit of `disabled_tools`, this one passes true and is expected to succeed
      // whether or not the table or the server exists, hence `declared` is set.
      edit["op"] = "disabledMcpTools";
      after = test::accepted(TOMLList::set(items, before, {"disabled_mcp_tools"}, name, true));
      declared = true;
    }
    // Checks both directions: refusing a declared server fails, and so does accepting one the
    // document lacks.
    ASSERT_EQ(after.has_value(), declared) << before << "\n" << edit.dump();
    if (after) {
      cases.push_back({{"format", "toml"}, {"before", before}, {"after", *after}, {"edit", edit}});
    }
  }
  test::expectOracleAgrees(cases);
}

TEST(LineEditorProperty, RandomYAMLEditsChangeOnlyTheEditedKey) {
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  Random random(seed);
  nlohmann::json cases = nlohmann::json::array();
  while (cases.size() < 600) {
    const std::string section = random.chance(0.5) ? "mcp_servers" : "extensions";
    const std::string before = yamlDocument(random, section, random.chance(0.3) ? "\r\n" : "\n");
    const std::string name = random.pickOf(kServers);
    const std::vector<std::string> items = random.toolNames();
    nlohmann::json edit = {
        {"section", section}, {"entry", name}, {"items", items}, {"key", "available_tools"}};
    // yamlDocument keeps no record of the servers it wrote, so whether the entry exists is taken
    // from the parsed entry. setEnabled works from the text and has to come to the same answer.
    const std::optional<YAMLEntry> entry = test::accepted(YAMLEntry::make(before, section, name));
    std::optional<std::string> after;
    switch (random.pick(3)) {
    case 0: {
      const bool enabled = random.chance(0.5);
      edit.update({{"op", "enabled"}, {"enabled", enabled}});
      after = test::accepted(YAMLSwitch::setEnabled(enabled, name, section, before));
      break;
    }
    case 1:
      edit["op"] = "exclude";
      after = entry ? test::accepted(entry->settingExclude(items)) : std::nullopt;
      break;
    default:
      edit["op"] = "flowList";
      after = entry ? test::accepted(entry->settingFlowList("available_tools", items)) : std::nullopt;
    }
    ASSERT_EQ(after.has_value(), entry.has_value()) << before << "\n" << edit.dump();
    if (after) {
      cases.push_back({{"format", "yaml"}, {"before", before}, {"after", *after}, {"edit", edit}});
    }
  }
  test::expectOracleAgrees(cases);
}

/// Names to hide, none of them hidden in the generated files already (those hide a, "b c", d, x).
std::vector<std::string> namesToHide(Random& random) {
  std::vector<std::string> names = random.toolNames();
  // Guarantees at least one name, so there is something to hide. A name added to toolNames must
  // not be one the generated lists hide already.
  if (names.empty()) {
    names.push_back("read_file");
  }
  return names;
}

/// The server's tools: the ones the generated lists name, and the ones to hide.
std::vector<std::string> allToolsWith(const std::vector<std::string>& names) {
  std::vector<std::string> tools{"a", "b c", "d", "search"};
  // Keeps each tool once, although names may repeat or be among the first four: hiding "yes" twice
  // gives a, "b c", d, search, yes.
  for (const std::string& name : names) {
    if (std::find(tools.begin(), tools.end(), name) == tools.end()) {
      tools.push_back(name);
    }
  }
  return tools;
}

/// Both legs of an enabled round trip, for the oracle.
void addLegs(nlohmann::json& cases,
             const char* format,
             const test::RoundTrip& trip,
             std::string before,
             nlohmann::json edit,
             bool first) {
  // Reads both texts of the trip unchecked, so call it only when both are there. The second leg
  // starts from the result of the first, not from `before`: with `first` true the oracle checks
  // before to there as enabling, then there to back as disabling.
  edit.update({{"op", "enabled"}, {"enabled", first}});
  cases.push_back({{"format", format}, {"before", before}, {"after", *trip.there}, {"edit", edit}});
  edit["enabled"] = !first;
  cases.push_back({{"format", format}, {"before", *trip.there}, {"after", *trip.back}, {"edit", edit}});
}

std::string shown(const std::string& before, const test::RoundTrip& trip) {
  return before + "\n--- there\n" + trip.there.value_or("(refused)") + "\n--- back\n" +
         trip.back.value_or("(refused)");
}

TEST(LineEditorProperty, RandomTOMLSwitchesAreUndoneByTheirOpposites) {
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  Random random(seed);
  nlohmann::json cases = nlohmann::json::array();
  // Always 300 rounds. Only the enabled trips are added to `cases`; trips that hide tools are
  // judged here by `fault` alone, which is empty when nothing is wrong.
  for (int i = 0; i < 300; ++i) {
    const std::string br = random.chance(0.3) ? "\r\n" : "\n";
    Declared declared;
    const std::string before = tomlDocument(random, br, declared);
    const std::string name = random.pickOf(kServers);
    if (random.chance(0.5)) {
      const bool first = random.chance(0.5);
      const test::RoundTrip trip = test::tomlEnabledRoundTrip(before, name, first);
      EXPECT_EQ(trip.there.has_value(), declared.servers.contains(name)) << before;
      EXPECT_EQ(trip.fault, "") << shown(before, trip);
      if (trip.back) {
        addLegs(cases, "toml", trip, before, {{"name", name}, {"items", nlohmann::json::array()}}, first);
      }
      continue;
    }
    const ToolMechanism mechanism = random.chance(0.5) ? ToolMechanism::codex : ToolMechanism::grok;
    // An allow list hides every other tool already: what there is to hide is on it.
    const bool allowList = mechanism == ToolMechanism::codex && declared.allowing.contains(name);
    const std::vector<std::string> names =
        allowList || random.chance(0.1) ? std::vector<std::string>{"search"} : namesToHide(random);
    const test::RoundTrip trip =
        test::toolsRoundTrip(before, mechanism, name, {names.begin(), names.end()}, allToolsWith(names));
    // codex is expected to succeed only for a declared server, grok for an undeclared one as well.
    EXPECT_EQ(trip.there.has_value(), mechanism == ToolMechanism::grok || declared.servers.contains(name))
        << before << "\n"
        << name << " hiding " << nlohmann::json(names).dump();
    EXPECT_EQ(trip.fault, "") << shown(before, trip);
  }
  test::expectOracleAgrees(cases);
}

TEST(LineEditorProperty, RandomYAMLSwitchesAreUndoneByTheirOpposites) {
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  Random random(seed);
  nlohmann::json cases = nlohmann::json::array();
  for (int i = 0; i < 300; ++i) {
    const std::string section = random.chance(0.5) ? "mcp_servers" : "extensions";
    const std::string before = yamlDocument(random, section, random.chance(0.3) ? "\r\n" : "\n");
    const std::string name = random.pickOf(kServers);
    const bool declared = test::accepted(YAMLEntry::make(before, section, name)).has_value();
    if (random.chance(0.5)) {
      const bool first = random.chance(0.5);
      const test::RoundTrip trip = test::yamlEnabledRoundTrip(before, section, name, first);
      EXPECT_EQ(trip.there.has_value(), declared) << before;
      EXPECT_EQ(trip.fault, "") << shown(before, trip);
      if (trip.back) {
        addLegs(cases, "yaml", trip, before,
                {{"section", section}, {"entry", name}, {"items", nlohmann::json::array()}}, first);
      }
      continue;
    }
    // The section decides the mechanism, so each one meets the section name it is paired with
    // here.
    const ToolMechanism mechanism = section == "mcp_servers" ? ToolMechanism::hermes : ToolMechanism::goose;
    // Goose lists the tools kept: one of those is what there is to hide.
    const std::vector<std::string> names =
        random.chance(0.3) ? std::vector<std::string>{"a"} : namesToHide(random);
    const test::RoundTrip trip =
        test::toolsRoundTrip(before, mechanism, name, {names.begin(), names.end()}, allToolsWith(names));
    // Nothing is expected of `trip.there`: the generated lists are not recorded, and "a" may be
    // excluded already. The trip only has to be free of faults.
    EXPECT_EQ(trip.fault, "") << shown(before, trip);
  }
  test::expectOracleAgrees(cases);
}

} // namespace
} // namespace torvik::line_editor_property_test
