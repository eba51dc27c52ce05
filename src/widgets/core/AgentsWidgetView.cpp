/*
 * Turns a timeline entry into the texts, cells and ring arcs that an agents widget shows.
 * content() takes the agents that fit from shownAgents() and makes a cell of each; sizes other
 * than small also get the agent count, filler columns, a line on the remaining agents and the time
 * of the check. No state is kept, and the time and zone are passed in.
 */
#include "widgets/core/AgentsWidgetView.h"

#include "platform/Numbers.h"
#include "widgets/core/SaturatingCount.h"
#include "widgets/core/WidgetTexts.h"

#include <set>

namespace torvik::AgentsWidgetView {
namespace {

AgentCell cellOf(const TorvikWidgetSnapshot::Agent& agent, WidgetFamily family) {
  AgentCell cell;
  cell.name = agent.name;
  cell.logo = AgentRing::logo(agent);
  cell.initial = AgentRing::initial(agent.name);
  cell.ring.counts = AgentRing::counts(agent);
  cell.ring.arcs = RingArcs::arcs(cell.ring.counts.broken, cell.ring.counts.attention, cell.ring.counts.fine,
                                  cell.ring.counts.quiet);
  cell.ring.accessibilityLabel = WidgetRing::accessibilityLabel(cell.ring.counts);
  cell.countWords = WidgetTexts::countWords(agent);
  const std::string problems = WidgetTexts::needAttention(agent.problemCount);
  // The small size leaves the server counts out of the spoken label; the other sizes read them
  // between the name and the problems.
  cell.accessibilityLabel = family == WidgetFamily::systemSmall
                                ? agent.name + ", " + problems
                                : agent.name + ", " + cell.countWords + " servers, " + problems;
  return cell;
}

} // namespace

std::string headline(const TorvikWidgetSnapshot& snapshot) {
  return WidgetTexts::countedHeadline(snapshot);
}

std::optional<std::string> moreLine(const TorvikWidgetSnapshot& snapshot,
                                    const std::vector<TorvikWidgetSnapshot::Agent>& shown) {
  // Agents, as `agentCount` counts them: an agent shown by one of its rows is not one more,
  // whether a row of its other config files shows or not.
  std::set<std::string> shownAgents;
  for (const auto& agent : shown) {
    shownAgents.insert(TorvikWidgetSnapshot::agentOf(agent.name));
  }
  // Distinct agents, not rows: with an agentCount of 7 and three rows that belong to two agents,
  // the line says "5 more agents".
  const auto count = static_cast<int64_t>(shownAgents.size());
  // Without a total, or with one the shown agents already reach, there is no line.
  if (!snapshot.agentCount || *snapshot.agentCount <= count) {
    return std::nullopt;
  }
  const int64_t more = SaturatingCount::subtract(*snapshot.agentCount, count);
  std::string line = Numbers::text(more) + (more == 1 ? " more agent" : " more agents");
  // Only the last shown row is looked at, so the words hold only if the snapshot lists agents with
  // problems first.
  if (!shown.empty() && shown.back().problemCount == 0) {
    line += ", all fine";
  }
  return line;
}

std::vector<TorvikWidgetSnapshot::Agent> shownAgents(const TorvikWidgetSnapshot& snapshot,
                                                     WidgetFamily family) {
  // The whole list when it fits, else as many as there is room for.
  const std::size_t room = family == WidgetFamily::systemSmall ? 4 : kMediumColumns;
  const auto& all = snapshot.agents;
  return all.size() <= room ? all : std::vector(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(room));
}

AgentsWidgetContent
content(const TorvikWidgetEntry& entry, WidgetFamily family, Date now, const icu::TimeZone& zone) {
  AgentsWidgetContent content;
  content.family = family;
  content.stale = entry.isStale();
  // Returned with just the family and the stale flag filled in, before `empty` is cleared.
  if (!entry.snapshot || entry.snapshot->agents.empty()) {
    return content;
  }
  const TorvikWidgetSnapshot& snapshot = *entry.snapshot;
  content.empty = false;
  content.headline = headline(snapshot);
  const auto shown = shownAgents(snapshot, family);
  for (const auto& agent : shown) {
    content.agents.push_back(cellOf(agent, family));
  }
  if (family == WidgetFamily::systemSmall) {
    return content;
  }
  if (snapshot.agentCount) {
    content.agentCountText =
        Numbers::text(*snapshot.agentCount) + (*snapshot.agentCount == 1 ? " agent" : " agents");
  }
  // The sizes are unsigned, so the comparison keeps the difference from wrapping below zero. Two
  // agents fewer than kMediumColumns give two fillers.
  content.fillers = shown.size() < kMediumColumns ? kMediumColumns - shown.size() : 0;
  if (const auto more = moreLine(snapshot, shown)) {
    content.moreText = *more + " \u00B7";
  }
  content.checkedAt = WidgetTexts::checkedAt(snapshot.generated, content.stale, now, zone);
  return content;
}

} // namespace torvik::AgentsWidgetView
