#pragma once

#include "model/ServerGroup.h"
#include "probe/ClaudeConnector.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// Every number and line of the panel's three overview tiles: servers in use, what needs the
/// user, and tools turned off.
struct PanelOverview {
  int inUse = 0;                           ///< groups that are not off
  int agents = 0;                          ///< as handed in
  int toolsOff = 0;                        ///< hidden tools over the servers in use
  int toolsTotal = 0;                      ///< tools reported by the servers in use
  int toolsOffServers = 0;                 ///< servers in use with at least one hidden tool
  int needYou = 0;                         ///< servers that need the user; else connectors in trouble
  bool hasBroken = false;                  ///< a counted server is broken (or a counted connector fails)
  std::string needLine;                    ///< the breakdown under the needs-you number
  std::optional<std::string> checkingLine; ///< shown instead of needLine while a check runs

  /// "in 1 agent" or "across 3 agents".
  std::string inUseLine() const;
  /// "all tools on", "in 1 server", "in 3 servers".
  std::string toolsOffLine() const;
  /// "3 of 40", or the hidden count alone when no server reports tools.
  std::string toolsOffSpoken() const;

  /// The tiles over the visible groups. `hiddenTools` is asked once per group in use.
  static PanelOverview build(const std::vector<ServerGroup>& groups,
                             int agentCount,
                             const std::function<int(const ServerGroup&)>& hiddenTools,
                             bool checking,
                             const std::vector<ClaudeConnector>& connectors);
  /// "2 broken · 1 slow", or the first kind and "N more" when there are three kinds or more.
  static std::string needLineFor(const std::vector<ServerGroup>& groups, int connectors);

  bool operator==(const PanelOverview&) const = default;
};

} // namespace torvik
