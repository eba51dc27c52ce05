#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::ToolFilterCore {

// The wrapped command line with which an agent starts torvik-mcp as a tool filter in front of
// a real server: filter --hide-file <path> -- <command> [arguments]. Discovery, the filter
// installation and the proxy all read it through here; the proxy's message rules live with the
// helper executable.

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

// The hide file: the tool names a wrapped server hides, kept by the application and read by the
// filter proxy on every start.

/// A set of tool names; looked up with views so that a line's bytes need no copy.
using ToolNames = std::set<std::string, std::less<>>;

/// The hidden names of a hide file's text: its "hide" array's non-empty strings. Nothing when the
/// text is absent or is not an object with a "hide" array.
std::optional<ToolNames> parsedHidden(std::optional<std::string_view> fileText);

/// The hide file's text as the application writes it: names sorted, one per line.
std::string fileText(const ToolNames& hidden);

} // namespace torvik::ToolFilterCore
