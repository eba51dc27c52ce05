#pragma once

#include "model/AgentSection.h"
#include "model/ServerGroup.h"
#include "model/UsageWindow.h"
#include "probe/ClaudeConnector.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The counts at the end of a server or agent row, already worded.
struct CountsText {
  std::optional<std::string> words; ///< "9/12 tools"; none shows nothing
  std::string help;                 ///< what is spoken of the counts, may be empty
  std::string tip;                  ///< the tooltip: the help less what `words` shows, may be empty
  bool operator==(const CountsText&) const = default;
};

/// One entry of the Servers tab's list: a section header, the turned-off fold, or a server.
struct ServerListItem {
  enum class Kind { header, fold, server };

  std::string key; ///< "header:<section>", "fold", or "<section>|<server name>"
  Kind kind = Kind::server;
  std::string title;   ///< header: "Needs you", "Pinned", "All servers"
  int count = 0;       ///< header and fold: servers in the section
  bool isOpen = false; ///< fold: its rows are listed

  ServerGroup group;
  bool isPinned = false;
  bool isSelected = false;
  bool isChecking = false;
  bool asksYou = false;
  CountsText counts;

  bool operator==(const ServerListItem&) const = default;
};

/// One agent of the Agents tab.
struct AgentListItem {
  std::string key; ///< the agent label
  AgentSection section;
  bool isOpen = false;
  bool isSelected = false; ///< the keyboard stands on its header
  bool isDimmed = false;
  bool dividerAbove = false;
  int brokenCount = 0;
  std::string problemText; ///< "2 broken · 1 slow"; empty without problems
  std::optional<std::string> emptyLine;
  std::optional<std::string> restText;
  std::optional<std::string> callsLine;
  int foldHiddenCount = 0;                   ///< servers the folded list leaves out
  bool foldExpanded = false;                 ///< the user unfolded all servers
  std::optional<std::string> problemsReport; ///< what "Copy All Problems" copies; none hides it
  CountsText counts;

  bool operator==(const AgentListItem&) const = default;
};

/// One server row inside the open agent.
struct AgentServerItem {
  std::string key; ///< "server:" + the server name
  AgentServer server;
  std::optional<ServerGroup> group;
  bool isPinned = false;
  bool isSelected = false;
  bool isChecking = false;
  bool belowFold = false; ///< one of the rows the open fold shows below itself
  CountsText counts;
  bool operator==(const AgentServerItem&) const = default;
};

/// One connector of the Claude account, with Claude Code's calls of it when counted.
struct ConnectorItem {
  ClaudeConnector connector;
  std::optional<int64_t> calls;
  UsageWindow window = UsageWindow::off;
  bool operator==(const ConnectorItem&) const = default;
};

/// One online service of the "Managed online" section.
struct ManagedOnlineItem {
  std::string id;
  std::string name;
  std::string help;
  std::vector<std::string> names; ///< the server names the user listed for it
  bool operator==(const ManagedOnlineItem&) const = default;
};

/// The overview tiles, worded.
struct OverviewText {
  int inUse = 0;
  int toolsOff = 0;
  int toolsTotal = 0;
  int needYou = 0;
  bool hasBroken = false;
  std::string needLine;
  std::string checkingLine;
  std::string inUseLine;
  std::string toolsOffLine;
  std::string toolsOffSpoken;
  bool operator==(const OverviewText&) const = default;
};

/// Everything the panel draws, as the panel's state and the engine give it at one moment. The
/// views only draw it; every click goes back to the panel state as a `PanelAction`.
struct PanelView {
  std::string theme = "system"; ///< the stored "appTheme" text
  bool inGlassPanel = false;

  std::string tab = "servers"; ///< "servers" or "agents"
  std::string filter = "all";  ///< "all" or "problems"
  std::string query;
  bool isSearchOpen = false;
  int searchFocusRequest = 0;
  std::optional<std::string> selectedName;
  std::optional<std::string> selectedAgent;
  std::optional<std::string> expandedAgent;

  // What the engine knows.
  bool hasGroups = false;     ///< the engine has groups, hidden ones included
  bool anyVisible = false;    ///< some group is not hidden
  bool firstPassDone = false; ///< the first check pass has completed
  bool isChecking = false;    ///< a check runs, or the first pass has not completed
  bool hasBroken = false;     ///< some visible group is broken

  int needsYouCount = 0;
  int matchesOutsideFilter = 0; ///< servers the search finds that the needs-you filter leaves out
  std::optional<int> worstNeedsYouRank;
  bool showsUsageNote = false;
  bool showsWelcome = false;
  std::optional<std::string> undoHideName;
  std::string footerText;    ///< the status line (the compact summary while checking)
  std::string footerTooltip; ///< its help text

  OverviewText overview;

  std::vector<ServerListItem> serverRows;
  std::vector<AgentListItem> agentRows;
  std::vector<AgentServerItem> openAgentRows;

  // The account sections under the agents.
  bool includeClaudeConnectors = false;
  std::vector<ConnectorItem> connectors; ///< all of them; the view applies the filter
  std::optional<std::string> connectorsNote;
  std::vector<ManagedOnlineItem> managedOnline;

  bool operator==(const PanelView&) const = default;
};

} // namespace torvik
