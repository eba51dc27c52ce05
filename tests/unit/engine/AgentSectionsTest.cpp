/*
 * Checks how server groups, each declared by one or more agents, are turned into one section per
 * agent with its own rows. GroupBuilder makes the groups, build() applies the query, the filter
 * and the list of agents without servers, and the results are compared as names, rows, counts or
 * summary text. A row's rank drives much of this: a lower number is more urgent, and no rank means
 * the user has nothing to do. The last test covers folding, which works on plain rows without any
 * groups.
 */
#include "engine/AgentSections.h"

#include "support/GroupBuilder.h"

#include <gtest/gtest.h>

namespace torvik::agent_sections_test {
namespace {

using test::GroupBuilder;
using HS = HealthState;

std::vector<std::string> agentsOf(const std::vector<AgentSection>& sections) {
  std::vector<std::string> agents;
  for (const auto& section : sections) {
    agents.push_back(section.agent);
  }
  return agents;
}

std::vector<std::string> namesOf(const std::vector<AgentServer>& servers) {
  std::vector<std::string> names;
  for (const auto& server : servers) {
    names.push_back(server.name);
  }
  return names;
}

// The reference points into the given vector, so that vector has to outlive it; do not pass a
// temporary and keep the result. A missing agent throws, which fails the test with the agent's
// name instead of reading past the end.
const AgentSection& sectionOf(const std::vector<AgentSection>& sections, const std::string& agent) {
  for (const auto& section : sections) {
    if (section.agent == agent) {
      return section;
    }
  }
  throw std::runtime_error("no section for " + agent);
}

// Ranks used in the expected rows are 0 for broken, 1 for degraded and 2 for a healthy server that
// still has something to act on. The mark is left out in most rows because only a state shown
// differently from its own needs one.
AgentServer row(std::string name,
                HS state,
                std::optional<std::string> note,
                std::optional<int> rank,
                std::optional<HS> mark = std::nullopt) {
  return AgentServer{std::move(name), state, std::move(note), rank, mark};
}

TEST(AgentSections, EachAgentsRowFollowsItsOwnDeclarations) {
  struct Case {
    const char* name;
    ServerGroup group;
    std::string agent;
    AgentServer expected;
  };
  // In the case with several declarations, the state is the worst one, broken, and the note comes
  // from the first declaration in that state: "Exited with code 2", not the earlier "Timed out
  // after 20s" of the merely degraded one. A failing row without a reason gets a general word,
  // "Slow" or "Broken". The agent's own sign-in stays degraded but has no rank and is marked
  // needsApp, so it does not ask for attention.
  const Case cases[] = {
      {"broken for this agent",
       GroupBuilder("db", HS::broken)
           .source("Cursor", HS::broken, "Exited with code 1")
           .source("Code", HS::healthy),
       "Cursor", row("db", HS::broken, "Exited with code 1", 0)},
      {"healthy for the other agent",
       GroupBuilder("db", HS::broken)
           .source("Cursor", HS::broken, "Exited with code 1")
           .source("Code", HS::healthy),
       "Code", row("db", HS::healthy, std::nullopt, std::nullopt)},
      {"the worse of two declarations, the note of the first failing one",
       GroupBuilder("db", HS::broken)
           .source("Code", HS::degraded, "Timed out after 20s", "Code (a)")
           .source("Code", HS::broken, "Exited with code 2", "Code (b)")
           .source("Code", HS::broken, "Exited with code 3", "Code (c)"),
       "Code", row("db", HS::broken, "Exited with code 2", 0)},
      {"degraded without a reason", GroupBuilder("db", HS::degraded).source("Code", HS::degraded), "Code",
       row("db", HS::degraded, "Slow", 1)},
      {"broken without a reason", GroupBuilder("db", HS::broken).source("Code", HS::broken), "Code",
       row("db", HS::broken, "Broken", 0)},
      {"the agent's own sign-in waits quietly",
       GroupBuilder("db", HS::degraded).source("Code", HS::degraded, "Signed in by the agent"), "Code",
       row("db", HS::degraded, "Signed in by the agent", std::nullopt, HS::needsApp)},
      {"session drops go to Claude Code only",
       GroupBuilder("db", HS::healthy).source("Code", HS::healthy, std::nullopt, "Code \u00B7 x").drops(2),
       "Code", row("db", HS::healthy, "Lost in 2 open Claude Code sessions: run /mcp there", 2)},
      {"no session-drop note for another agent",
       GroupBuilder("db", HS::healthy).source("Cursor", HS::healthy).drops(2), "Cursor",
       row("db", HS::healthy, std::nullopt, std::nullopt)},
      {"the odd one out",
       GroupBuilder("db", HS::healthy)
           .source("Cursor", HS::healthy)
           .source("Code", HS::healthy)
           .differ("Cursor"),
       "Cursor", row("db", HS::healthy, "Points at a different command than the others", 2)},
      {"the yul agent is never the odd one out",
       GroupBuilder("db", HS::healthy).source("yul", HS::healthy).source("Code", HS::healthy).differ("yul"),
       "yul", row("db", HS::healthy, std::nullopt, std::nullopt)},
      {"paused while its file waits for the OK",
       GroupBuilder("db", HS::paused).source("Code", HS::paused).awaitingFile(), "Code",
       row("db", HS::paused, "Found by the scan: Allow this file to check it", std::nullopt)},
      {"paused by the user", GroupBuilder("db", HS::paused).source("Code", HS::paused), "Code",
       row("db", HS::paused, std::nullopt, std::nullopt)},
      {"runs in the agent's cloud", GroupBuilder("db", HS::selfManaged).source("Grok Bot", HS::selfManaged),
       "Grok Bot", row("db", HS::selfManaged, "Runs in xAI's cloud", std::nullopt)},
      {"waits for its app", GroupBuilder("db", HS::needsApp).source("Code", HS::needsApp).needsApp("Figma"),
       "Code", row("db", HS::needsApp, "Needs Figma open", std::nullopt)},
      {"off", GroupBuilder("db", HS::off).source("Code", HS::off), "Code",
       row("db", HS::off, "Off", std::nullopt)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each group is built alone, with no query, no filter and no agents without servers, so only
    // its own declarations can shape the row.
    const auto sections = AgentSections::build(std::vector<ServerGroup>{c.group}, "", PanelFilter::all, {});
    const auto& section = sectionOf(sections, c.agent);
    // This has to stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_EQ(section.servers.size(), 1u);
    EXPECT_EQ(section.servers.front(), c.expected);
  }
}

TEST(AgentSections, OrderOfAgentsAndOfServers) {
  const auto broken = [](const std::string& name, const std::string& agent) {
    return GroupBuilder(name, HS::broken).source(agent, HS::broken, "Exited");
  };
  // Zed comes first and "fine" stands before "slow" in this input, so a result that merely kept
  // the input order would fail.
  const std::vector<ServerGroup> groups = {
      broken("z1", "Zed"),
      broken("z2", "Zed"),
      broken("c1", "Cursor"),
      broken("c2", "Cursor"),
      GroupBuilder("fine", HS::healthy).source("Aider", HS::healthy).source("Cursor", HS::healthy),
      broken("y1", "yul"),
      broken("y2", "yul"),
      broken("y3", "yul"),
      GroupBuilder("slow", HS::degraded).source("Cursor", HS::degraded, "Timed out"),
  };
  const auto sections = AgentSections::build(groups, "", PanelFilter::all, {});
  // Cursor leads with two broken servers and a slow one, ahead of Zed with two broken ones. Aider
  // has no problem and follows them. yul stays last although it has three broken servers, more
  // than any other agent.
  EXPECT_EQ(agentsOf(sections), (std::vector<std::string>{"Cursor", "Zed", "Aider", "yul"}));
  EXPECT_EQ(namesOf(sectionOf(sections, "Cursor").servers),
            (std::vector<std::string>{"c1", "c2", "slow", "fine"}));
  // Four groups declare Cursor, but its path is listed only once.
  EXPECT_EQ(sectionOf(sections, "Cursor").paths, (std::vector<std::string>{"/home/u/.Cursor.json"}));
  // The worst rank is the lowest number over all sections. When no row has a rank, as with the
  // healthy group alone, there is no value rather than a large one.
  EXPECT_EQ(AgentSections::worstRank(sections), 0);
  EXPECT_EQ(AgentSections::worstRank(
                AgentSections::build(std::vector<ServerGroup>{groups[4]}, "", PanelFilter::all, {})),
            std::nullopt);
}

TEST(AgentSections, QueryFilterAndServerlessAgents) {
  const std::vector<ServerGroup> groups = {
      GroupBuilder("github", HS::broken).source("Cursor", HS::broken, "Exited"),
      GroupBuilder("files", HS::healthy)
          .source("Cursor", HS::healthy)
          .source("Code", HS::healthy, std::nullopt, "Code (site)"),
      GroupBuilder("notes", HS::healthy).source("Code \u00B7 scan", HS::healthy),
  };
  // Cursor already has servers and Windsurf is given twice, so this also checks that neither gets
  // a second section.
  const std::vector<std::string> empty = {"Cursor", "Windsurf", "Windsurf"};

  auto sections = AgentSections::build(groups, "", PanelFilter::all, empty);
  // The label "Code (site)" does not split off a section, since that declaration still belongs to
  // Code. "Code · scan" is a different agent string and gets its own.
  EXPECT_EQ(agentsOf(sections), (std::vector<std::string>{"Cursor", "Code", "Code \u00B7 scan", "Windsurf"}));
  EXPECT_TRUE(sectionOf(sections, "Windsurf").servers.empty());

  // A server match keeps the agent with all of its servers; an agent's display name matches it.
  sections = AgentSections::build(groups, " GITHUB ", PanelFilter::all, empty);
  // The query is matched without regard to case or to the spaces around it. Code has no matching
  // server and drops out.
  EXPECT_EQ(agentsOf(sections), (std::vector<std::string>{"Cursor"}));
  EXPECT_EQ(namesOf(sectionOf(sections, "Cursor").listed), (std::vector<std::string>{"github", "files"}));
  // The section's agent string is "Code", so matching on that string alone would not find "claude
  // code".
  EXPECT_EQ(agentsOf(AgentSections::build(groups, "claude code", PanelFilter::all, empty)),
            (std::vector<std::string>{"Code", "Code \u00B7 scan"}));

  // The problems filter keeps every agent but lists only what needs the user.
  sections = AgentSections::build(groups, "", PanelFilter::problems, empty);
  EXPECT_EQ(agentsOf(sections), (std::vector<std::string>{"Cursor", "Code", "Code \u00B7 scan", "Windsurf"}));
  // listed holds the rows to show after the query and the filter; compare that, not servers, when
  // testing what the user sees.
  EXPECT_EQ(namesOf(sectionOf(sections, "Cursor").listed), (std::vector<std::string>{"github"}));
  EXPECT_TRUE(sectionOf(sections, "Code").listed.empty());
}

TEST(AgentSections, CountsAndCompactSummary) {
  const std::vector<ServerGroup> groups = {
      GroupBuilder("a", HS::broken).source("Cursor", HS::broken, "Exited"),
      GroupBuilder("b", HS::healthy).source("Cursor", HS::healthy).source("Code", HS::healthy),
      GroupBuilder("c", HS::degraded).source("Zed", HS::degraded, "Uses ${KEY}"),
      GroupBuilder("d", HS::off).source("Zed", HS::off),
      GroupBuilder("e", HS::needsApp).source("Zed", HS::needsApp),
      GroupBuilder("f", HS::paused).source("Zed", HS::paused),
      GroupBuilder("g", HS::unknown).source("Zed", HS::unknown),
  };
  const auto sections = AgentSections::build(groups, "", PanelFilter::all, {});
  // Zed's five servers are split by state: g is still unchecked, f is paused and d is off, which
  // leaves c and e for the waiting count of 2. The degraded c does not raise the broken count.
  const auto& zed = sectionOf(sections, "Zed");
  EXPECT_EQ(zed.brokenCount(), 0);
  EXPECT_EQ(zed.checkingCount(), 1);
  EXPECT_EQ(zed.pausedCount(), 1);
  EXPECT_EQ(zed.waitingCount(), 2);
  EXPECT_EQ(zed.offCount(), 1);
  EXPECT_EQ(sectionOf(sections, "Cursor").brokenCount(), 1);

  // Only Cursor counts as needing the user. Zed's waiting servers do not, although one of them is
  // degraded.
  EXPECT_EQ(AgentSections::compactSummary(sections, false),
            "3 agents \u00B7 1 needs you \u00B7 1 not checked");
  // While a check runs, this text replaces all counts, even though the sections are the same as
  // above.
  EXPECT_EQ(AgentSections::compactSummary(sections, true), "Checking\u2026");
  EXPECT_EQ(AgentSections::compactSummary({}, false), "No agents found");
  // Without an unchecked server, the last part is left out instead of reading "0 not checked".
  EXPECT_EQ(AgentSections::compactSummary(AgentSections::build(std::vector<ServerGroup>{groups[0], groups[1]},
                                                               "", PanelFilter::all, {}),
                                          false),
            "2 agents \u00B7 1 needs you");
}

TEST(AgentSections, TheFooterCountsAnAgentOnceWithTheFilesTheScanFoundOfIt) {
  // Cursor's own file and one the scan found: two sections, one agent, which needs the user once.
  const std::vector<ServerGroup> groups = {
      GroupBuilder("a", HS::broken).source("Cursor", HS::broken, "Exited"),
      GroupBuilder("b", HS::broken).source("Cursor \u00B7 work-mcp.json", HS::broken, "Exited"),
      GroupBuilder("c", HS::unknown)
          .source("Code", HS::unknown)
          .source("Cursor \u00B7 work-mcp.json", HS::unknown),
  };
  const std::vector<AgentSection> sections = AgentSections::build(groups, "", PanelFilter::all, {});
  // Code, Cursor and "Cursor · work-mcp.json" each have a section, so counting sections would give
  // 3 agents.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(AgentSections::agentCount(sections), 2);
  // Server c is unchecked in two sections, yet it is counted once.
  EXPECT_EQ(AgentSections::compactSummary(sections, false),
            "2 agents \u00B7 1 needs you \u00B7 1 not checked");
}

TEST(AgentSections, FoldKeepsEveryServerThatNeedsTheUser) {
  const auto servers = [](const std::vector<bool>& ranked) {
    std::vector<AgentServer> list;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      // Both branches need a common type, so the rank is wrapped as an optional; a plain 1 next to
      // nullopt would not compile.
      list.push_back(row("s" + std::to_string(i + 1), HS::healthy, std::nullopt,
                         ranked[i] ? std::optional<int>(1) : std::nullopt));
    }
    return list;
  };
  // Unfolded, the rows the fold leaves out come after the ones it keeps: below the open fold.
  struct Case {
    const char* name;
    std::vector<bool> ranked;
    bool expanded;
    std::vector<std::string> rows;
    int hidden;
    int belowFold;
  };
  // The expected rows rest on a fold limit of 5. With seven servers and the last two ranked, those
  // two take two of the five places, s1 to s3 fill the rest, and s4 and s5 are hidden. When six
  // are ranked, all six stay, beyond the limit, and only s4 is hidden. Unfolded, nothing is
  // hidden, and belowFold counts the rows after the ones the fold would keep. Changing the limit
  // means reworking these rows.
  const Case cases[] = {
      {"ranked at the end",
       {false, false, false, false, false, true, true},
       false,
       {"s1", "s2", "s3", "s6", "s7"},
       2,
       0},
      {"ranked at the end, unfolded",
       {false, false, false, false, false, true, true},
       true,
       {"s1", "s2", "s3", "s6", "s7", "s4", "s5"},
       0,
       2},
      {"ranked beyond the limit",
       {true, true, true, false, true, true, true},
       false,
       {"s1", "s2", "s3", "s5", "s6", "s7"},
       1,
       0},
      {"fits", {false, false, false, false, false}, false, {"s1", "s2", "s3", "s4", "s5"}, 0, 0},
      {"fits, unfolded", {false, false, false, false, false}, true, {"s1", "s2", "s3", "s4", "s5"}, 0, 0},
      {"unfolded",
       {false, false, false, false, false, false},
       true,
       {"s1", "s2", "s3", "s4", "s5", "s6"},
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shown =
        AgentSections::ServerFold::shown(servers(c.ranked), c.expanded, AgentSections::kFoldLimit);
    // Names are compared in order, so this also checks that the kept rows stay in their original
    // sequence and that the others follow them.
    EXPECT_EQ(namesOf(shown.rows), c.rows);
    EXPECT_EQ(shown.hiddenCount, c.hidden);
    EXPECT_EQ(shown.belowFold, c.belowFold);
  }
}

} // namespace
} // namespace torvik::agent_sections_test
