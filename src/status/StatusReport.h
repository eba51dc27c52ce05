#pragma once

#include "platform/Date.h"
#include "status/AgentAsk.h"
#include "status/AskRecord.h"
#include "status/StatusLoad.h"
#include "status/TorvikStatus.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// Plain-text reports built from the status file, shared by the application and torvik-mcp.
/// Every function is pure: the current time comes in as `now`.
namespace torvik::StatusReport {

/// Tells whether the application that wrote the given status still runs.
using IsRunning = std::function<bool(const TorvikStatus&)>;

// Status and problem reports.

/// The listed servers that need attention: broken first, then slow, then needing sign-in,
/// then the rest, each group in file order.
std::vector<TorvikStatus::Server> problems(const TorvikStatus& status);
/// The same, pointing into the document instead of copying every problem.
std::vector<const TorvikStatus::Server*> problemsIn(const TorvikStatus& status);
/// The check interval in words: "only when asked", "every minute", "every 5 min", …
std::string intervalText(int64_t seconds);
/// One sentence when the snapshot should not be taken at face value, or nothing.
std::optional<std::string> freshnessNote(const TorvikStatus& status, Date now, bool isRunning);
/// The answer of torvik_status.
std::string statusText(const StatusLoad& load, Date now, const IsRunning& isRunning);
/// The answer of torvik_problems.
std::string problemsText(const StatusLoad& load, Date now, const IsRunning& isRunning);
/// The problem listing (also the body of status.md).
std::vector<std::string> problemLines(const TorvikStatus& status, Date now);
/// A name or other field on its line: invisible characters out, every control character and line
/// break shown as a mark (`VisibleText::line`); nothing is trimmed, collapsed or cut.
std::string oneLine(std::string_view text);
/// The comparison key of a server or tool name (the same key as the application's).
std::string normalized(std::string_view name);

// Server report.

/// Server- or tool-produced text inside a labelled fence longer than any backtick run in it.
std::vector<std::string> untrustedBlock(std::string_view text, std::string_view indent);
/// At most 40 names on one line, then ", and N more".
std::string toolNames(const std::vector<std::string>& names);
/// The tool usage lines for a usage window ("7 days", "30 days", "all time"), or the
/// "not counted" line when either is absent.
std::vector<std::string> toolCallLines(const std::optional<std::vector<TorvikStatus::ToolCalls>>& calls,
                                       const std::optional<std::string>& window);
/// One server's block: numbered and short in the problem listing, unnumbered and full for
/// torvik_server.
std::vector<std::string> serverLines(const TorvikStatus::Server& server,
                                     std::optional<int64_t> number,
                                     bool full,
                                     Date now,
                                     const std::optional<std::string>& usageWindow);
/// The answer of torvik_server.
std::string serverText(const StatusLoad& load, std::string_view name, Date now, const IsRunning& isRunning);

// Ask and switch reports.

/// The outcome of checking an agent's request against the status.
struct AskCheck {
  /// The request may be stored, with the names as the status spells them.
  struct Accepted {
    std::string server;
    std::optional<std::string> tool; ///< set only for hiding or showing a tool
    bool operator==(const Accepted&) const = default;
  };
  /// The request is refused with one sentence for the agent.
  struct Refused {
    std::string sentence;
    bool operator==(const Refused&) const = default;
  };

  std::variant<Accepted, Refused> value;
  bool operator==(const AskCheck&) const = default;
};

/// The asks and their outcomes, newest first; no lines when there are none.
std::vector<std::string> askLines(const std::optional<std::vector<AskRecord>>& asks, Date now);
/// The answer of torvik_switches.
std::string switchesText(const StatusLoad& load, Date now, const IsRunning& isRunning);
/// Checks a request against the status before it is stored.
AskCheck checkAsk(const TorvikStatus& status,
                  std::string_view server,
                  const std::optional<std::string>& tool,
                  AgentAsk::Action action);
/// The answer of a successful torvik_ask.
std::string askedText(const AgentAsk& ask, bool running);

} // namespace torvik::StatusReport
