#pragma once

#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/Paths.h"
#include "platform/RunThenPost.h"
#include "platform/Signal.h"
#include "platform/TextMap.h"
#include "settings/AgentHost.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// Where the Connect pane looks for signs of an agent: the home folder, the folders of the
/// search path and the desktop's application folders.
struct AgentLookup {
  Paths paths;
  std::vector<std::string> searchPath;
  std::vector<std::filesystem::path> applicationFolders;

  /// The lookup of a run with this environment (PATH, XDG_DATA_HOME, XDG_DATA_DIRS).
  static AgentLookup forEnvironment(const Paths& paths, const TextMap& environment);

  /// Whether one sign is there.
  bool isPresent(const AgentHost::Marker& marker) const;
  /// The row's state: the entry's switch when the file holds it, otherwise whether the config
  /// file or any sign of the agent exists. Blocking: reads the config file.
  AgentHost::Status status(const AgentHost& host) const;
};

/// The Connect pane's states of the agents, read off the main thread. Every refresh reads all
/// files afresh; refreshes are numbered and only the latest one started lands, so a slow read
/// that began before a later one can never replace its newer answer.
class ConnectStatuses {
public:
  using Map = std::map<std::string, AgentHost::Status>;

  ConnectStatuses(Loop& loop,
                  Executor& executor,
                  AgentLookup lookup,
                  std::vector<AgentHost> hosts = AgentHost::all());

  /// Starts a read of every agent's state.
  void refresh();
  /// Forgets the states read so far (as a pane shown anew has none); a read still running does
  /// not land, only the next one started.
  void forget();
  /// The states of the last refresh that landed, by AgentHost id; empty before the first.
  const Map& statuses() const { return m_statuses; }
  /// One agent's state; none until the first refresh has landed.
  std::optional<AgentHost::Status> status(const std::string& id) const;
  /// Told when a refresh landed.
  Signal<>& changed() { return m_changed; }

private:
  Loop& m_loop;
  Executor& m_executor;
  AgentLookup m_lookup;
  std::vector<AgentHost> m_hosts;
  Map m_statuses;
  uint64_t m_started = 0;
  std::stop_source m_running;
  Signal<> m_changed;
  OwnerGuard m_owner;
};

} // namespace torvik
