#pragma once

#include "model/HealthState.h"
#include "model/ServerGroup.h"
#include "settings/ServerVisibility.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

/// The words and rows of the Servers tab: every server group, hidden ones included, with the
/// choice to pin, show or hide it in the panel.
namespace torvik::ServersPane {

inline constexpr std::string_view kTitle = "What the panel shows";
inline constexpr std::string_view kText =
    "Pin a server to keep it at the top of the panel, or hide it. Hidden servers leave the panel, but torvik "
    "still checks them and brings one back while it is broken.";
inline constexpr std::string_view kMarkedHelp =
    "Marked as intended: its agents are set up differently, and you marked that as intended. Right-click it "
    "in the panel and choose Unmark as Intended to flag it again.";
inline constexpr std::string_view kMarkedLabel = "Marked as intended";

/// One option of the three-way control: its value, title and symbol.
struct Option {
  ServerVisibility value;
  std::string_view title;
  std::string_view symbol;
};
inline constexpr Option kOptions[] = {
    {ServerVisibility::pinned, "Pinned", "pin"},
    {ServerVisibility::shown, "Shown", "eye"},
    {ServerVisibility::hidden, "Hidden", "eye.slash"},
};

/// One row.
struct Row {
  std::string name;
  HealthState markState = HealthState::unknown; ///< the state dot
  std::string markWord;                         ///< the dot's spoken word
  bool hidden = false;                          ///< the name is drawn dimmed
  std::string toolCount;                        ///< "3 tools"; empty without tools
  bool markedIntended = false;                  ///< shows the check mark with kMarkedHelp
  ServerVisibility visibility = ServerVisibility::shown;
  std::string controlLabel; ///< "Show <name> as"
  bool operator==(const Row&) const = default;
};

/// The groups in the order a file manager lists names (letter case ignored, numbers by value);
/// names that compare equal keep the engine's order.
std::vector<ServerGroup> sorted(std::vector<ServerGroup> groups);
/// The rows of the groups, in their order.
std::vector<Row> rows(const std::vector<ServerGroup>& groups,
                      const std::set<std::string>& pinned,
                      const std::set<std::string>& hidden);
/// The text of the empty list.
std::string emptyText(bool hasEngine, bool hasCompletedFirstPass);
/// "12 servers · 2 pinned · 1 hidden", over the groups given.
std::string footer(const std::vector<ServerGroup>& groups,
                   const std::set<std::string>& pinned,
                   const std::set<std::string>& hidden);

} // namespace torvik::ServersPane
