#pragma once

#include "engine/PanelSections.h"
#include "model/AgentSection.h"
#include "model/ServerGroup.h"
#include "panel/ManagedOnline.h"
#include "panel/RowCounts.h"
#include "probe/ClaudeConnector.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// One row of the Servers tab: a section header, the turned-off fold, or a server.
struct ServerListRow {
  enum class Kind { header, fold, server };

  /// "header:<section>", "fold", or "<section>|<server name>" for a server.
  std::string key;
  Kind kind = Kind::server;
  PanelSection::Kind section = PanelSection::Kind::everythingElse;
  int count = 0;       ///< header and fold: the section's number of servers
  bool isOpen = false; ///< fold: its servers are listed

  // Server rows.
  ServerGroup group;
  bool isPinned = false;
  bool isSelected = false;
  bool isChecking = false;
  bool asksYou = false; ///< an agent's waiting ask concerns the server
  RowCounts counts;     ///< its tools, hidden tools and calls

  bool operator==(const ServerListRow&) const = default;
};

/// One agent of the Agents tab.
struct AgentListRow {
  std::string key; ///< the agent label
  AgentSection section;
  bool isOpen = false;       ///< the agent is unfolded (its servers are the open-agent rows)
  bool isSelected = false;   ///< the keyboard stands on the agent's row
  bool isDimmed = false;     ///< the problems filter shows it without problems
  bool dividerAbove = false; ///< the line between agents that need the user and the others
  std::string problemText;
  std::optional<std::string> emptyLine;
  std::optional<std::string> restText; ///< while the filter left servers out of the listed ones
  int foldHiddenCount = 0;             ///< servers the folded list leaves out
  bool foldExpanded = false;           ///< the user asked for all servers
  RowCounts counts;                    ///< its servers, those turned off and its calls

  bool operator==(const AgentListRow&) const = default;
};

/// One server row inside the unfolded agent.
struct AgentServerRow {
  std::string key; ///< "server:" + the server name
  AgentServer server;
  std::optional<ServerGroup> group; ///< the visible group of that name, if any
  bool isPinned = false;
  bool isSelected = false;
  bool isChecking = false;
  bool belowFold = false; ///< one of the rows the open fold shows below itself
  RowCounts counts;       ///< tools and calls for this agent alone

  bool operator==(const AgentServerRow&) const = default;
};

/// One connector of the Claude account.
struct ConnectorRow {
  std::string key; ///< the connector's name
  ClaudeConnector connector;
  bool operator==(const ConnectorRow&) const = default;
};

/// One service of the "Managed online" section, with the names the user typed for it.
struct ManagedOnlineRow {
  std::string key; ///< the service's id
  ManagedOnlineAgent agent;
  std::vector<std::string> names;
  bool operator==(const ManagedOnlineRow&) const = default;
};

} // namespace torvik
