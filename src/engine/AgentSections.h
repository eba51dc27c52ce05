#pragma once

#include "model/AgentSection.h"
#include "model/GroupSource.h"
#include "model/PanelFilter.h"
#include "model/ServerGroup.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The Agents tab's model: one section per agent with the servers it declares, each in the state
/// it has for that agent, with a short note and a needs-you rank computed from that agent's own
/// declarations. Pure; the panel state builds it on every read and the status file's per-agent
/// rows come from it too.
namespace torvik::AgentSections {

/// The sections of the visible groups: an agent is kept when the trimmed query is blank, finds
/// one of its servers, or is contained in its label or display label; `problems` lists only
/// ranked servers but keeps every agent. `emptyAgents` are listed without servers unless an
/// agent of the same base label already declares some. Sorted: the "yul" agent last, more
/// problems first, then by display label.
std::vector<AgentSection> build(std::span<const ServerGroup> groups,
                                std::string_view query,
                                PanelFilter filter,
                                const std::vector<std::string>& emptyAgents);

/// One agent's row for a server: the fold of its declarations' states with their note, rank and
/// mark. `sources` are that agent's sources in the group, in the group's order.
AgentServer server(const ServerGroup& group, std::string_view agent, const std::vector<GroupSource>& sources);

/// Whether this agent's setup is one of those that differ from the others' (never for an agent
/// that launches servers its own way).
bool isOddOneOut(const ServerGroup& group, const std::vector<GroupSource>& sources);

/// The lowest rank over the servers of all sections; none when no server has one.
std::optional<int> worstRank(const std::vector<AgentSection>& sections);

/// The agent a section's label belongs to: the label before " · " and " (", so that a config
/// file of an agent found by the scan ("Cursor · work-mcp.json") belongs to that agent.
std::string agentOf(std::string_view label);

/// How many agents the sections that list servers belong to (`agentOf`), each counted once
/// however many config files it reads. The panel's overview, the Agents tab's footer and the
/// settings window's Agents pane count agents this way.
int agentCount(const std::vector<AgentSection>& sections);

/// The short line of the Agents tab's footer: "Checking…", "No agents found" or
/// "5 agents · 2 need you · 1 not checked", counting each agent once (an agent needs the user
/// when one of its sections does).
std::string compactSummary(const std::vector<AgentSection>& sections, bool checking);

/// How many servers an unfolded section shows before "show more".
inline constexpr int kFoldLimit = 5;

namespace ServerFold {

/// The rows a section shows and how many it leaves out.
struct Shown {
  std::vector<AgentServer> rows;
  int hiddenCount = 0;
  /// How many of `rows`, at their end, the open fold shows below itself: those the folded list
  /// leaves out.
  int belowFold = 0;
  bool operator==(const Shown&) const = default;
};

/// All servers when they fit the limit. Otherwise, folded, every ranked server and as many
/// unranked ones, in order, as leave the total at the limit; `expanded`, those rows and then the
/// ones they leave out, in order: the open fold stands between them, so the rows it adds come
/// below it, where the keyboard goes next, and the rows above it stay where they were.
Shown shown(const std::vector<AgentServer>& servers, bool expanded, int limit);

} // namespace ServerFold

} // namespace torvik::AgentSections
