#pragma once

#include "model/HealthState.h"
#include "model/MCPToolInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The outcome of one probe.
struct ProbeResult {
  HealthState state = HealthState::unknown;
  std::optional<std::string> failureReason;      ///< one line when not healthy
  std::optional<std::vector<MCPToolInfo>> tools; ///< absent when not fetched
  bool transientFailure = false;          ///< the failure may pass by itself (time-outs, lost connections)
  bool needsAttention = false;            ///< the server wants the user, for example a sign-in
  std::optional<double> slowStartSeconds; ///< seconds a slow but successful start took
  bool appWasClosed = false;              ///< the desktop app the server belongs to was not running
  /// The secret values of the entry as it was started, its variables filled in (with those of the
  /// entry as written, every text of the result is masked with them); empty when it never started.
  std::vector<std::string> filledInSecrets;
  /// Those of them that are secret by name or shape (`SecretMask::sharedSecrets`), which mask the
  /// texts of every other server too.
  std::vector<std::string> filledInSharedSecrets;
};

} // namespace torvik
