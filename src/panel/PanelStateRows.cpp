/*
 * Builds the rows the panel draws from the engine's groups, the agents' sections, the connectors
 * and the recorded calls. publish replaces all the row lists and then lets the automatic filter
 * follow, if the results it depends on have changed. It is run by PanelState::Batch, whose loop
 * publishes once more when following the results changes the rows. The build functions only read
 * the state, so a row holds what was true at that publish.
 */
#include "engine/AgentSections.h"
#include "model/AgentBadge.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"
#include "panel/AgentSectionTexts.h"
#include "panel/PanelState.h"

#include <algorithm>
#include <map>

namespace torvik {

namespace {

constexpr std::string_view kNoUsageRecord = "No usage record for this agent";

/// The label a history files an agent's calls under: the whole label when it names a scanned
/// file after " · ", else none (the base label is used).
std::optional<std::string> recordedAs(const std::string& agent) {
  return agent.find(" \u00B7 ") == std::string::npos ? std::nullopt : std::optional<std::string>(agent);
}

// One name for each source in their order, repeats included: a server that one agent declares
// twice gives that name twice.
std::vector<std::string> usageAgents(const ServerGroup& group) {
  std::vector<std::string> agents;
  for (const auto& source : group.sources) {
    agents.push_back(AgentBadge::bareAgent(source.agent));
  }
  return agents;
}

} // namespace

UsageWindow PanelState::usageWindow() const {
  return AppPreferences::loadUsageWindow(*m_defaults);
}

void PanelState::publish() {
  m_serverRows.assign(buildServerRows());
  std::vector<AgentListRow> agents;
  std::vector<AgentServerRow> servers;
  buildAgentRows(agents, servers);
  m_agentRows.assign(std::move(agents));
  m_openAgentRows.assign(std::move(servers));

  std::vector<ConnectorRow> connectors;
  for (const auto& connector : m_connectors) {
    connectors.push_back(ConnectorRow{connector.name, connector});
  }
  m_connectorRows.assign(std::move(connectors));
  std::vector<ManagedOnlineRow> online;
  for (const auto& agent : managedOnline()) {
    online.push_back(ManagedOnlineRow{agent.id, agent, managedOnlineNames(agent)});
  }
  m_managedOnlineRows.assign(std::move(online));

  // What the automatic filter follows: a broken visible server, and the needs-you count.
  const auto& visible = visibleGroups();
  const bool broken = std::any_of(visible.begin(), visible.end(), [](const ServerGroup& group) {
    return group.state == HealthState::broken;
  });
  const std::pair<bool, int> results{broken, needsYouCount()};
  // With the same results as last time the filter is left as it is, so a publish for a mere
  // selection or search doesn't move it.
  if (m_lastResults != results) {
    // Stored before the call: a filter change there leads to another publish, which must find
    // these results known and not follow them again.
    m_lastResults = results;
    followResults();
  }
}

std::vector<ServerListRow> PanelState::buildServerRows() const {
  std::vector<ServerListRow> rows;
  const bool foldOpen = turnedOffIsOpen();
  const UsageWindow window = usageWindow();
  // Taken once, so that the calls in all rows are counted up to the same moment.
  const Date now = m_now();
  for (const auto& section : sections()) {
    const auto kind = std::string(rawValue(section.kind));
    const auto count = static_cast<int>(section.groups.size());
    // The fold row stands in for the header here and carries the count even while closed.
    if (section.kind == PanelSection::Kind::turnedOff) {
      ServerListRow fold;
      fold.key = "fold";
      fold.kind = ServerListRow::Kind::fold;
      fold.section = section.kind;
      fold.count = count;
      fold.isOpen = foldOpen;
      rows.push_back(std::move(fold));
      // Closed, the section adds no server rows at all.
      if (!foldOpen) {
        continue;
      }
    } else {
      ServerListRow header;
      header.key = "header:" + kind;
      header.kind = ServerListRow::Kind::header;
      header.section = section.kind;
      header.count = count;
      rows.push_back(std::move(header));
    }
    for (const auto& group : section.groups) {
      ServerListRow row;
      // The section is part of the key, so a server that moves to another section gets a new key
      // there.
      row.key = kind + "|" + group.name;
      row.kind = ServerListRow::Kind::server;
      row.section = section.kind;
      row.group = group;
      // Pins are kept by normalized name, while the selection and the running checks below compare
      // the name as it is spelled.
      row.isPinned = m_engine.pinnedNames().contains(normalizedName(group.name));
      row.isSelected = m_selectedName == group.name;
      row.isChecking = m_checkingNames.contains(group.name);
      row.asksYou = m_asks != nullptr && !m_asks->asks(group.name).empty();
      row.counts.tools = static_cast<int>(group.tools.size());
      row.counts.hidden = m_engine.hiddenToolCount(group.name, std::nullopt);
      row.counts.calls =
          m_usage != nullptr ? m_usage->count(group.name, usageAgents(group), window, now) : std::nullopt;
      row.counts.window = window;
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Fills a row for each section but server rows for the open agent only. The caller passes both
// lists in empty, as rows are only added.
void PanelState::buildAgentRows(std::vector<AgentListRow>& agents,
                                std::vector<AgentServerRow>& servers) const {
  const auto sections = agentSections();
  const auto open = openAgent(sections, m_expandedAgent);
  const UsageWindow window = usageWindow();
  const Date now = m_now();
  const bool counting = m_usage != nullptr && window != UsageWindow::off;

  // The pointers lead into the visible groups and are good only while those stay unchanged, so
  // they must not leave this function. Of two groups with one name the first is kept.
  std::map<std::string, const ServerGroup*> lookup;
  for (const auto& group : visibleGroups()) {
    lookup.try_emplace(group.name, &group);
  }

  // The divider goes above the first section without problems, and only when one with problems
  // comes before it. With 2, 1, 0 and 0 problems it is above index 2; with 0 and 0 there is none.
  std::optional<std::size_t> firstDimmed;
  if (m_filter == PanelFilter::problems) {
    const auto calm = std::find_if(sections.begin(), sections.end(),
                                   [](const AgentSection& section) { return section.problems().empty(); });
    if (calm != sections.begin() && calm != sections.end()) {
      firstDimmed = static_cast<std::size_t>(calm - sections.begin());
    }
  }

  for (std::size_t i = 0; i < sections.size(); ++i) {
    const AgentSection& section = sections[i];
    const std::string base = AgentBadge::bareAgent(section.agent);
    const auto recorded = recordedAs(section.agent);

    AgentListRow row;
    row.key = section.agent;
    row.section = section;
    row.isOpen = open == section.agent;
    row.isSelected = m_selectedAgent == section.agent;
    row.isDimmed = m_filter == PanelFilter::problems && section.problems().empty();
    // An empty firstDimmed equals no index, so no row gets a divider then.
    row.dividerAbove = firstDimmed == i;
    row.problemText = AgentSections::problemText(section);
    row.emptyLine = AgentSections::emptyLine(section);
    if (section.listed.size() < section.servers.size()) {
      row.restText = AgentSections::restText(section);
    }
    row.foldExpanded = m_expandedFoldAgents.contains(section.agent);
    const auto shown =
        AgentSections::ServerFold::shown(section.listed, row.foldExpanded, AgentSections::kFoldLimit);
    row.foldHiddenCount = shown.hiddenCount;
    // The unit below makes these numbers of servers: the agent's servers and those of them that
    // are off, not tools.
    row.counts.tools = static_cast<int>(section.servers.size());
    row.counts.hidden = section.offCount();
    row.counts.window = window;
    row.counts.unit = RowCounts::Unit::servers;
    // One server without a record leaves the total unknown: with 4, none and 3 calls the row gives
    // the reason and not 7. An agent without servers gets neither a number nor a reason.
    if (counting && !section.servers.empty()) {
      int64_t sum = 0;
      for (const auto& server : section.servers) {
        const auto calls = m_usage->count(base, server.name, window, recorded, now);
        if (!calls) {
          row.counts.noCallsReason = std::string(kNoUsageRecord);
          break;
        }
        sum += *calls;
      }
      if (!row.counts.noCallsReason) {
        row.counts.calls = sum;
      }
    }
    // Copied, not moved, because row.isOpen is read right after.
    agents.push_back(row);

    if (!row.isOpen) {
      continue;
    }
    // With 8 rows shown and 3 of them below the fold, this is 5, and the rows at 5, 6 and 7 are
    // marked.
    const std::size_t aboveFold = shown.rows.size() - static_cast<std::size_t>(shown.belowFold);
    for (std::size_t at = 0; at < shown.rows.size(); ++at) {
      const AgentServer& server = shown.rows[at];
      AgentServerRow serverRow;
      // The key needs no agent, since this list holds the servers of the open agent only.
      serverRow.key = "server:" + server.name;
      serverRow.server = server;
      serverRow.belowFold = at >= aboveFold;
      // A server that is not among the visible groups keeps an empty group, and its tool counts
      // are not filled in.
      if (const auto found = lookup.find(server.name); found != lookup.end()) {
        serverRow.group = *found->second;
      }
      serverRow.isPinned = m_engine.pinnedNames().contains(normalizedName(server.name));
      serverRow.isSelected = m_selectedName == server.name;
      serverRow.isChecking = m_checkingNames.contains(server.name);
      if (serverRow.group) {
        // Hidden tools are counted for this agent's own entries, unlike in the Servers tab, which
        // counts over them all. The whole label is compared, so entries from another scanned file
        // of the same agent stay out.
        std::set<std::string> ids;
        for (const auto& source : serverRow.group->sources) {
          if (source.agent == section.agent) {
            ids.insert(source.configID);
          }
        }
        serverRow.counts.tools = static_cast<int>(serverRow.group->tools.size());
        serverRow.counts.hidden = m_engine.hiddenToolCount(server.name, ids);
      }
      if (counting) {
        // No count means no record, which the reason tells apart from a server with 0 calls.
        serverRow.counts.calls = m_usage->count(base, server.name, window, recorded, now);
        if (!serverRow.counts.calls) {
          serverRow.counts.noCallsReason = std::string(kNoUsageRecord);
        }
      }
      serverRow.counts.window = window;
      servers.push_back(std::move(serverRow));
    }
  }
}

} // namespace torvik
