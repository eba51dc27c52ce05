#pragma once

#include "model/ServerConfig.h"
#include "platform/Paths.h"
#include "platform/TextMap.h"

#include <string>
#include <vector>

/// The known secret values of the whole computer: every text of any server or agent is masked
/// with all of them, since a server, an agent or a file next to another may quote its values.
/// Only what is secret wherever it stands gets in: what is plain in one server's entry (its
/// `Content-Type`) or in the desktop's environment (its session's name, the folder a terminal is
/// in) is a word that every other text may need.
namespace torvik::ComputerSecrets {

/// One declared entry as the set is built from it.
struct Entry {
  ServerConfig config;
  /// Its secret values by name or shape when it was last started, its variables filled in
  /// (`ServerSnapshot::filledInSharedSecrets`).
  std::vector<std::string> filledIn;
};

/// The values of an environment's secret variables (`SecretMask::environmentSecrets`): every
/// server started from it inherits them, and may print them.
std::vector<std::string> ofEnvironment(const TextMap& environment);

/// Every entry's values that are secret by name or shape (`SecretMask::sharedSecrets`: of its
/// config, of it with its variables taken from `environment`, and those filled in at its last
/// start), then the environment's secret ones; each once. Costly with many entries: the engine
/// runs it off the main thread, and only again when they change.
std::vector<std::string>
values(const std::vector<Entry>& entries, const TextMap& environment, const Paths& paths);

} // namespace torvik::ComputerSecrets
