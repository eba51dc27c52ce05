#pragma once

#include "helper/ToolFilterCore.h"
#include "platform/Expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace torvik::FilterProxy {

// torvik-mcp filter --hide-file <path> -- <command> [arguments]: starts the real server as a
// child and relays newline-delimited JSON-RPC both ways, removing hidden tools from tool lists and
// refusing calls to them.

/// Exit statuses of the proxy besides the child's own, as a shell gives them.
inline constexpr int kUsageStatus = 64;
inline constexpr int kNotExecutableStatus = 126;
inline constexpr int kNotFoundStatus = 127;

/// Runs the proxy with the arguments from "filter" on; never returns.
[[noreturn]] void run(const std::vector<std::string>& arguments);

/// Why a command cannot be started: nothing of that name (kNotFoundStatus), or a file or folder
/// that is there but cannot be run (kNotExecutableStatus).
struct Unresolved {
  int status = kNotFoundStatus;
  std::string message; ///< "could not find <command>", "<path> is not executable", …

  bool operator==(const Unresolved&) const = default;
};

/// The executable a command names: a path when it holds "/", else the first match on PATH (or
/// the default search path when PATH is not set). Where none qualifies, why not: a name that
/// only matches files without the execute permission is reported as not executable, as a shell
/// does.
Expected<std::string, Unresolved> resolve(const std::string& command, const char* pathVariable);

/// Writes "torvik-mcp filter: <message>" to standard error and ends the process.
[[noreturn]] void fail(std::string_view message, int status);

/// The bytes to send to the agent for one server line: nothing when the line goes as received.
std::optional<std::string> filtered(std::string_view line, const ToolFilterCore::ToolNames& hidden);

} // namespace torvik::FilterProxy
