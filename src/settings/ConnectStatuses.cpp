/*
 * Works out how each agent stands with torvik: connected, turned off, not connected or not
 * installed. AgentLookup does the blocking checks against config files, the search path and the
 * desktop's application folders. ConnectStatuses runs them for its hosts through the executor and
 * takes the finished map back through the loop. The counter m_started ties the two together:
 * refresh and forget both raise it, and a result carrying an older number is dropped.
 */
#include "settings/ConnectStatuses.h"

#include "engine/DesktopApps.h"
#include "process/CommandSearch.h"

#include <system_error>

namespace torvik {

namespace {

bool existsAt(const std::filesystem::path& path) {
  // The error_code keeps a failed lookup, such as one in a folder that may not be searched, from
  // throwing out of the read.
  std::error_code error;
  // A dangling link is still something the user left there.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// An unset variable and one set to empty text look the same to the caller.
std::string valueOf(const TextMap& environment, const char* key) {
  const auto found = environment.find(key);
  return found == environment.end() ? std::string() : found->second;
}

} // namespace

AgentLookup AgentLookup::forEnvironment(const Paths& paths, const TextMap& environment) {
  return {paths, CommandSearch::splitSearchPath(valueOf(environment, "PATH")),
          DesktopApps::applicationFolders(environment, paths.home().string())};
}

bool AgentLookup::isPresent(const AgentHost::Marker& marker) const {
  using MarkerKind = AgentHost::Marker::Kind;
  switch (marker.kind) {
  case MarkerKind::homePath:
    return existsAt(paths.resolveHomeRelative(marker.value));
  case MarkerKind::absolutePath:
    return existsAt(marker.value);
  case MarkerKind::command:
    return CommandSearch::firstExecutable(marker.value, searchPath, CommandSearch::isExecutableFile)
        .has_value();
  case MarkerKind::desktopEntry:
    for (const auto& folder : applicationFolders) {
      if (existsAt(folder / (marker.value + ".desktop"))) {
        return true;
      }
    }
    return false;
  }
  return false;
}

// The entry in the config file decides first. Only when it is absent do the config file itself and
// then the host's markers tell an agent that is merely not connected from one that isn't
// installed; the first sign found is enough.
AgentHost::Status AgentLookup::status(const AgentHost& host) const {
  switch (host.entry(paths)) {
  case AgentHost::Entry::on:
    return AgentHost::Status::connected;
  case AgentHost::Entry::off:
    return AgentHost::Status::turnedOff;
  case AgentHost::Entry::absent:
    break;
  }
  if (existsAt(host.fileURL(paths))) {
    return AgentHost::Status::notConnected;
  }
  for (const auto& marker : host.detect) {
    if (isPresent(marker)) {
      return AgentHost::Status::notConnected;
    }
  }
  return AgentHost::Status::notInstalled;
}

ConnectStatuses::ConnectStatuses(Loop& loop,
                                 Executor& executor,
                                 AgentLookup lookup,
                                 std::vector<AgentHost> hosts)
    : m_loop(loop), m_executor(executor), m_lookup(std::move(lookup)), m_hosts(std::move(hosts)) {}

// An empty result means not read yet, which callers must keep apart from notInstalled.
std::optional<AgentHost::Status> ConnectStatuses::status(const std::string& id) const {
  const auto found = m_statuses.find(id);
  return found == m_statuses.end() ? std::nullopt : std::optional(found->second);
}

void ConnectStatuses::forget() {
  // Raising the number is what keeps a running read from landing; the stop request only saves
  // work, as the read may already be finished. If read 4 is under way, the counter goes to 5 and
  // its result no longer matches.
  ++m_started;
  m_running.request_stop();
  if (!m_statuses.empty()) {
    m_statuses.clear();
    m_changed.emit();
  }
}

void ConnectStatuses::refresh() {
  const uint64_t number = ++m_started;
  // An earlier read still running is no longer wanted: it stops between files.
  m_running.request_stop();
  m_running = runThenPost(
      m_executor, m_loop, m_owner.weak(),
      [lookup = m_lookup, hosts = m_hosts](std::stop_token stop) {
        Map statuses;
        for (const AgentHost& host : hosts) {
          if (stop.stop_requested()) {
            // Leaves the map incomplete. It is never shown, because a stop is requested here only
            // after m_started has been raised, and the number test below then rejects it.
            break;
          }
          statuses[host.id] = lookup.status(host);
        }
        return statuses;
      },
      [this, number](Map statuses) {
        if (number != m_started) {
          return;
        }
        m_statuses = std::move(statuses);
        m_changed.emit();
      });
}

} // namespace torvik
