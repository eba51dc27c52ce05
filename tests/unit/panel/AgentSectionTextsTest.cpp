#include "panel/AgentSectionTexts.h"

#include "engine/AgentSections.h"
#include "support/GroupBuilder.h"

#include <gtest/gtest.h>

namespace torvik::agent_section_texts_test {
namespace {

using test::GroupBuilder;
using HS = HealthState;

/// One agent's section over servers it alone declares.
AgentSection sectionOf(const std::string& agent,
                       const std::vector<std::pair<HS, std::optional<std::string>>>& servers,
                       PanelFilter filter = PanelFilter::all,
                       const std::function<void(GroupBuilder&)>& tweakFirst = {}) {
  std::vector<ServerGroup> groups;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    GroupBuilder group("s" + std::to_string(i), servers[i].first);
    group.source(agent, servers[i].first, servers[i].second);
    if (i == 0 && tweakFirst) {
      tweakFirst(group);
    }
    groups.push_back(group);
  }
  const auto sections = AgentSections::build(
      groups, "", filter, groups.empty() ? std::vector<std::string>{agent} : std::vector<std::string>{});
  return sections.at(0);
}

const std::optional<std::string> kNoReason;
const std::optional<std::string> kExited = std::string("Exited");

TEST(AgentSectionTexts, ProblemTextFirstRuleWins) {
  const auto awaitingFile = [](GroupBuilder& group) { group.awaitingFile(); };
  const auto needsFigma = [](GroupBuilder& group) { group.needsApp("Figma"); };
  struct Case {
    const char* name;
    AgentSection section;
    std::string expected;
  };
  const Case cases[] = {
      {"two problems", sectionOf("Cursor", {{HS::broken, kExited}, {HS::degraded, "Timed out"}}),
       "2 need you"},
      {"one problem", sectionOf("Cursor", {{HS::broken, kExited}, {HS::healthy, kNoReason}}), "1 needs you"},
      {"yul without servers", sectionOf("yul", {}), "Needs access"},
      {"another agent the registry lists", sectionOf("Grok Bot", {}), "Not visible here"},
      {"an unknown agent without servers", sectionOf("Aider", {}), ""},
      {"still checking", sectionOf("Zed", {{HS::unknown, kNoReason}, {HS::healthy, kNoReason}}),
       "Checking\u2026"},
      {"waits for its app", sectionOf("Zed", {{HS::needsApp, kNoReason}}, PanelFilter::all, needsFigma),
       "Needs Figma open"},
      {"the agent's own sign-in",
       sectionOf(
           "Zed",
           {{HS::degraded, "Signed in by the agent"}, {HS::healthy, kNoReason}, {HS::healthy, kNoReason}}),
       "1 not checked"},
      {"paused for the file's OK",
       sectionOf("Zed", {{HS::paused, kNoReason}}, PanelFilter::all, awaitingFile), "Waiting for your OK"},
      {"paused by the user", sectionOf("Zed", {{HS::paused, kNoReason}}), "Paused"},
      {"in the agent's cloud", sectionOf("Grok Bot", {{HS::selfManaged, kNoReason}}), "In xAI's cloud"},
      {"inside its app", sectionOf("Zed", {{HS::selfManaged, kNoReason}}), "Runs inside its app"},
      {"some paused", sectionOf("Zed", {{HS::paused, kNoReason}, {HS::healthy, kNoReason}}), "1 paused"},
      {"some waiting for their app", sectionOf("Zed", {{HS::needsApp, kNoReason}, {HS::healthy, kNoReason}}),
       "1 waiting"},
      {"all fine", sectionOf("Zed", {{HS::healthy, kNoReason}, {HS::off, kNoReason}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AgentSections::problemText(c.section), c.expected);
  }
  EXPECT_TRUE(AgentSections::emptyLine(sectionOf("yul", {})).has_value());
  EXPECT_FALSE(AgentSections::emptyLine(sectionOf("Aider", {})).has_value());
  EXPECT_FALSE(AgentSections::emptyLine(sectionOf("yul", {{HS::healthy, kNoReason}})).has_value());
}

TEST(AgentSectionTexts, RestTextAccountsForWhatTheFilterLeftOut) {
  const auto P = PanelFilter::problems;
  struct Case {
    const char* name;
    AgentSection section;
    std::string expected;
  };
  const Case cases[] = {
      {"still checking",
       sectionOf("Zed", {{HS::broken, kExited}, {HS::unknown, kNoReason}, {HS::unknown, kNoReason}}, P),
       "2 more, 2 not checked yet"},
      {"one broken and three fine",
       sectionOf("Zed",
                 {{HS::broken, kExited},
                  {HS::healthy, kNoReason},
                  {HS::healthy, kNoReason},
                  {HS::healthy, kNoReason}},
                 P),
       "3 more, all fine"},
      {"broken and off", sectionOf("Zed", {{HS::broken, kExited}, {HS::off, kNoReason}}, P),
       "Nothing else here"},
      {"broken, paused and off",
       sectionOf("Zed", {{HS::broken, kExited}, {HS::paused, kNoReason}, {HS::off, kNoReason}}, P),
       "1 more, paused"},
      {"broken and waiting", sectionOf("Zed", {{HS::broken, kExited}, {HS::needsApp, kNoReason}}, P),
       "1 more, 1 waiting"},
      {"its only server runs in the cloud", sectionOf("Grok Bot", {{HS::selfManaged, kNoReason}}, P),
       "Its only server runs in xAI's cloud, so torvik doesn't check it"},
      {"all run inside their app",
       sectionOf("Zed", {{HS::selfManaged, kNoReason}, {HS::selfManaged, kNoReason}}, P),
       "All 2 servers run inside its app, so torvik doesn't check them"},
      {"one waiting", sectionOf("Zed", {{HS::needsApp, kNoReason}}, P), "Its only server is waiting"},
      {"all waiting", sectionOf("Zed", {{HS::needsApp, kNoReason}, {HS::needsApp, kNoReason}}, P),
       "All 2 servers are waiting"},
      {"one paused", sectionOf("Zed", {{HS::paused, kNoReason}}, P), "Its only server is paused"},
      {"all paused", sectionOf("Zed", {{HS::paused, kNoReason}, {HS::paused, kNoReason}}, P),
       "All 2 servers are paused"},
      {"all off", sectionOf("Zed", {{HS::off, kNoReason}}, P), "Its only server is turned off"},
      {"a mix of waiting and off",
       sectionOf("Zed", {{HS::needsApp, kNoReason}, {HS::off, kNoReason}, {HS::off, kNoReason}}, P),
       "1 waiting, 2 off"},
      {"fine and off",
       sectionOf("Zed",
                 {{HS::healthy, kNoReason},
                  {HS::healthy, kNoReason},
                  {HS::healthy, kNoReason},
                  {HS::off, kNoReason}},
                 P),
       "3 answer normally, 1 off"},
      {"fine, paused and waiting",
       sectionOf("Zed", {{HS::healthy, kNoReason}, {HS::paused, kNoReason}, {HS::needsApp, kNoReason}}, P),
       "1 answers normally, 1 paused, 1 waiting"},
      {"all fine", sectionOf("Zed", {{HS::healthy, kNoReason}, {HS::healthy, kNoReason}}, P),
       "All 2 servers answer normally"},
      {"one fine", sectionOf("Zed", {{HS::healthy, kNoReason}}, P), "Its only server answers normally"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AgentSections::restText(c.section), c.expected);
  }
}

} // namespace
} // namespace torvik::agent_section_texts_test
