/*
 * Tests how the text printed by `claude mcp list` becomes a sorted list of connectors, each with a
 * state, a host and the projects it is switched off in. The plain tests call the parsing, sorting
 * and wording functions directly with short texts or hand-built records. The fixture tests put a
 * shell script in place of the command and a settings file in a temporary home, then compare what
 * `load` makes of both.
 */
#include "probe/ClaudeConnectors.h"

#include "support/ClaudeCommandKit.h"

#include <filesystem>
#include <gtest/gtest.h>

// Found by argument-dependent lookup, so it lives beside the record it prints.
namespace torvik::ClaudeConnectors {
// GoogleTest calls this when a comparison fails. An empty list prints as "0 connectors" and not as
// a message, because the optional is tested and not its size.
void PrintTo(const LoadResult& result, std::ostream* out) {
  *out << (result.connectors ? std::to_string(result.connectors->size()) + " connectors" : result.message);
}
} // namespace torvik::ClaudeConnectors

namespace torvik::claude_connectors_test {

namespace {

using State = ClaudeConnector::State;

// The fields are filled by position, and name and host are both strings, so swapping them would
// still compile.
ClaudeConnector
connector(std::string name, std::string host, State state, std::vector<std::string> off = {}) {
  return ClaudeConnector{std::move(name), std::move(host), state, std::move(off)};
}

TEST(ClaudeConnectors, ParsesTheListOutput) {
  const auto parsed = ClaudeConnectors::parse(test::fixture("connectors/claude-mcp-list.txt"));
  // Compared in this order, which is not the failing-first order of `merged`: parsing leaves the
  // sorting to a later step. "Build - Pipeline" has the " - " that also stands before a status, so
  // cutting at the first one would split the name.
  const std::vector<ClaudeConnector> expected = {
      connector("Gmail", "gmail.mcp.claude.com", State::connected),
      connector("Linear", "mcp.linear.app", State::needsSignIn),
      connector("Build - Pipeline", "ci.example.com", State::failing),
      connector("Notes", "", State::failing),
      connector("Drive", "drive.example.com", State::unknown),
      connector("Calendar", "", State::failing),
  };
  EXPECT_EQ(parsed, expected);
  // Naming connectors while parsing to none is what tells unreadable wording from an empty list;
  // `Outcomes` expects a different result for each.
  EXPECT_TRUE(ClaudeConnectors::namesConnectors(test::fixture("connectors/unreadable.txt")));
  EXPECT_TRUE(ClaudeConnectors::parse(test::fixture("connectors/unreadable.txt")).empty());
  // A line for a local server does not count as a connector, even when it reads as connected.
  EXPECT_FALSE(ClaudeConnectors::namesConnectors("filesystem: npx x - ✓ Connected\n"));
}

TEST(ClaudeConnectors, StatesFromTheWording) {
  struct Case {
    const char* status;
    State state;
  };
  // "Disconnected" and "not connected" both contain "connected", so the failing wordings have to
  // win over the connected one. Wording that fits no state, the empty text included, gives
  // unknown.
  const Case cases[] = {
      {"⚠ Needs authentication", State::needsSignIn},
      {"Unauthorized", State::needsSignIn},
      {"please sign in", State::needsSignIn},
      {"✘", State::failing},
      {"✗ something", State::failing},
      {"Disconnected", State::failing},
      {"not connected", State::failing},
      {"Error", State::failing},
      {"✓ Connected", State::connected},
      {"", State::unknown},
      {"pending", State::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(ClaudeConnectors::state(c.status), c.state);
  }
}

// The host comes back in lower case without port or path, and leading spaces are skipped. Other
// schemes and plain commands give an empty host.
TEST(ClaudeConnectors, HostOfTheFirstWebAddressWord) {
  EXPECT_EQ(ClaudeConnectors::host("https://A.Example.com/x more"), "a.example.com");
  EXPECT_EQ(ClaudeConnectors::host("  http://h:1"), "h");
  EXPECT_EQ(ClaudeConnectors::host("ftp://h"), "");
  EXPECT_EQ(ClaudeConnectors::host("npx server"), "");
  EXPECT_EQ(ClaudeConnectors::host(""), "");
}

TEST(ClaudeConnectors, MergedSortsFailingThenSignInThenTheRest) {
  // Keyed by the lower-case name, the form in which `offProjects` returns its keys.
  ClaudeConnectors::OffProjects off{{"a", {"web"}}};
  const auto sorted =
      ClaudeConnectors::merged({connector("b", "", State::failing), connector("a", "", State::connected),
                                connector("c", "", State::needsSignIn), connector("D", "", State::unknown),
                                connector("B2", "", State::connected)},
                               off);
  std::vector<std::string> names;
  for (const auto& one : sorted) {
    names.push_back(one.name);
  }
  // b fails and c needs a sign-in, so they lead. Connected and unknown share the last group,
  // ordered by name without regard to case: a, B2, D. A byte-wise sort would put the capitals
  // before a.
  EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "a", "B2", "D"}));
  EXPECT_EQ(sorted[2].offProjects, (std::vector<std::string>{"web"}));
}

TEST(ClaudeConnectors, OffProjectsOfAccountConnectors) {
  // The first two keys differ in case and a trailing space but mean one connector, so their paths
  // merge and the repeated /p/a counts once. "filesystem" lacks the claude.ai prefix and the last
  // key has no name after it, so both are dropped.
  const ClaudeConnectors::SwitchedOff byPath{{"claude.ai Gmail", {"/p/b", "/p/a"}},
                                             {"claude.ai gmail ", {"/p/c", "/p/a"}},
                                             {"filesystem", {"/p/a"}},
                                             {"claude.ai  ", {"/p/z"}}};
  // Stands in for the naming of projects: it takes the paths together and returns one name for
  // each, in the same order.
  const auto lastComponents = [](const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
      names.push_back(std::filesystem::path(path).filename().string());
    }
    return names;
  };
  const auto off = ClaudeConnectors::offProjects(byPath, lastComponents);
  EXPECT_EQ(off, (ClaudeConnectors::OffProjects{{"gmail", {"a", "b", "c"}}}));
}

TEST(ClaudeConnectors, RowWords) {
  // A state that needs attention outranks the switched-off projects, so "a" is not mentioned here.
  EXPECT_EQ(connector("x", "", State::failing, {"a"}).word(), "Not answering");
  EXPECT_EQ(connector("x", "", State::needsSignIn).word(), "Needs sign-in");
  EXPECT_EQ(connector("x", "", State::connected).word(), std::nullopt);
  // One project is named, while several are only counted.
  EXPECT_EQ(connector("x", "", State::unknown, {"web"}).word(), "Off in web");
  EXPECT_EQ(connector("x", "", State::connected, {"a", "b", "c"}).word(), "Off in 3 projects");
  EXPECT_EQ(ClaudeConnectors::callsWord(1), "1 call");
  EXPECT_EQ(ClaudeConnectors::callsWord(1234), "1,234 calls");
  EXPECT_EQ(ClaudeConnectors::callsWord(1234567), "1,234,567 calls");
  // Zero calls and an unknown number both give no text at all, not "0 calls".
  EXPECT_EQ(ClaudeConnectors::callsWord(0), std::nullopt);
  EXPECT_EQ(ClaudeConnectors::callsWord(std::nullopt), std::nullopt);
}

TEST(ClaudeConnectors, JSONFormRoundTripsAndRejectsUnknownStates) {
  const ClaudeConnector one = connector("Gmail", "g.example", State::needsSignIn, {"web"});
  EXPECT_EQ(ClaudeConnector::fromJSON(one.toJSON()), one);
  auto unknownState = one.toJSON();
  unknownState["state"] = "asleep";
  EXPECT_FALSE(ClaudeConnector::fromJSON(unknownState));
  auto missing = one.toJSON();
  // The list of projects is required even when it could be empty; a record without the key is
  // refused as a whole.
  missing.erase("offProjects");
  EXPECT_FALSE(ClaudeConnector::fromJSON(missing));
}

// `claude mcp list` played by a script on the PATH of a temporary home.
class ClaudeConnectorsLoad : public ::testing::Test {
protected:
  void script(const std::string& body) { kit.script(body); }
  // The default of five seconds leaves a quick script ample time; the test of a slow command
  // passes its own, shorter limit.
  ClaudeConnectors::LoadResult load(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return ClaudeConnectors::load(kit.claudeJSONPath(), timeout, kit.services);
  }

  // FIXTURES is set here so that `ArgumentsAndEnvironment` can check that the command does not get
  // to see it.
  test::ClaudeCommandKit kit{{{"FIXTURES", TORVIK_FIXTURES_DIR}}};
  // Refers into `kit`, so it must stay declared after it: members are initialised in the order of
  // declaration.
  const test::TempHome& home = kit.home;
};

TEST_F(ClaudeConnectorsLoad, Outcomes) {
  const std::string list = "cat \"" + test::fixturePath("connectors/claude-mcp-list.txt").string() + "\"";
  struct Case {
    const char* name;
    std::string body;
    ClaudeConnectors::LoadResult expected;
  };
  // An empty LoadResult, with neither list nor message, marks the case whose connectors are
  // checked one by one below; the others are compared whole.
  const Case cases[] = {
      {"connectors despite a failed exit", list + "; exit 1", ClaudeConnectors::LoadResult{}},
      {"nothing listed", "echo 'No MCP servers configured.'", ClaudeConnectors::LoadResult::list({})},
      {"unreadable wording", "cat \"" + test::fixturePath("connectors/unreadable.txt").string() + "\"",
       ClaudeConnectors::LoadResult::unavailable(
           "torvik can't read Claude Code's list: its wording may have changed.")},
      {"failed without a list", "echo oops >&2; exit 1",
       ClaudeConnectors::LoadResult::unavailable("Claude Code could not list its servers.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.body);
    home.write(".claude.json",
               R"({"projects":{"/w/site":{"disabledMcpServers":["claude.ai Gmail","other"]}}})");
    const auto result = load();
    if (c.expected.connectors || !c.expected.message.empty()) {
      EXPECT_EQ(result, c.expected);
      continue;
    }
    ASSERT_TRUE(result.connectors);
    ASSERT_EQ(result.connectors->size(), 6u);
    // Three connectors in the fixture fail, and "Build - Pipeline" comes before Calendar and Notes
    // by name.
    EXPECT_EQ(result.connectors->front().name, "Build - Pipeline");
    const auto gmail = std::find_if(result.connectors->begin(), result.connectors->end(),
                                    [](const auto& one) { return one.name == "Gmail"; });
    ASSERT_NE(gmail, result.connectors->end());
    // The path /w/site is shortened to its last part, and "other" adds nothing since it lacks the
    // claude.ai prefix.
    EXPECT_EQ(gmail->offProjects, (std::vector<std::string>{"site"}));
  }
}

TEST_F(ClaudeConnectorsLoad, ArgumentsAndEnvironment) {
  // Exits with 0 only if the arguments are right, FIXTURES is empty and the command runs in the
  // home directory. Success without output loads as an empty list, while any failed check gives a
  // message and so fails the comparison.
  script("[ \"$1 $2\" = 'mcp list' ] && [ -z \"$FIXTURES\" ] && [ \"$PWD\" = \"$HOME\" ] && exit 0; exit 1");
  EXPECT_EQ(load(), ClaudeConnectors::LoadResult::list({}));
}

TEST_F(ClaudeConnectorsLoad, SlowCommandIsGivenUp) {
  script("sleep 10");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(load(std::chrono::milliseconds(300)),
            ClaudeConnectors::LoadResult::unavailable("Claude Code did not answer in time."));
  // Three seconds lie well between the limit of 300 ms and the ten-second sleep, so a `load` that
  // waited for the script to finish would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(ClaudeConnectorsLoad, MissingCommand) {
  // No script has been written in this test, so there is no command to start.
  EXPECT_EQ(load(), ClaudeConnectors::LoadResult::unavailable("Claude Code was not found on this computer."));
}

} // namespace
} // namespace torvik::claude_connectors_test
