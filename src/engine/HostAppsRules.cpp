// The parts of HostApps that read no file or process: script lines, URLs, the lookup's
// bookkeeping and which groups wait for which app.

#include "engine/HostApps.h"
#include "model/NormalizedName.h"
#include "platform/Text.h"
#include "platform/URLComponents.h"
#include "platform/Unicode.h"
#include "probe/YulSource.h"

#include <algorithm>

namespace torvik {

namespace {

// In "exec FOO=1 /opt/a/run --x=2" the first two words are skipped and "/opt/a/run" is taken as
// the program; the search ends there, so "--x=2" is not examined.
bool isSkippedWord(std::string_view word) {
  if (word == "exec" || word == "nohup" || word == "command") {
    return true;
  }
  // A leading variable assignment: FOO=1, but not a path that holds "=".
  return word.find('=') != std::string_view::npos && !word.starts_with('/');
}

// Accepts the IPv6 address with and without brackets, so the answer does not depend on which form
// the URL parser hands over.
bool isLoopbackHost(std::string_view host) {
  const std::string lower = Unicode::lowercased(host);
  return lower == "localhost" || lower == "127.0.0.1" || lower == "::1" || lower == "[::1]";
}

} // namespace

std::vector<std::string> HostApps::scriptPrograms(std::string_view script) {
  std::vector<std::string> programs;
  std::size_t begin = 0;
  while (begin < script.size()) {
    // Either character ends a line, so "\r\n" produces an extra empty line, which the check below
    // skips.
    auto end = script.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
      end = script.size();
    }
    const std::string_view line = Text::trimSpacesAndTabs(script.substr(begin, end - begin));
    begin = end + 1;
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
    // A line gives at most one program, its first word that is not skipped. For "cd /opt/a &&
    // ./run" that is "cd"; callers drop such a word later because it is not an absolute path.
    for (const auto& word : YulSource::splitCommandLine(line)) {
      if (!isSkippedWord(word)) {
        programs.push_back(word);
        break;
      }
    }
  }
  return programs;
}

std::optional<int64_t> HostApps::localPort(std::string_view url) {
  const auto components = URLComponents::parse(url);
  if (!components || !components->host || !isLoopbackHost(*components->host)) {
    return std::nullopt;
  }
  if (components->port && !components->port->empty()) {
    const std::string& digits = *components->port;
    // The length limit keeps std::stoll from throwing on a number too large for it.
    if (digits.size() > 9) {
      return std::nullopt;
    }
    return std::stoll(digits); // all digits: the parser refuses any other port text
  }
  const bool https = components->scheme && Unicode::lowercased(*components->scheme) == "https";
  return https ? 443 : 80;
}

// Collects findings per port first, then builds the new map, then decides the app from it. Say
// 3000 is learned for A and the server fails: if B's process listens there, the port passes to B;
// if a process outside any known application does, the port is forgotten; if nothing listens, A
// stays, since it may just be closed.
HostLookup HostApps::lookUp(
    const ServerConfig& config,
    bool healthy,
    const LearnedPorts& learned,
    const std::set<int64_t>& skip,
    const std::vector<int64_t>& ports,
    const std::function<std::optional<HostApp>(const ServerConfig&, const LearnedPorts&)>& hostAppOf,
    const std::function<std::optional<HostApp>(int64_t)>& listeningApp,
    const std::function<bool(int64_t)>& portIsTaken) {
  HostLookup lookup;
  LearnedPorts owners;
  for (const auto port : ports) {
    if (skip.contains(port)) {
      continue;
    }
    // A healthy server has answered, so a learned port with no application behind it is forgotten
    // without asking whether the port is taken.
    if (healthy) {
      lookup.lookedUp.insert(port);
      if (const auto app = listeningApp(port)) {
        owners[port] = app->bundlePath;
      } else if (learned.contains(port)) {
        lookup.forgotten.insert(port);
      }
      continue;
    }
    if (!learned.contains(port)) {
      continue;
    }
    if (const auto app = listeningApp(port)) {
      lookup.lookedUp.insert(port);
      // Marked as looked up just when something listens; a silent port of a failing server stays
      // out of the set.
      owners[port] = app->bundlePath;
    } else if (portIsTaken(port)) {
      lookup.lookedUp.insert(port);
      lookup.forgotten.insert(port);
    }
  }
  lookup.learned = learned;
  for (auto& [port, path] : owners) {
    lookup.learned[port] = std::move(path);
  }
  for (const auto port : lookup.forgotten) {
    lookup.learned.erase(port);
  }
  // Must come after the map is updated, so that an owner found a moment ago already counts in this
  // lookup.
  lookup.app = hostAppOf(config, lookup.learned);
  return lookup;
}

std::vector<std::string> HostApps::groupsWaitingFor(const std::vector<ServerGroup>& groups,
                                                    const std::vector<ServerSnapshot>& servers,
                                                    std::string_view bundlePath,
                                                    const std::optional<std::string>& bundleID) {
  std::vector<std::string> names;
  for (const auto& group : groups) {
    if (group.state != HealthState::needsApp) {
      continue;
    }
    // Groups and servers are joined by normalized name, so spellings that normalize alike still
    // meet.
    const std::string key = normalizedName(group.name);
    const bool waits = std::any_of(servers.begin(), servers.end(), [&](const ServerSnapshot& snapshot) {
      if (!snapshot.hostApp || normalizedName(snapshot.config.name) != key) {
        return false;
      }
      // Either match is enough. The id catches an application whose folder differs from the
      // recorded one; without an id the path alone decides.
      return snapshot.hostApp->bundlePath == bundlePath ||
             (bundleID && snapshot.hostApp->bundleID == *bundleID);
    });
    if (waits) {
      names.push_back(group.name);
    }
  }
  return names;
}

std::vector<HostApp> HostApps::awaitedApps(const std::vector<ServerGroup>& groups,
                                           const std::vector<ServerSnapshot>& servers) {
  std::set<std::string> waiting;
  for (const auto& group : groups) {
    if (group.state == HealthState::needsApp) {
      waiting.insert(normalizedName(group.name));
    }
  }
  std::vector<HostApp> apps;
  if (waiting.empty()) {
    return apps;
  }
  for (const auto& snapshot : servers) {
    // Several servers may wait for the same app, and the search through the result keeps it from
    // being listed twice. The order follows the servers.
    if (snapshot.hostApp && waiting.contains(normalizedName(snapshot.config.name)) &&
        std::find(apps.begin(), apps.end(), *snapshot.hostApp) == apps.end()) {
      apps.push_back(*snapshot.hostApp);
    }
  }
  return apps;
}

} // namespace torvik
