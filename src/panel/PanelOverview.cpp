/*
 * Condenses the visible server groups into the numbers and short lines of the overview tiles. One
 * pass counts servers and tools in use, a second picks the groups that need the user, and account
 * connectors are considered only when there are none. The chosen groups or connectors are then
 * worded by needLineFor, and a running check adds its own progress line beside that wording.
 */
#include "panel/PanelOverview.h"

#include "engine/PanelSections.h"
#include "engine/PanelText.h"

#include <algorithm>
#include <utility>

namespace torvik {

namespace {

bool hasReasonStarting(const ServerGroup& group, std::string_view prefix) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. Letter case counts.
  return std::any_of(group.issues.begin(), group.issues.end(),
                     [prefix](const ServerIssue& issue) { return issue.reason.rfind(prefix, 0) == 0; });
}

} // namespace

std::string PanelOverview::inUseLine() const {
  return agents == 1 ? "in 1 agent" : "across " + std::to_string(agents) + " agents";
}

std::string PanelOverview::toolsOffLine() const {
  if (toolsOff < 1) {
    return "all tools on";
  }
  return toolsOffServers == 1 ? "in 1 server" : "in " + std::to_string(toolsOffServers) + " servers";
}

std::string PanelOverview::toolsOffSpoken() const {
  // With no tools reported, the total is left out, so "3" is spoken rather than "3 of 0".
  return toolsTotal < 1 ? std::to_string(toolsOff)
                        : std::to_string(toolsOff) + " of " + std::to_string(toolsTotal);
}

PanelOverview PanelOverview::build(const std::vector<ServerGroup>& groups,
                                   int agentCount,
                                   const std::function<int(const ServerGroup&)>& hiddenTools,
                                   bool checking,
                                   const std::vector<ClaudeConnector>& connectors) {
  PanelOverview overview;
  overview.agents = agentCount;
  for (const auto& group : groups) {
    // Groups that are off add neither tools nor hidden tools; unknown ones still count as in use.
    if (group.state == HealthState::off) {
      continue;
    }
    ++overview.inUse;
    overview.toolsTotal += static_cast<int>(group.tools.size());
    // An empty callback counts as nothing hidden.
    const int hidden = hiddenTools ? hiddenTools(group) : 0;
    if (hidden > 0) {
      overview.toolsOff += hidden;
      ++overview.toolsOffServers;
    }
  }

  std::vector<ServerGroup> needs;
  std::copy_if(groups.begin(), groups.end(), std::back_inserter(needs),
               [](const ServerGroup& group) { return PanelSections::needsYouRank(group).has_value(); });
  // Servers and connectors are never added together: with one server in need, failing connectors
  // leave the number, the broken flag and the line untouched.
  if (!needs.empty()) {
    overview.needYou = static_cast<int>(needs.size());
    overview.hasBroken = std::any_of(needs.begin(), needs.end(), [](const ServerGroup& group) {
      return group.state == HealthState::broken;
    });
    overview.needLine = needLineFor(needs, 0);
  } else {
    // Nothing of the user's own needs them: the account's connectors in trouble stand in.
    const auto troubled =
        static_cast<int>(std::count_if(connectors.begin(), connectors.end(), [](const auto& one) {
          return one.state == ClaudeConnector::State::failing ||
                 one.state == ClaudeConnector::State::needsSignIn;
        }));
    overview.needYou = troubled;
    // A connector that only needs sign-in is counted above but does not set the broken flag.
    overview.hasBroken = std::any_of(connectors.begin(), connectors.end(), [](const ClaudeConnector& one) {
      return one.state == ClaudeConnector::State::failing;
    });
    overview.needLine = needLineFor({}, troubled);
  }

  if (checking) {
    const auto total = static_cast<int>(groups.size());
    const auto done =
        static_cast<int>(std::count_if(groups.begin(), groups.end(), [](const ServerGroup& group) {
          return group.state != HealthState::unknown;
        }));
    // Every group counts here, including those that are off, which pass as done. Ten groups with
    // four unknown give "Checking 6 of 10". Once none is unknown, or with no groups, the line has
    // no numbers.
    overview.checkingLine = done < total ? "Checking " + std::to_string(done) + " of " + std::to_string(total)
                                         : std::string("Checking\u2026");
  }
  return overview;
}

std::string PanelOverview::needLineFor(const std::vector<ServerGroup>& groups, int connectors) {
  int broken = 0;
  int signIn = 0;
  int degraded = 0;
  int badConfig = 0;
  int differs = 0;
  int lost = 0;
  // Expects groups already chosen as needing the user: a healthy one without session drops is
  // taken as set up differently, with no further test. The sign-in and bad config kinds hang on
  // how the reason text begins, so rewording those reasons would move such groups to "slow".
  for (const auto& group : groups) {
    if (group.state == HealthState::broken) {
      ++broken;
    } else if (group.state == HealthState::degraded) {
      ++degraded;
      if (hasReasonStarting(group, "Needs authentication")) {
        ++signIn;
      } else if (hasReasonStarting(group, "Not checked: no command or url in the config")) {
        ++badConfig;
      }
    } else if (group.state == HealthState::healthy) {
      (group.sessionDrops.empty() ? differs : lost) += 1;
    }
  }
  // The order decides which kind is named first. Sign-in and bad config are also in the degraded
  // count, so they are subtracted: five degraded with two sign-ins and one bad config leave two
  // slow.
  const std::pair<int, std::string> kinds[] = {
      {broken, "broken"},
      {signIn, "sign-in"},
      {degraded - signIn - badConfig, "slow"},
      {badConfig, "bad config"},
      {differs, "set up differently"},
      {lost, "lost in a session"},
      {connectors, connectors == 1 ? "connector" : "connectors"},
  };
  std::vector<std::pair<int, std::string>> entries;
  for (const auto& kind : kinds) {
    if (kind.first >= 1) {
      entries.push_back(kind);
    }
  }
  const auto entryText = [](const std::pair<int, std::string>& entry) {
    return std::to_string(entry.first) + " " + entry.second;
  };
  if (entries.empty()) {
    return "";
  }
  if (entries.size() <= 2) {
    std::vector<std::string> parts;
    for (const auto& entry : entries) {
      parts.push_back(entryText(entry));
    }
    return PanelText::joined(parts);
  }
  // Adds up servers, not kinds: 2 broken, 1 sign-in and 3 slow become "2 broken · 4 more".
  int more = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    more += entries[i].first;
  }
  return entryText(entries.front()) + " \u00B7 " + std::to_string(more) + " more";
}

} // namespace torvik
