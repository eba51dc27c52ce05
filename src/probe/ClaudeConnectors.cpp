/*
 * Runs `claude mcp list`, picks the account connectors out of its text and adds the projects that
 * switch each one off. load drives the chain: parse turns marked lines into connectors,
 * offProjects regroups the switched-off servers by connector name, and merged joins the two and
 * sorts. Both sides meet on the trimmed, lower-cased name without the marker, so a change to that
 * key must be made on both. When nothing parses, load tells an unreadable list from an empty one
 * and from a failed command.
 */
#include "probe/ClaudeConnectors.h"

#include "platform/MonotonicClock.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/URLComponents.h"
#include "platform/Unicode.h"
#include "probe/HeadersHelper.h"
#include "probe/SSEDataLines.h"
#include "process/OneShotCommand.h"
#include "process/PathResolver.h"
#include "process/ProcessRunner.h"

#include <algorithm>
#include <memory>
#include <set>

namespace torvik::ClaudeConnectors {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

std::vector<std::string> lines(std::string_view output) {
  std::vector<std::string> all = SSEDataLines::splitAllNewlines(output);
  std::erase_if(all, [](const std::string& line) { return line.empty(); });
  return all;
}

bool contains(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

// Sort key for merged, lowest first. Connected and unknown share a rank, so they are mixed and
// ordered by name.
int rank(ClaudeConnector::State state) {
  switch (state) {
  case ClaudeConnector::State::failing:
    return 0;
  case ClaudeConnector::State::needsSignIn:
    return 1;
  default:
    return 2;
  }
}

} // namespace

std::string host(std::string_view address) {
  std::string_view word;
  for (std::size_t start = 0; start < address.size();) {
    const auto end = std::min(address.find(' ', start), address.size());
    if (end > start) {
      word = address.substr(start, end - start);
      break;
    }
    start = end + 1;
  }
  const auto parts = URLComponents::parse(word);
  if (!parts || !parts->scheme || !parts->host || parts->host->empty()) {
    return {};
  }
  const std::string scheme = Unicode::lowercased(*parts->scheme);
  if (scheme != "http" && scheme != "https") {
    return {};
  }
  std::string found = Unicode::lowercased(*parts->host);
  // An IPv6 host in brackets loses them; a bare "[]" is too short and stays as it is.
  if (found.size() > 2 && found.front() == '[' && found.back() == ']') {
    found = found.substr(1, found.size() - 2);
  }
  return found;
}

// The order of the tests matters: "disconnected" and "not connected" both contain "connected", so
// failures must be ruled out before it. Sign-in wording goes first of all, so "Failed:
// unauthorized" gives needsSignIn. A status that matches nothing, such as an empty one, is
// unknown.
ClaudeConnector::State state(std::string_view status) {
  const std::string lower = Unicode::lowercased(status);
  if (contains(lower, "needs auth") || contains(lower, "sign in") || contains(lower, "unauthorized")) {
    return ClaudeConnector::State::needsSignIn;
  }
  if (contains(lower, "failed") || contains(lower, "error") || contains(lower, "disconnected") ||
      contains(lower, "not connected")) {
    return ClaudeConnector::State::failing;
  }
  if (contains(status, "\u2718") || contains(status, "\u2717")) {
    return ClaudeConnector::State::failing;
  }
  if (contains(lower, "connected")) {
    return ClaudeConnector::State::connected;
  }
  return ClaudeConnector::State::unknown;
}

// A line counts when it begins with the marker and has a name followed by ": ". After the marker,
// "Docs: ADDRESS - Connected" gives the name "Docs", the address and the status "Connected"; other
// lines are skipped silently.
std::vector<ClaudeConnector> parse(std::string_view output) {
  std::vector<ClaudeConnector> found;
  std::set<std::string> taken;
  for (const std::string& raw : lines(output)) {
    const std::string_view line = Text::trimSpacesAndTabs(raw);
    if (line.rfind(kMarker, 0) != 0) {
      continue;
    }
    const auto separator = line.find(": ", kMarker.size());
    if (separator == std::string_view::npos) {
      continue;
    }
    const std::string name(Text::trimSpacesAndTabs(line.substr(kMarker.size(), separator - kMarker.size())));
    // insert reports false for a name already seen in any letter case, so a "docs" after "Docs" is
    // dropped.
    if (name.empty() || !taken.insert(Unicode::lowercased(name)).second) {
      continue;
    }
    const std::string_view rest = line.substr(separator + 2);
    // The last " - " is the split, so an earlier one stays in the address. With none, the status
    // is empty and the state becomes unknown.
    const auto dash = rest.rfind(" - ");
    const std::string_view address = dash == std::string_view::npos ? rest : rest.substr(0, dash);
    const std::string_view status =
        dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 3);
    found.push_back(ClaudeConnector{name, host(address), state(status), {}});
  }
  return found;
}

// Looser than parse: a marked line that cannot be split still counts, which is how load notices a
// changed wording.
bool namesConnectors(std::string_view output) {
  const auto all = lines(output);
  return std::any_of(all.begin(), all.end(), [](const std::string& line) {
    return Text::trimSpacesAndTabs(line).rfind(kMarker, 0) == 0;
  });
}

// Server names that differ only in letter case or outer blanks share one key, and their folders go
// into one set, which sorts them and removes duplicates. Servers without the marker are not
// account connectors and are skipped. Without a displayNames function the full paths are kept.
OffProjects
offProjects(const SwitchedOff& byPath,
            const std::function<std::vector<std::string>(const std::vector<std::string>&)>& displayNames) {
  std::map<std::string, std::set<std::string>> paths;
  for (const auto& [server, projects] : byPath) {
    if (server.rfind(kMarker, 0) != 0) {
      continue;
    }
    const std::string key =
        Unicode::lowercased(Text::trimSpacesAndTabs(std::string_view(server).substr(kMarker.size())));
    if (key.empty()) {
      continue;
    }
    paths[key].insert(projects.begin(), projects.end());
  }
  OffProjects off;
  for (const auto& [key, set] : paths) {
    const std::vector<std::string> sorted(set.begin(), set.end());
    off[key] = displayNames ? displayNames(sorted) : sorted;
  }
  return off;
}

std::vector<ClaudeConnector> merged(std::vector<ClaudeConnector> connectors, const OffProjects& off) {
  for (ClaudeConnector& connector : connectors) {
    const auto found = off.find(Unicode::lowercased(connector.name));
    connector.offProjects = found == off.end() ? std::vector<std::string>() : found->second;
  }
  // Names in the user's language order, letter case ignored.
  const auto before = [](const std::string& a, const std::string& b) {
    return Unicode::localizedCaseInsensitiveCompare(a, b) < 0;
  };
  // Stable, so connectors with equal rank and equal names keep their incoming order.
  std::stable_sort(connectors.begin(), connectors.end(),
                   [&](const ClaudeConnector& a, const ClaudeConnector& b) {
                     if (rank(a.state) != rank(b.state)) {
                       return rank(a.state) < rank(b.state);
                     }
                     return before(a.name, b.name);
                   });
  return connectors;
}

std::optional<std::string> callsWord(std::optional<int64_t> count) {
  if (!count || *count < 1) {
    return std::nullopt;
  }
  return Numbers::grouped(*count) + (*count == 1 ? " call" : " calls");
}

LoadResult load(const std::string& claudeJSONPath,
                std::chrono::nanoseconds timeout,
                const Services& services,
                std::stop_token stop) {
  const PathResolver& resolver = services.processes.resolver;
  LaunchSpec spec;
  spec.command = "claude";
  spec.args = {"mcp", "list"};
  spec.workingDirectory = resolver.home();
  spec.capturesRawStdout = true;
  spec.baseEnvironment = HeadersHelper::helperBase(resolver.fallbackEnvironment());
  const auto ran =
      OneShotCommand::run(spec, timeout, kPollInterval, services.processes, services.clock, stop);
  if (!ran) {
    return LoadResult::unavailable("Claude Code was not found on this computer.");
  }
  const bool timedOut = ran->timedOut;
  const std::string output = Unicode::sanitizedUTF8(ran->output);
  const bool succeeded = ran->succeeded();

  // Tested before parsing, so output cut short by the time-out is not shown as a complete list.
  if (timedOut) {
    return LoadResult::unavailable("Claude Code did not answer in time.");
  }
  const SwitchedOff switchedOff =
      services.switchedOff ? services.switchedOff(claudeJSONPath, services.cache) : SwitchedOff();
  const OffProjects off = offProjects(switchedOff, services.displayNames);
  auto connectors = parse(output);
  // Connectors that could be read are shown even when the command itself reported a failure.
  if (!connectors.empty()) {
    return LoadResult::list(merged(std::move(connectors), off));
  }
  if (namesConnectors(output)) {
    return LoadResult::unavailable("torvik can't read Claude Code's list: its wording may have changed.");
  }
  // No line carries the marker here: after a success that means no connectors, after a failure it
  // says nothing about them.
  if (succeeded) {
    return LoadResult::list({});
  }
  return LoadResult::unavailable("Claude Code could not list its servers.");
}

} // namespace torvik::ClaudeConnectors
