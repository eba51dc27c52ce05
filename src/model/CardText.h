#pragma once

#include "model/GroupSource.h"
#include "model/MCPToolInfo.h"
#include "model/ServerGroup.h"
#include "model/SessionDrop.h"
#include "model/SwitchPlan.h"
#include "model/ToolUsage.h"
#include "model/UsageWindow.h"
#include "platform/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unicode/timezone.h>
#include <vector>

/// The wording of a server's detail card: every sentence, title, count line and note it shows
/// about one server group, as pure functions. English only, built from fixed fragments, names
/// and plain decimal numbers; agent names pass through AgentBadge::displayLabel.
namespace torvik::CardText {

/// The problem boxes a card can show, in this order.
enum class Problem { why, differs, marked };

/// The offer of one switch that acts on every agent that declares the server.
struct EverywhereSwitch {
  bool turnOn = false; ///< the switch turns the server on
  int64_t count = 0;   ///< the number of agents it acts on

  /// "Turn on in all 3" / "Turn off in all 3".
  std::string actionTitle() const;

  bool operator==(const EverywhereSwitch&) const = default;
};

/// One tool line of the card, identified by the tool's name.
struct ToolRow {
  MCPToolInfo tool;
  std::optional<int64_t> calls;      ///< calls in the usage window; absent when usage is not counted
  std::optional<int64_t> lastDay;    ///< day index of the last call
  bool hiddenEverywhere = false;     ///< hidden in every declaration that keeps a hidden-tools list
  std::vector<std::string> hiddenIn; ///< display names of the agents hiding it, sorted ascending

  bool operator==(const ToolRow&) const = default;
};

/// The tool list split in three.
struct ToolSections {
  std::vector<ToolRow> usedRows;   ///< shown first
  std::vector<ToolRow> unusedRows; ///< no call in the usage window
  std::vector<ToolRow> hiddenRows; ///< hidden everywhere

  bool operator==(const ToolSections&) const = default;
};

/// The rows of the "used by" block and how many of them are folded away.
struct UsedByRows {
  std::vector<GroupSource> rows;
  int64_t folded = 0;

  bool operator==(const UsedByRows&) const = default;
};

// Prose helpers.

/// "a", "a and b", "a, b and c" (no comma before "and"); empty for no names.
std::string list(const std::vector<std::string>& names);
/// The path with the home folder written as "~"; unchanged outside the home or with an empty home.
std::string shortPath(std::string_view path, std::string_view home);
/// The agent label behind a display name ("Claude Code" gives "Code"); other texts unchanged.
std::string agentLabel(std::string_view displayName);
/// The distinct transports of the group's sources in first-seen order, joined with " / ".
std::string transports(const ServerGroup& group);

// Card header and problem boxes.

/// The grey line under the card's title: tools · transports · check age [· slow-start note].
std::string subLine(const ServerGroup& group, Date now);
/// "Slow to start (over N s)" for a positive value; none otherwise.
std::optional<std::string> slowStartNote(std::optional<double> seconds);
/// The problem boxes of the group: at most two.
std::vector<Problem> problems(const ServerGroup& group);
/// The title of the box that explains why the server fails.
std::string whyTitle(const ServerGroup& group);
/// One line per issue: display name of its label, ": ", its reason.
std::vector<std::string> whyLines(const ServerGroup& group);
/// The config file of the first failing source that has one, as stored.
std::optional<std::string> failingConfigPath(const ServerGroup& group);
/// The sentence about agents that set the server up differently; empty without differences.
std::string differsSentence(const ServerGroup& group);
/// One agent's line about the difference, from that agent's point of view.
std::string differsLine(const ServerGroup& group, std::string_view agent);

// Notes.

/// The note about servers lost in open Claude Code sessions; none for no drops.
std::optional<std::string> sessionDropNote(const std::vector<SessionDrop>& drops, Date now);
/// The note for servers that run in an agent's cloud.
std::string cloudNote(const std::vector<std::string>& agents, std::string_view cloud);
/// The note for declarations whose scanned file waits for the user's OK; none when there are none.
std::optional<std::string> awaitingFileNote(const ServerGroup& group, std::string_view home);
/// The warning for sources that send keys over plain http to a remote host; none when none do.
std::optional<std::string> plainHTTPWarning(const ServerGroup& group);
/// Each environment name followed by "=••••".
std::vector<std::string> maskedEnv(const std::vector<std::string>& names);
/// Each header name followed by ": ••••".
std::vector<std::string> maskedHeaders(const std::vector<std::string>& names);

// Switches.

/// The switch over every switchable agent; none with fewer than two.
std::optional<EverywhereSwitch> everywhereSwitch(const ServerGroup& group);
/// The notice for agents that cannot hide single tools but could use the filter.
std::optional<std::string> filterNotice(const ServerGroup& group);
/// The line for agents whose tools already go through the filter.
std::optional<std::string> filteredLine(const ServerGroup& group);
/// The notes under a switch preview: the plan's problems and what it leaves alone.
std::vector<std::string> switchNotes(const SwitchPlan& plan);

// The block of agents that use the server.

/// "Used by · N agent(s)".
std::string usedByTitle(const ServerGroup& group);
/// The sources, differing first, then failing, then the rest (stable).
std::vector<GroupSource> usedByOrder(const ServerGroup& group);
/// The ordered sources; folded to four rows when not expanded.
UsedByRows usedByRows(const ServerGroup& group, bool expanded);

// Tools.

/// Splits the tools into used, unused and hidden rows. `usage` is keyed by normalized tool name,
/// `hidden` maps a config id to its hidden tool names, `labels` a config id to its agent label.
ToolSections toolSections(const std::vector<MCPToolInfo>& tools,
                          const std::optional<std::map<std::string, ToolUsage>>& usage,
                          const std::map<std::string, std::set<std::string>>& hidden,
                          const std::map<std::string, std::string>& labels);
/// "Tools · N" or "Tools · on/N on".
std::string toolsTitle(int64_t count, int64_t hidden);
/// The title of the unused rows: "Not used in 7 days", … or "Never used".
std::string unusedTitle(UsageWindow window);
/// The column title of call counts; none when counting is off.
std::optional<std::string> callsWindowTitle(UsageWindow window);
/// "Show N more tool(s)".
std::string showMoreHelp(int64_t folded);
/// When a tool was last used, in days or as an English date in `zone`; none without a day.
std::optional<std::string> lastUsed(std::optional<int64_t> lastDay, Date now, const icu::TimeZone& zone);

namespace detail {
/// Appends the name unless the list already holds it (shared by the card text's sources).
void appendUnique(std::vector<std::string>& names, const std::string& name);
} // namespace detail

} // namespace torvik::CardText
