#pragma once

#include "widgets/core/TorvikWidgetEntry.h"
#include "widgets/core/TorvikWidgetsBundle.h"
#include "widgets/core/WidgetRings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unicode/timezone.h>
#include <vector>

namespace torvik {

/// One agent's ring with what is written under and about it.
struct AgentCell {
  std::string name;
  std::optional<std::string> logo; ///< a plain asset name, else the initial is drawn
  std::string initial;
  RingLook ring;
  std::string countWords;         ///< under the ring (medium only)
  std::string accessibilityLabel; ///< the cell's spoken text

  bool operator==(const AgentCell&) const = default;
};

/// What the agents widget draws for one entry and family: a headline over a grid of two columns
/// (small), or a header, one row of rings with their counts and a footer (medium).
struct AgentsWidgetContent {
  bool empty = true; ///< no snapshot, or one without agents
  bool stale = false;
  WidgetFamily family = WidgetFamily::systemSmall;
  std::string headline;
  std::string agentCountText; ///< "7 agents" beside the medium headline; empty when unknown
  std::vector<AgentCell> agents;
  std::size_t fillers = 0; ///< empty columns after the agents, so that few keep the spacing of five
  std::string moreText;    ///< "2 more agents, all fine ·"; empty when all are shown
  std::string checkedAt;

  bool operator==(const AgentsWidgetContent&) const = default;
};

namespace AgentsWidgetView {

/// Columns of the medium row.
inline constexpr std::size_t kMediumColumns = 5;

/// "Checking…", "All fine", "1 needs you" or "3 need you".
std::string headline(const TorvikWidgetSnapshot& snapshot);
/// "2 more agents" (", all fine" when the last shown has no problems): the agents none of whose
/// rows is shown; none when every agent is shown or the number of agents is unknown.
std::optional<std::string> moreLine(const TorvikWidgetSnapshot& snapshot,
                                    const std::vector<TorvikWidgetSnapshot::Agent>& shown);
/// The agents a family has room for: up to four in the small grid, five in the medium row.
std::vector<TorvikWidgetSnapshot::Agent> shownAgents(const TorvikWidgetSnapshot& snapshot,
                                                     WidgetFamily family);
AgentsWidgetContent
content(const TorvikWidgetEntry& entry, WidgetFamily family, Date now, const icu::TimeZone& zone);

} // namespace AgentsWidgetView
} // namespace torvik
