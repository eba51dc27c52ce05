/*
 * These tests build a snapshot from a status document, then check what it keeps, how it reads back
 * from text and when it counts as stale. Documents come from the kit's builders, with some counts
 * and agent rows set by hand. The fourth argument of build comes out as toolsOff, and the fifth
 * looks up an agent's logo. Decoding is checked against the snapshot that was encoded, so a new
 * field has to survive the round trip as well as the build.
 */
#include "status/TorvikWidgetSnapshot.h"

#include "support/StatusDocumentKit.h"

#include <gtest/gtest.h>

namespace torvik::torvik_widget_snapshot_test {
namespace {

using namespace torvik::test;

// With limits of 4 and 5, at most four problem rows and five agent rows stay, while the totals
// still cover what was cut. Servers a to g have a problem and h is fine, which gives 7 problems
// but 4 rows.
TEST(TorvikWidgetSnapshot, KeepsTheWorstProblemsAndCountsAllOfThem) {
  auto status = statusDocumentOf({statusServer("a", "slow"), statusServer("b", "broken"),
                                  statusServer("c", "needs sign-in"), statusServer("d", "broken"),
                                  statusServer("e", "set up differently"), statusServer("f", "slow"),
                                  statusServer("g", "bad config"), statusServer("h", "fine")});
  status.counts.fine = 1;
  const auto snapshot = TorvikWidgetSnapshot::build(status, 4, 5, std::nullopt, {});

  ASSERT_EQ(snapshot.problems.size(), 4u);
  EXPECT_EQ(snapshot.problemCount, 7);
  // Only b and d count as broken; "bad config" and "needs sign-in" are problems without being
  // broken.
  EXPECT_EQ(snapshot.brokenCount, 2);
  // Broken servers move ahead of the slow a that was listed first. A slow one takes third place,
  // although other kinds of problem are waiting too.
  EXPECT_EQ(snapshot.problems[0].name, "b");
  EXPECT_EQ(snapshot.problems[0].status, "not answering");
  EXPECT_EQ(snapshot.problems[0].isBroken, true);
  EXPECT_EQ(snapshot.problems[2].status, "slow");
  EXPECT_EQ(snapshot.problems[2].isBroken, false);
  EXPECT_EQ(snapshot.fineCount, 1);
  EXPECT_EQ(snapshot.checkEverySeconds, 300);
  EXPECT_FALSE(snapshot.agentCount.has_value()) << "no per-agent rows in the status";
}

TEST(TorvikWidgetSnapshot, AgentNamesLoseTheirDetailAndRepeats) {
  const auto status = statusDocumentOf(
      {statusServer("a", "broken", {"Claude Code (project)", "Claude Code (user)", "(x)", "Cursor", " "})});
  const auto snapshot = TorvikWidgetSnapshot::build(status, 4, 5, std::nullopt, {});
  // The two Claude Code names become one and the blank name is dropped. With nothing before its
  // bracket, "(x)" keeps what follows it, "x)".
  EXPECT_EQ(snapshot.problems.at(0).agents, (std::vector<std::string>{"Claude Code", "x)", "Cursor"}));
}

TEST(TorvikWidgetSnapshot, AgentRowsAreCappedButCountedAndInUseLeavesTurnedOffOut) {
  auto status = statusDocumentOf({});
  // The list is optional, so it has to exist before rows are pushed through it.
  status.perAgent = std::vector<TorvikStatus::AgentStatus>{};
  for (int i = 0; i < 8; ++i) {
    status.perAgent->push_back({"Agent " + std::to_string(i), 2, 1, 1, 0, 0});
  }
  status.counts.total = 10;
  status.counts.turnedOff = 3;
  const auto snapshot = TorvikWidgetSnapshot::build(status, 4, 5, 6, [](const std::string& name) {
    return name == "Agent 1" ? std::optional<std::string>("logo-1") : std::nullopt;
  });
  EXPECT_EQ(snapshot.agents.size(), 5u);
  EXPECT_EQ(snapshot.agentCount, 8);

  // Rows of one agent's several config files count as that agent.
  status.perAgent->push_back({"Agent 1 \u00B7 work-mcp.json", 2, 0, 2, 0, 0});
  status.perAgent->push_back({"Agent 2 (app)", 1, 0, 1, 0, 0});
  // Ten rows are now in the status, but the two new ones fold into Agent 1 and Agent 2. The checks
  // below still use the snapshot built from eight rows.
  EXPECT_EQ(TorvikWidgetSnapshot::build(status, 4, 5, 6, {}).agentCount, 8);
  EXPECT_EQ(snapshot.agents[1].logo, "logo-1");
  EXPECT_FALSE(snapshot.agents[0].logo.has_value());
  // 10 in total less 3 turned off leaves 7. Without a turned-off count, nothing is subtracted.
  EXPECT_EQ(snapshot.inUse, 7);
  EXPECT_EQ(snapshot.toolsOff, 6);

  status.counts.turnedOff.reset();
  EXPECT_EQ(TorvikWidgetSnapshot::build(status, 4, 5, 6, {}).inUse, 10);
}

TEST(TorvikWidgetSnapshot, FileReadsBackAndRefusesBadRequiredKeys) {
  auto status = statusDocumentOf({statusServer("a/b", "broken", {"Cursor"})});
  const auto snapshot = TorvikWidgetSnapshot::build(status, 4, 5, 2, {});
  const std::string text = snapshot.encoded();
  EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
  EXPECT_NE(text.find("\"a/b\""), std::string::npos) << "slashes unescaped";
  const auto decoded = TorvikWidgetSnapshot::decode(text);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, snapshot);

  auto json = snapshot.toJson();
  json["unknownKey"] = 1;
  json["toolsOff"] = nullptr;
  const auto lenient = TorvikWidgetSnapshot::decode(json.dump());
  ASSERT_TRUE(lenient.has_value());
  EXPECT_FALSE(lenient->toolsOff.has_value());
  // The unknown key and the null toolsOff were just accepted, so the refusal comes from this
  // wrongly typed name alone.
  json["problems"][0]["name"] = 5;
  EXPECT_FALSE(TorvikWidgetSnapshot::decode(json.dump()).has_value());
}

TEST(TorvikWidgetSnapshot, AnyWholeSchemaNumberIsReadAndNothingElse) {
  // A newer torvik's file: read with every field this build knows, so the widgets keep showing.
  const auto snapshot =
      TorvikWidgetSnapshot::build(statusDocumentOf({statusServer("a", "broken", {"Cursor"})}), 4, 5, 2, {});
  const auto json = snapshot.toJson();
  struct Case {
    nlohmann::json schema;
    std::optional<int64_t> read; ///< none: the file is refused
  };
  // A float with no fraction counts as whole, so 2.0 reads as 2, while 1.5 and the string "1" are
  // refused.
  const std::vector<Case> cases = {
      {1, 1},
      {2, 2},
      {0, 0},
      {-3, -3},
      {2.0, 2},
      {"1", std::nullopt},
      {1.5, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schema.dump());
    auto other = json;
    other["schema"] = c.schema;
    const auto decoded = TorvikWidgetSnapshot::decode(other.dump());
    ASSERT_EQ(decoded.has_value(), c.read.has_value());
    if (c.read) {
      // The number from the file is kept as read, not replaced by this build's own.
      auto expected = snapshot;
      expected.schema = *c.read;
      EXPECT_EQ(*decoded, expected);
    }
  }
  auto without = json;
  without.erase("schema");
  EXPECT_FALSE(TorvikWidgetSnapshot::decode(without.dump()).has_value()) << "the key stays required";
}

TEST(TorvikWidgetSnapshot, StaleLimitFollowsTheCheckInterval) {
  struct Case {
    std::optional<int64_t> interval;
    double limit;
  };
  // The limit is three times the interval but at least 600: 200 gives 600 and 201 gives 603. An
  // absent, zero or negative interval gives 7200.
  const std::vector<Case> cases = {
      {std::nullopt, 7200}, {0, 7200},  {-5, 7200},    {1, 600},       {60, 600},
      {200, 600},           {201, 603}, {3600, 10800}, {14400, 43200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval ? std::to_string(*c.interval) : "absent");
    TorvikWidgetSnapshot snapshot;
    snapshot.checkEverySeconds = c.interval;
    EXPECT_EQ(snapshot.staleAfterSeconds(), c.limit);
  }
}

} // namespace
} // namespace torvik::torvik_widget_snapshot_test
