/*
 * Checks what is read out of finished server data: which kind of quiet trouble a group has, which
 * agents it names, and which servers of an agent section count as problems. The group predicates
 * work on the state together with the text of the issues, so the tests build small groups by hand
 * and no server is contacted.
 */
#include "model/AgentSection.h"
#include "model/ServerGroup.h"

#include <gtest/gtest.h>

namespace torvik::server_group_predicates_test {
namespace {

// Makes one issue per reason, in the given order, so that a case can test whether the order of
// issues matters.
ServerGroup groupWith(HealthState state, const std::vector<std::string>& reasons) {
  ServerGroup group;
  group.name = "srv";
  group.state = state;
  for (const auto& reason : reasons) {
    group.issues.push_back({"Cursor", reason, ""});
  }
  return group;
}

TEST(ServerGroupPredicates, ReadTheIssueReasonsOfADegradedGroupOnly) {
  struct Case {
    const char* name;
    HealthState state;
    std::vector<std::string> reasons;
    bool signIn, incomplete, byAgent, variable;
  };
  // No row expects more than one true flag. With both a variable and a sign-in issue, sign-in wins
  // although it comes second, so all issues must be looked at before needsVariable can answer. The
  // reason texts act as keys: a change of case or a leading "x " stops the match.
  const Case cases[] = {
      {"sign-in", HealthState::degraded, {"Needs authentication (HTTP 401)"}, true, false, false, false},
      {"incomplete",
       HealthState::degraded,
       {"Not checked: no command or url in the config"},
       false,
       true,
       false,
       false},
      {"by agent",
       HealthState::degraded,
       {"Timed out after 20s", "Signed in by the agent"},
       false,
       false,
       true,
       false},
      {"variable", HealthState::degraded, {"Uses ${TOKEN}, which is not set"}, false, false, false, true},
      {"sign-in wins over variable",
       HealthState::degraded,
       {"Uses ${TOKEN}", "Needs authentication (HTTP 403)"},
       true,
       false,
       false,
       false},
      {"broken is never quiet",
       HealthState::broken,
       {"Needs authentication", "Uses ${X}"},
       false,
       false,
       false,
       false},
      {"healthy", HealthState::healthy, {"Signed in by the agent"}, false, false, false, false},
      {"prefix is case-sensitive",
       HealthState::degraded,
       {"needs authentication"},
       false,
       false,
       false,
       false},
      {"prefix, not substring", HealthState::degraded, {"x Uses ${A}"}, false, false, false, false},
      {"no issues", HealthState::degraded, {}, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto group = groupWith(c.state, c.reasons);
    EXPECT_EQ(group.needsSignIn(), c.signIn);
    EXPECT_EQ(group.incompleteConfig(), c.incomplete);
    EXPECT_EQ(group.signedInByAgent(), c.byAgent);
    EXPECT_EQ(group.needsVariable(), c.variable);
  }
}

TEST(ServerGroupPredicates, AgentsAreDistinctInFirstSeenOrder) {
  ServerGroup group;
  for (const char* agent : {"Cursor", "Code", "Cursor", "Code \u00B7 x"}) {
    GroupSource source;
    source.agent = agent;
    group.sources.push_back(source);
  }
  EXPECT_EQ(group.agents(), (std::vector<std::string>{"Cursor", "Code", "Code \u00B7 x"}));
  EXPECT_TRUE(ServerGroup{}.agents().empty());
}

TEST(AgentSection, ProblemsAreTheRankedServersInOrder) {
  AgentSection section;
  section.agent = "Cursor";
  // The fourth value decides. Server c has a text but no rank and is left out, while d is healthy
  // yet has rank 2 and is listed.
  section.servers = {{"a", HealthState::healthy, std::nullopt, std::nullopt, std::nullopt},
                     {"b", HealthState::broken, "Broken", 0, std::nullopt},
                     {"c", HealthState::degraded, "quiet", std::nullopt, HealthState::needsApp},
                     {"d", HealthState::healthy, "differs", 2, std::nullopt}};
  const auto problems = section.problems();
  // Stops the test on a wrong size, since the lines below would otherwise index past the end.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].name, "b");
  EXPECT_EQ(problems[1].name, "d");
}

} // namespace
} // namespace torvik::server_group_predicates_test
