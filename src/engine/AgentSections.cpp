/*
 * Turns a list of server groups, each with sources from several agents, into one section per
 * agent. build collects the sources by agent, has server make one row per group and agent, then
 * applies the query and filter and sorts. The row's rank drives what follows: a lower number is
 * more urgent, and a row without one asks nothing of the user. The remaining functions boil
 * finished sections down to a worst rank, a summary line, a count or a folded list.
 */
#include "engine/AgentSections.h"

#include "discovery/AgentRegistry.h"
#include "engine/PanelSections.h"
#include "engine/PanelText.h"
#include "engine/ServerGrouping.h"
#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "model/Differs.h"
#include "model/ShortReason.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <map>
#include <set>

namespace torvik::AgentSections {

namespace {

constexpr std::string_view kScanNote = "Found by the scan: Allow this file to check it";

/// What the walk over the groups gathers per agent.
struct Gathered {
  // Without duplicates, in the order first met.
  std::vector<std::string> paths;
  std::vector<AgentServer> servers;
  // Set once any group with this agent matches the query. The section then keeps all its rows, not
  // just the matching ones.
  bool matched = false;
};

// Searching backwards from position 0 can only match at the very start. An absent text has no
// prefix at all.
bool startsWith(const std::optional<std::string>& text, std::string_view prefix) {
  return text && text->rfind(prefix, 0) == 0;
}

// Ranked rows come first, lowest rank on top, then the rest; equal ranks go by name. Ranks 1,
// none, 0 come out as 0, 1, none.
void sortServers(std::vector<AgentServer>& servers) {
  std::stable_sort(servers.begin(), servers.end(), [](const AgentServer& a, const AgentServer& b) {
    if (a.rank.has_value() != b.rank.has_value()) {
      return a.rank.has_value();
    }
    if (a.rank && *a.rank != *b.rank) {
      return *a.rank < *b.rank;
    }
    return PanelSections::namedBefore(a.name, b.name);
  });
}

bool agentMatches(const std::string& agent, const std::string& trimmedQuery) {
  return Unicode::localizedStandardContains(agent, trimmedQuery) ||
         Unicode::localizedStandardContains(AgentBadge::displayLabel(agent), trimmedQuery);
}

// Makes the row for a degraded or broken state. The note comes from the first source that is in
// exactly this state and gives a reason, so a reason attached to a milder source is not shown for
// a broken server. Without such a source a plain word stands in.
AgentServer troubled(const ServerGroup& group, HealthState state, const std::vector<GroupSource>& sources) {
  AgentServer row{group.name, state, std::nullopt, std::nullopt, std::nullopt};
  const auto failing = std::find_if(sources.begin(), sources.end(), [state](const GroupSource& source) {
    return source.state == state && source.failureReason;
  });
  if (failing == sources.end()) {
    row.note = state == HealthState::broken ? "Broken" : "Slow";
    row.rank = state == HealthState::broken ? 0 : 1;
    return row;
  }
  row.note = ShortReason::from(*failing->failureReason, state);
  // Tested before the prefixes, so a broken server keeps rank 0 even when its reason begins with
  // one of them.
  if (state == HealthState::broken) {
    row.rank = 0;
  } else if (startsWith(failing->failureReason, "Uses ${") ||
             startsWith(failing->failureReason, "Signed in by the agent")) {
    // Only the agent can settle these: the row waits quietly instead of asking the user.
    row.mark = HealthState::needsApp;
  } else {
    row.rank = 1;
  }
  return row;
}

} // namespace

// The sources must be those of this one agent: the state is aggregated from them alone, so a
// server that is broken elsewhere can still be healthy in this agent's section.
AgentServer
server(const ServerGroup& group, std::string_view agent, const std::vector<GroupSource>& sources) {
  std::vector<HealthState> states;
  for (const auto& source : sources) {
    states.push_back(source.state);
  }
  const HealthState state = ServerGrouping::aggregateState(states);
  const bool quietState =
      state == HealthState::selfManaged || state == HealthState::paused || state == HealthState::off;
  const bool odd = !quietState && isOddOneOut(group, sources);

  AgentServer row{group.name, state, std::nullopt, std::nullopt, std::nullopt};
  switch (state) {
  case HealthState::unknown:
    break;
  case HealthState::healthy:
    // Session drops take precedence over a differing setup, and count only while the group as a
    // whole is healthy.
    if (group.state == HealthState::healthy && !group.sessionDrops.empty() &&
        AgentBadge::bareAgent(agent) == "Code") {
      row.note = ShortReason::sessionDropLine(group.sessionDrops);
      row.rank = 2;
    } else if (odd) {
      const std::string line = CardText::differsLine(group, agent);
      row.note = line.empty() ? std::nullopt : std::optional<std::string>(line);
      // The rank is set even when there is no line to show, so the row is still listed as a
      // problem, just without a note.
      row.rank = 2;
    }
    break;
  case HealthState::degraded:
  case HealthState::broken:
    return troubled(group, state, sources);
  case HealthState::selfManaged:
    if (const auto host = AgentRegistry::cloudHost({std::string(agent)})) {
      row.note = "Runs in " + *host;
    }
    break;
  case HealthState::paused: {
    const bool awaiting = std::any_of(sources.begin(), sources.end(),
                                      [](const GroupSource& source) { return source.awaitingFileOK; });
    const bool pausedByUser = std::any_of(sources.begin(), sources.end(), [](const GroupSource& source) {
      return source.state == HealthState::paused && !source.awaitingFileOK;
    });
    // A single source that is paused for another reason holds the note back: with one awaiting and
    // one otherwise paused, the row has none.
    if (awaiting && !pausedByUser) {
      row.note = std::string(kScanNote);
    }
    break;
  }
  case HealthState::needsApp:
    if (group.needsAppName) {
      row.note = "Needs " + *group.needsAppName + " open";
    }
    break;
  case HealthState::off:
    row.note = "Off";
    break;
  }
  return row;
}

// Notes refer to sources by label. One source with a noted label is enough, unless its agent is
// among those in ownLaunchAgents.
bool isOddOneOut(const ServerGroup& group, const std::vector<GroupSource>& sources) {
  if (group.differs.empty()) {
    return false;
  }
  std::set<std::string> differing;
  for (const auto& note : group.differs) {
    differing.insert(note.label);
  }
  return std::any_of(sources.begin(), sources.end(), [&](const GroupSource& source) {
    return differing.contains(source.label) && !Differs::ownLaunchAgents().contains(source.agent);
  });
}

std::vector<AgentSection> build(std::span<const ServerGroup> groups,
                                std::string_view query,
                                PanelFilter filter,
                                const std::vector<std::string>& emptyAgents) {
  // The map sorts its keys, so this list keeps the order in which agents were first met. Each
  // agent is in it once, which is what allows its gathered lists to be moved out later.
  std::vector<std::string> order;
  std::map<std::string, Gathered> byAgent;
  for (const auto& group : groups) {
    const bool groupMatches = PanelSections::matches(group, query);
    // The group's sources are collected per agent before any row is made, so a server that one
    // agent has in three files becomes one row with a combined state, not three.
    std::vector<std::string> agentsHere;
    std::map<std::string, std::vector<GroupSource>> sourcesByAgent;
    for (const auto& source : group.sources) {
      auto [entry, isNew] = byAgent.try_emplace(source.agent);
      if (isNew) {
        order.push_back(source.agent);
      }
      Gathered& gathered = entry->second;
      if (!source.path.empty() &&
          std::find(gathered.paths.begin(), gathered.paths.end(), source.path) == gathered.paths.end()) {
        gathered.paths.push_back(source.path);
      }
      gathered.matched = gathered.matched || groupMatches;
      if (!sourcesByAgent.contains(source.agent)) {
        agentsHere.push_back(source.agent);
      }
      sourcesByAgent[source.agent].push_back(source);
    }
    for (const auto& agent : agentsHere) {
      byAgent[agent].servers.push_back(server(group, agent, sourcesByAgent[agent]));
    }
  }

  std::set<std::string> baseLabels;
  for (const auto& agent : order) {
    baseLabels.insert(AgentBadge::bareAgent(agent));
  }
  for (const auto& name : emptyAgents) {
    // An agent without servers is added only if no label met so far equals its name or reduces to
    // it.
    if (!baseLabels.contains(name) && !byAgent.contains(name)) {
      order.push_back(name);
      // Creates the empty record, which also keeps a name given twice from being added twice.
      byAgent[name];
    }
  }

  const std::string trimmed = Unicode::trimmed(query);
  std::vector<AgentSection> sections;
  for (const auto& agent : order) {
    Gathered& gathered = byAgent[agent];
    // A blank query keeps all sections. Otherwise a match on a server or on the agent's own name
    // will do.
    if (!trimmed.empty() && !gathered.matched && !agentMatches(agent, trimmed)) {
      continue;
    }
    AgentSection section;
    section.agent = agent;
    section.paths = std::move(gathered.paths);
    section.servers = std::move(gathered.servers);
    sortServers(section.servers);
    // The full list stays in servers and only the listed one is filtered, so a section may remain
    // with nothing listed.
    for (const auto& one : section.servers) {
      if (filter == PanelFilter::all || one.rank) {
        section.listed.push_back(one);
      }
    }
    sections.push_back(std::move(section));
  }

  // The "yul" section goes last whatever its problems. The others are ordered by number of
  // problems, most first, then by displayed name.
  std::stable_sort(sections.begin(), sections.end(), [](const AgentSection& a, const AgentSection& b) {
    const bool aLast = a.agent == "yul";
    const bool bLast = b.agent == "yul";
    if (aLast != bLast) {
      return bLast;
    }
    const auto problemsA = a.problems().size();
    const auto problemsB = b.problems().size();
    if (problemsA != problemsB) {
      return problemsA > problemsB;
    }
    return PanelSections::namedBefore(AgentBadge::displayLabel(a.agent), AgentBadge::displayLabel(b.agent));
  });
  return sections;
}

// Looks at all servers, not just the listed ones, so the filter does not change the result. Ranks
// 2, none and 1 give 1; with no ranked row there is no value.
std::optional<int> worstRank(const std::vector<AgentSection>& sections) {
  std::optional<int> worst;
  for (const auto& section : sections) {
    for (const auto& one : section.servers) {
      if (one.rank && (!worst || *one.rank < *worst)) {
        worst = one.rank;
      }
    }
  }
  return worst;
}

std::string compactSummary(const std::vector<AgentSection>& sections, bool checking) {
  if (checking) {
    return "Checking\u2026";
  }
  if (sections.empty()) {
    return "No agents found";
  }
  // Per agent, whether one of its sections needs the user and whether one waits unchecked.
  std::map<std::string, std::pair<bool, bool>> agents;
  // Sections whose labels reduce to the same agent share one pair of flags, which starts as false
  // and false.
  for (const auto& section : sections) {
    const bool waits =
        std::any_of(section.servers.begin(), section.servers.end(), [](const AgentServer& one) {
          return one.state == HealthState::unknown || one.state == HealthState::selfManaged ||
                 one.state == HealthState::paused || one.state == HealthState::needsApp ||
                 one.mark == HealthState::needsApp;
        });
    auto& [needsYou, waiting] = agents[agentOf(section.agent)];
    needsYou = needsYou || !section.problems().empty();
    waiting = waiting || waits;
  }
  int needs = 0;
  int notChecked = 0;
  for (const auto& [agent, flags] : agents) {
    needs += flags.first ? 1 : 0;
    // An agent that needs the user is not counted as waiting as well. Flags (true, true), (false,
    // true) and (false, false) give one that needs the user and one not checked, out of three
    // agents.
    notChecked += !flags.first && flags.second ? 1 : 0;
  }
  return PanelText::twoNumbers(PanelText::counted(static_cast<int>(agents.size()), "agent"), needs,
                               notChecked, 0);
}

std::string agentOf(std::string_view label) {
  return AgentBadge::bareAgent(label);
}

// Unlike the summary's total, this leaves out agents whose sections have no servers.
int agentCount(const std::vector<AgentSection>& sections) {
  std::set<std::string> agents;
  for (const AgentSection& section : sections) {
    if (!section.servers.empty()) {
      agents.insert(agentOf(section.agent));
    }
  }
  return static_cast<int>(agents.size());
}

namespace ServerFold {

// Shortens a long list without ever hiding a ranked row. With 8 servers, 2 of them ranked, and a
// limit of 5, three unranked rows are kept and three left out; expanded, those three follow at the
// end and are counted in belowFold instead of hiddenCount.
Shown shown(const std::vector<AgentServer>& servers, bool expanded, int limit) {
  if (static_cast<int>(servers.size()) <= limit) {
    return Shown{servers, 0, 0};
  }
  const auto ranked = static_cast<int>(std::count_if(
      servers.begin(), servers.end(), [](const AgentServer& one) { return one.rank.has_value(); }));
  // Negative when the ranked rows alone exceed the limit: with 4 ranked and a limit of 3 it is -1,
  // so all 4 are shown and no unranked row is kept.
  const int room = limit - ranked;
  Shown result;
  std::vector<AgentServer> leftOut;
  int unrankedKept = 0;
  for (const auto& one : servers) {
    if (one.rank) {
      result.rows.push_back(one);
    } else if (unrankedKept < room) {
      result.rows.push_back(one);
      ++unrankedKept;
    } else {
      leftOut.push_back(one);
    }
  }
  if (expanded) {
    result.belowFold = static_cast<int>(leftOut.size());
    result.rows.insert(result.rows.end(), leftOut.begin(), leftOut.end());
  } else {
    result.hiddenCount = static_cast<int>(leftOut.size());
  }
  return result;
}

} // namespace ServerFold

} // namespace torvik::AgentSections
