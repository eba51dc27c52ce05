#pragma once

#include "model/Hashing.h"
#include "model/HealthState.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// One server inside one agent's section of the agent list, in the state it has for that agent.
struct AgentServer {
  std::string name;
  HealthState state = HealthState::unknown; ///< the fold of this agent's declarations
  std::optional<std::string> note;          ///< the short line under the row
  std::optional<int> rank; ///< needs-you rank: 0 broken, 1 slow or failing, 2 set up differently
  /// A state the row shows in place of `state` (a quiet degraded server is shown as waiting).
  std::optional<HealthState> mark;

  bool operator==(const AgentServer&) const = default;
  std::size_t hash() const {
    return hashing::all(name, static_cast<int>(state), note, rank,
                        mark ? std::optional<int>(static_cast<int>(*mark)) : std::nullopt);
  }
};

/// One agent's section of the agent list.
struct AgentSection {
  std::string agent;                ///< the agent label as discovery gives it
  std::vector<std::string> paths;   ///< distinct config file paths, first-seen order
  std::vector<AgentServer> servers; ///< every server the agent declares, in display order
  std::vector<AgentServer> listed;  ///< the servers the unfolded section lists

  /// The servers that carry a needs-you rank, in order.
  std::vector<AgentServer> problems() const;
  /// Servers whose state is broken.
  int brokenCount() const;
  /// Servers not checked yet (state unknown).
  int checkingCount() const;
  /// Servers whose state is paused.
  int pausedCount() const;
  /// Servers waiting for their app, or shown as waiting (marked) without needing the user.
  int waitingCount() const;
  /// Servers whose state is off.
  int offCount() const;

  bool operator==(const AgentSection&) const = default;
  std::size_t hash() const { return hashing::all(agent, paths, servers, listed); }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::AgentServer);
TORVIK_HASHABLE(torvik::AgentSection);
