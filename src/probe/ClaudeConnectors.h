#pragma once

#include "discovery/ClaudeProjectOff.h"
#include "probe/ClaudeConnector.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

class MonotonicClock;
struct ProcessServices;

/// The connectors of the user's Claude account, read from the text output of Claude Code's own
/// `claude mcp list`, with the Claude Code projects each one is switched off in.
namespace ClaudeConnectors {

/// What Claude Code prints before every account connector (and what begins their names in its
/// per-project lists of switched-off servers): the Claude web service's domain and one space.
inline constexpr std::string_view kMarker = ClaudeProjectOff::accountConnectorMarker;

/// The name the Claude web service goes by in every text about the account's connectors (the
/// marker above is how Claude Code prints it, not a name for the user).
inline constexpr std::string_view kWebServiceName = "Claude.ai";

/// Server name → the project folders that switch it off, as read from Claude Code's user file.
using SwitchedOff = std::map<std::string, std::vector<std::string>>;
/// Lower-cased connector name → short names of the projects that switch it off.
using OffProjects = std::map<std::string, std::vector<std::string>>;

/// The list, or why there is none.
struct LoadResult {
  std::optional<std::vector<ClaudeConnector>> connectors; ///< set for a list
  std::string message;                                    ///< why there is no list

  static LoadResult list(std::vector<ClaudeConnector> connectors) { return {std::move(connectors), {}}; }
  static LoadResult unavailable(std::string message) { return {std::nullopt, std::move(message)}; }
  bool operator==(const LoadResult&) const = default;
};

/// What loading needs; created once at start-up. The cache is the one discovery uses; the two
/// functions read Claude Code's switched-off servers from its user file through it and give the
/// short names of project folders (replaceable in tests).
struct Services {
  const ProcessServices& processes;
  const MonotonicClock& clock;
  ParsedFileCache& cache;
  std::function<SwitchedOff(const std::string& claudeJSONPath, ParsedFileCache& cache)> switchedOff =
      ClaudeProjectOff::byPathOfFile;
  std::function<std::vector<std::string>(const std::vector<std::string>& paths)> displayNames =
      ClaudeProjectOff::displayNames;
};

/// Runs `claude mcp list` and reads its connectors. Blocks the calling thread for at most the
/// time-out plus the teardown; `stop` ends the wait early.
LoadResult load(const std::string& claudeJSONPath,
                std::chrono::nanoseconds timeout,
                const Services& services,
                std::stop_token stop = {});

/// The connectors of the output in output order (the first of one name wins), without projects.
std::vector<ClaudeConnector> parse(std::string_view output);
/// The lower-cased host of the first word when it is an http or https address; else empty.
std::string host(std::string_view address);
/// The state that Claude Code's status wording describes.
ClaudeConnector::State state(std::string_view status);
/// True when some line of the output begins with the marker.
bool namesConnectors(std::string_view output);
/// The projects each connector is switched off in.
OffProjects
offProjects(const SwitchedOff& byPath,
            const std::function<std::vector<std::string>(const std::vector<std::string>&)>& displayNames);
/// The connectors with their projects, failing ones first, then those needing a sign-in, then the
/// rest, each group by name.
std::vector<ClaudeConnector> merged(std::vector<ClaudeConnector> connectors, const OffProjects& off);
/// "1 call", "1,234 calls"; nothing for no count or a count below 1.
std::optional<std::string> callsWord(std::optional<int64_t> count);

} // namespace ClaudeConnectors

} // namespace torvik
