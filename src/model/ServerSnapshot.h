#pragma once

#include "model/Hashing.h"
#include "model/HealthState.h"
#include "model/HostApp.h"
#include "model/MCPToolInfo.h"
#include "model/ServerConfig.h"
#include "platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The engine's record of one declaration, identified by its config's id.
struct ServerSnapshot {
  ServerConfig config;
  HealthState state = HealthState::unknown;
  std::optional<std::string> failureReason;
  std::vector<MCPToolInfo> tools; ///< last known tools
  std::optional<Date> lastChecked;
  int64_t consecutiveFailures = 0;
  std::optional<double> slowStartSeconds;
  std::optional<HostApp> hostApp;
  /// The declaration comes from a scanned file the user has not yet allowed.
  bool awaitingFileOK = false;
  /// The secret values its last check found once the entry's variables were filled in: a server
  /// may quote them, and so may an agent, though the config only names the variables.
  std::vector<std::string> filledInSecrets;
  /// Those of them that are secret by name or shape, which mask every other server's texts too.
  std::vector<std::string> filledInSharedSecrets;

  const std::string& id() const { return config.id; }

  bool operator==(const ServerSnapshot&) const = default;
  std::size_t hash() const {
    return hashing::all(config, static_cast<int>(state), failureReason, tools,
                        lastChecked ? std::optional<int64_t>(lastChecked->time_since_epoch().count())
                                    : std::nullopt,
                        consecutiveFailures, slowStartSeconds, hostApp, awaitingFileOK, filledInSecrets,
                        filledInSharedSecrets);
  }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::ServerSnapshot);
