// What a server switch says stays in the file, checked against what the writer really leaves: a
// server turned off and on again through discovery, the planner and the writer, in a temporary
// home, for the agents whose "off" adds a flag, a line, a list or the file itself.
#include "switches/SwitchLeftover.h"

#include "discovery/ConfigDiscovery.h"
#include "support/TempHome.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"

#include <gtest/gtest.h>
#include <optional>

namespace torvik::switch_leftover_test {
namespace {

// Both sentences are compared whole with the plan's reassurance, so a change of its wording has to
// be made here too.
constexpr const char* kAsItWas = "Nothing is deleted. Turning it on puts it back as it was.";
constexpr const char* kAsNoted = "Nothing is deleted. Turning it on puts it back, except as noted below.";

/// The texts between backquotes: what the words quote from the file.
std::vector<std::string> quoted(const std::string& words) {
  std::vector<std::string> pieces;
  // The search goes on behind the closing backquote, because "open" is moved there at the end of
  // each round. For "a `b` c" open is 2 and close is 4, which gives the piece "b".
  for (auto open = words.find('`'); open != std::string::npos; open = words.find('`', open + 1)) {
    const auto close = words.find('`', open + 1);
    // A backquote without a partner ends the search, and the text after it is not reported as a
    // piece.
    if (close == std::string::npos) {
      break;
    }
    pieces.push_back(words.substr(open + 1, close - open - 1));
    // Without this step the closing backquote would be taken for the next opening one: from
    // "writes `x` as `y`" the words " as " would come out as a piece.
    open = close;
  }
  return pieces;
}

// The helpers use the home without checking it, so a test must call home.emplace() before any of
// them. Each plan is made from the files as they are at that moment, so off has to be applied
// before on is planned.
class SwitchLeftoverTest : public ::testing::Test {
protected:
  std::vector<ServerConfig> discovered(const std::string& label) {
    // A new cache for each call, so nothing parsed before a write can hide what the writer has
    // just changed.
    ParsedFileCache cache;
    std::vector<ServerConfig> found;
    for (ServerConfig& config : ConfigDiscovery::discover(home->paths(), {}, cache)) {
      if (config.name == "github" && config.source.label == label) {
        found.push_back(std::move(config));
      }
    }
    return found;
  }

  SwitchPlan plan(const std::string& label, bool turnOn) {
    return SwitchPlanner::plan("github", discovered(label), turnOn,
                               (home->path() / ".claude/settings.json").string(), {},
                               home->paths().parkedDir(), SwitchPlanner::readText);
  }

  // An ASSERT in here leaves only this method, not the test that called it. Callers wrap the call
  // in ASSERT_NO_FATAL_FAILURE to stop as well.
  void apply(const SwitchPlan& planned) {
    ASSERT_TRUE(planned.problems.empty()) << planned.problems.front();
    // The test reads changes[0] after this call, so a plan without exactly one change must stop it
    // here.
    ASSERT_EQ(planned.changes.size(), 1u);
    const SwitchWriter::Outcome outcome = SwitchWriter::apply(
        planned, home->paths().backupsDir(), home->paths().parkedDir(), std::chrono::system_clock::now());
    ASSERT_FALSE(outcome.error) << SwitchWriter::errorText(*outcome.error, planned);
  }

  // Optional so that a loop can replace it: emplace destroys the old home and creates another, and
  // no row sees files of the row before.
  std::optional<test::TempHome> home;
};

TEST_F(SwitchLeftoverTest, ThePreviewsSayWhatTurningOffAndOnAgainLeavesInTheFile) {
  struct Case {
    const char* name;
    std::string label;
    std::string relative; ///< the file the switch writes
    // nullopt means that the file does not exist before the switch, which is not the same as an
    // empty file.
    std::optional<std::string> original;
    std::string offWhat; ///< the off change's words
    std::string onWhat;  ///< the words of turning it on again
    std::string final;   ///< the file after off and on
  };
  // For Claude Code the server is declared in .claude.json while the switch writes settings.json,
  // so the original text of those rows does not mention the server at all.
  const std::string claudeJSON = "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}\n";
  const std::string codex = "[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"-y\", \"gh\"]\n";
  // The rows cover three outcomes: a line, flag or list that was not there before stays behind,
  // only the spacing of a line changes, or the bytes come back exactly. In the last case the words
  // for off quote nothing. The words for on may still quote a line that was there from the start,
  // as in the third Codex row.
  const Case cases[] = {
      {"Codex's entry as its own tool writes it, without an enabled line", "Codex", ".codex/config.toml",
       codex, "Marked off in its config. Turning it on again leaves `enabled = true` in the file.",
       "Marked on in its config. `enabled = true` stays in the file.",
       "[mcp_servers.github]\nenabled = true\ncommand = \"npx\"\nargs = [\"-y\", \"gh\"]\n"},
      {"Codex's enabled line written without spaces", "Codex", ".codex/config.toml",
       "[mcp_servers.github]\ncommand = \"npx\"\nenabled=true\n",
       "Marked off in its config. Turning it on again writes `enabled=true` as `enabled= true`.",
       "Marked on in its config. `enabled= true` stays in the file.",
       "[mcp_servers.github]\ncommand = \"npx\"\nenabled= true\n"},
      {"Codex's entry that says enabled = true already", "Codex", ".codex/config.toml",
       "[mcp_servers.github]\ncommand = \"npx\"\nenabled = true\n", "Marked off in its config.",
       "Marked on in its config. `enabled = true` stays in the file.",
       "[mcp_servers.github]\ncommand = \"npx\"\nenabled = true\n"},
      {"Claude Code's settings file that does not exist yet", "Code", ".claude/settings.json", std::nullopt,
       "Goes on Claude Code's blocked list. This file is new: turning it on again leaves it in place, "
       "holding "
       "`\"deniedMcpServers\": []`.",
       "Comes off Claude Code's blocked list. `\"deniedMcpServers\": []` stays in the file.",
       "{\n  \"deniedMcpServers\": []\n}\n"},
      {"Claude Code's settings file without a blocked list", "Code", ".claude/settings.json",
       "{\n  \"model\": \"x\"\n}\n",
       "Goes on Claude Code's blocked list. Turning it on again leaves `\"deniedMcpServers\": []` in the "
       "file.",
       "Comes off Claude Code's blocked list. `\"deniedMcpServers\": []` stays in the file.",
       "{\n  \"model\": \"x\",\n  \"deniedMcpServers\": []\n}\n"},
      {"Claude Code's blocked list that holds another server", "Code", ".claude/settings.json",
       "{\n  \"deniedMcpServers\": [\n    {\n      \"serverName\": \"old\"\n    }\n  ]\n}\n",
       "Goes on Claude Code's blocked list.", "Comes off Claude Code's blocked list.",
       "{\n  \"deniedMcpServers\": [\n    {\n      \"serverName\": \"old\"\n    }\n  ]\n}\n"},
      {"Cline's entry without a disabled flag", "Cline",
       ".config/Code/User/globalStorage/tavrenholtz.claude-dev/settings/cline_mcp_settings.json",
       "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}\n",
       "Marked off in its config. Turning it on again leaves `\"disabled\": false` in the file.",
       "Marked on in its config. `\"disabled\": false` stays in the file.",
       "{\"mcpServers\": {\"github\": {\"command\": \"npx\", \"disabled\": false}}}\n"},
      {"Hermes' entry without an enabled line", "Hermes", ".hermes/config.yaml",
       "mcp_servers:\n  github:\n    command: npx\n",
       "Marked off in its config. Turning it on again leaves `enabled: true` in the file.",
       "Marked on in its config. `enabled: true` stays in the file.",
       "mcp_servers:\n  github:\n    enabled: true\n    command: npx\n"},
      {"OpenCode's entry without flags", "OpenCode", ".config/opencode/opencode.json",
       "{\n  \"mcp\": {\n    \"servers\": {\n      \"github\": {\"command\": [\"npx\"]}\n    }\n  }\n}\n",
       "Marked off in its config. Turning it on again leaves `\"disabled\": false` in the file.",
       "Marked on in its config. `\"disabled\": false` stays in the file.",
       "{\n  \"mcp\": {\n    \"servers\": {\n      \"github\": {\"command\": [\"npx\"], \"disabled\": "
       "false}\n    }\n  "
       "}\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home.emplace();
    if (c.label == "Code") {
      home->write(".claude.json", claudeJSON);
    }
    if (c.original) {
      home->write(c.relative, *c.original);
    }

    const SwitchPlan off = plan(c.label, false);
    ASSERT_NO_FATAL_FAILURE(apply(off));
    EXPECT_EQ(off.changes[0].what, c.offWhat);
    // Planned only now, because it must start from the file that turning off has left behind.
    const SwitchPlan on = plan(c.label, true);
    ASSERT_NO_FATAL_FAILURE(apply(on));
    EXPECT_EQ(on.changes[0].what, c.onWhat);
    const std::string final = home->read(c.relative);
    EXPECT_EQ(final, c.final);

    // The words agree with the file: "as it was" only where its bytes came back, and every text
    // they quote stands in the file as left.
    const bool asItWas = c.original == final;
    // An original of nullopt is not equal to any text, so a file the switch created counts as
    // "except as noted" even though nothing in it was replaced.
    EXPECT_EQ(off.reassuranceText(), asItWas ? kAsItWas : kAsNoted);
    // The words for off must quote something exactly when the bytes did not come back; a silent
    // difference fails here, and so does a needless note.
    EXPECT_EQ(quoted(off.changes[0].what).empty(), asItWas);
    for (const std::string& piece : quoted(off.changes[0].what)) {
      // A piece quoted as it was is gone; one quoted as it stays is new.
      const bool before = c.original && c.original->find(piece) != std::string::npos;
      // Each piece must stand in just one of the two texts. In the row without spaces,
      // `enabled=true` is in the original and gone from the final file, while `enabled= true` is
      // only in the final one.
      EXPECT_NE(before, final.find(piece) != std::string::npos) << piece;
    }
    for (const std::string& piece : quoted(on.changes[0].what)) {
      EXPECT_NE(final.find(piece), std::string::npos) << piece;
    }
    // This follows the quotes and not the bytes. In the Codex row that already says enabled = true
    // the file comes back unchanged, yet turning on quotes that line, so on carries the "as noted"
    // sentence while off promises "as it was".
    EXPECT_EQ(on.reassuranceText(), quoted(on.changes[0].what).empty() ? kAsItWas : kAsNoted);
    // at(0) throws if discovery no longer finds the server, so this also checks that it is still
    // declared.
    EXPECT_FALSE(discovered(c.label).at(0).turnedOff);
  }
}

TEST(SwitchLeftover, SaysNothingForEntriesParkedWholeAndSpacingWhereOnlyThatDiffers) {
  // The two texts differ, yet there is nothing to say: with this mechanism the entry is taken out
  // and put back whole, so no flag or line of the switch remains.
  EXPECT_EQ(SwitchLeftover::afterOffThenOn("{}", "{\"a\": 1}", SwitchMechanism::parkOutside("mcpServers")),
            std::nullopt);
  EXPECT_EQ(SwitchLeftover::afterOn("{\"_torvik_disabled\": {\"a\": {}}}", "{\"mcpServers\": {\"a\": {}}}",
                                    SwitchMechanism::park()),
            std::nullopt);
  // Both lists are empty and differ by one space, so there is no piece worth quoting and a general
  // sentence about spacing is given.
  EXPECT_EQ(SwitchLeftover::afterOffThenOn("{\"deniedMcpServers\": [ ]}", "{\"deniedMcpServers\": []}",
                                           SwitchMechanism::claudeDeny()),
            "Turning it on again leaves some of the file's spacing as torvik writes it.");
  // An "on" that leaves other servers on the list leaves no marker of its own.
  EXPECT_EQ(SwitchLeftover::afterOn(
                "{\"deniedMcpServers\": [{\"serverName\": \"a\"}, {\"serverName\": \"b\"}]}",
                "{\"deniedMcpServers\": [{\"serverName\": \"a\"}]}", SwitchMechanism::claudeDeny()),
            std::nullopt);
}

// A piece the words quote may be a whole line, which holds a neighbour's values where the entries
// share it: masked with the computer's known values too.
TEST(SwitchLeftover, QuotedLinesAreMaskedWithTheComputersValues) {
  // Both entries share one line, and only m is switched. Quoting the changed line therefore also
  // quotes the arguments of k, which have nothing to do with the switch.
  const std::string before = "mcp_servers = { k = { command = \"npx\", args = [\"--api-key\", "
                             "\"hunter2hunter2\"] }, m = { command = "
                             "\"npx\" } }\n";
  const std::string back = "mcp_servers = { k = { command = \"npx\", args = [\"--api-key\", "
                           "\"hunter2hunter2\"] }, m = { command = "
                           "\"npx\", enabled = true } }\n";
  // Without any known values the words do contain the key. This proves that the masked checks
  // below have something to hide and do not pass merely because the line was not quoted.
  const auto plain = SwitchLeftover::afterOffThenOn(before, back, SwitchMechanism::toml());
  ASSERT_TRUE(plain.has_value());
  EXPECT_NE(plain->find("hunter2hunter2"), std::string::npos) << "the fault this guards against: " << *plain;
  const SecretMask::KnownSet computer(std::vector<std::string>{"hunter2hunter2"});
  // The first part of the last argument is left empty, so the masking here can only come from the
  // computer's set. That set is passed by address and has to outlive the call.
  const auto masked = SwitchLeftover::afterOffThenOn(before, back, SwitchMechanism::toml(), {{}, &computer});
  ASSERT_TRUE(masked.has_value());
  // Searches for the first half of the value only, so a mask that leaves part of it readable fails
  // too.
  EXPECT_EQ(masked->find("hunter2"), std::string::npos) << *masked;
  // Masking must not swallow the marker itself, or the words would no longer tell what stays in
  // the file.
  EXPECT_NE(masked->find("enabled = true"), std::string::npos) << *masked;
  // The other way round: the value is given directly and there is no computer set, so each source
  // has to mask without help from the other.
  const auto on =
      SwitchLeftover::afterOn(before, back, SwitchMechanism::toml(), {{"hunter2hunter2"}, nullptr});
  ASSERT_TRUE(on.has_value());
  EXPECT_EQ(on->find("hunter2"), std::string::npos) << *on;
}

} // namespace
} // namespace torvik::switch_leftover_test
