#pragma once

#include "model/ServerSnapshot.h"
#include "platform/Date.h"
#include "status/TorvikStatus.h"

#include <optional>
#include <string>
#include <unicode/timezone.h>
#include <vector>

/// The two texts about one server that the panel copies: its details (Command-C) and the
/// "Ask an Agent" prompt, a request to investigate without changing anything that the user pastes
/// into a coding agent. Both are built from the status-file entry of the server.
///
/// Whoever can write a project file controls the names, paths and commands in them, and servers
/// write their own failure text: every name and target is kept on one line, config data and
/// server output sit inside fences the text cannot close, and secrets are masked over the whole
/// text.
namespace torvik::ServerReport {

/// The display labels of the agents that have torvik's own MCP server set up (by the name
/// "torvik" or "quabel", or by a command named "torvik-mcp" or "quabel-mcp"), first seen first.
std::vector<std::string> torvikAgents(const std::vector<ServerSnapshot>& servers);

/// The details: name, status, differences, transports, tools, last check and one entry per
/// declaration with its config file, target and the names (never values) of its variables and
/// headers. One field per line; not fenced.
std::string detailsText(const TorvikStatus::Server& server, Date now, const icu::TimeZone& zone);

/// What Command-C copies for a server that is not failing: the details inside a fence, masked.
std::string copyDetailsText(const TorvikStatus::Server& server, Date now, const icu::TimeZone& zone);

/// "is broken", "needs sign-in (…)", "has a config entry with no command or url", …; the reason and
/// what differs only with `includeReason`.
std::string problemClause(const TorvikStatus::Server& server, bool includeReason);

/// "2026-03-01 10:35 (5 min ago)".
std::string checkedText(Date checked, Date now, const icu::TimeZone& zone);

/// For each declaration with a failure: "- <agent>:", its failure as untrusted server output,
/// and what it runs.
std::vector<std::string> errorLines(const TorvikStatus::Server& server);

/// The ready-made request for an agent.
std::string askAgentPrompt(const TorvikStatus::Server& server,
                           const std::vector<std::string>& torvikAgents,
                           Date now,
                           const icu::TimeZone& zone);

} // namespace torvik::ServerReport
