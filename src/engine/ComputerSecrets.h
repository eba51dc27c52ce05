#pragma once

#include "model/ServerConfig.h"
#include "platform/Paths.h"
#include "platform/TextMap.h"

#include <string>
#include <vector>

/// The known secret values of the whole computer: every text of any server or agent is masked
/// with all of them, since a server, an agent or a file next to another may quote its values.
namespace torvik::ComputerSecrets {

/// One declared entry as the set is built from it.
struct Entry {
  ServerConfig config;
  /// What its variables held when it was last started (`ServerSnapshot::filledInSecrets`).
  std::vector<std::string> filledIn;
};

/// The values of an environment whose names look secret (`SecretMask::isSecretName`): every
/// server started from it inherits them, and may print them.
std::vector<std::string> ofEnvironment(const TextMap& environment);

/// Every entry's known values (its config's, those its variables take in `environment`, and those
/// filled in at its last start), then the environment's secret ones; each once. Costly with many
/// entries: the engine runs it off the main thread, and only again when they change.
std::vector<std::string>
values(const std::vector<Entry>& entries, const TextMap& environment, const Paths& paths);

} // namespace torvik::ComputerSecrets
