#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvik::FilterCommandLine {

// The wrapped command line with which an agent starts torvik-mcp as a tool filter in front of
// a real server: filter --hide-file <path> -- <command> [arguments]. Discovery, the filter
// installation and the proxy all read it through here; the proxy's message rules live with the
// helper executable (ToolFilterCore).

/// The parsed wrapped command line.
struct Invocation {
  std::string hideFile;               ///< as written in the argument list
  std::string command;                ///< the real server's command, as written
  std::vector<std::string> arguments; ///< the real server's own arguments, unchanged

  bool operator==(const Invocation&) const = default;
};

/// Recognises exactly "filter", "--hide-file", a non-empty path, "--", a non-empty command and
/// any further arguments; anything else gives nothing.
std::optional<Invocation> invocation(const std::vector<std::string>& arguments);

/// The wrapped argument list for a hide file and a real command line.
std::vector<std::string> wrappedArguments(const std::string& hideFile,
                                          const std::string& command,
                                          const std::vector<std::string>& arguments);

} // namespace torvik::FilterCommandLine
