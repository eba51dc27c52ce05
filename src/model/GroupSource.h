#pragma once

#include "model/Hashing.h"
#include "model/HealthState.h"
#include "model/TransportKind.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// One declaration as shown inside a group, filled by the health engine from a snapshot.
struct GroupSource {
  /// Whether the tool filter wraps the entry, could wrap it, or neither.
  enum class FilterState { none, available, on };

  std::string configID;
  std::string label; ///< the config's display source
  std::string agent; ///< the source label
  std::string path;  ///< the config file
  TransportKind transport = TransportKind::stdio;
  std::string target;                  ///< masked URL (http, sse) or masked command line (stdio)
  std::vector<std::string> envKeys;    ///< sorted
  std::vector<std::string> headerKeys; ///< sorted
  HealthState state = HealthState::unknown;
  std::optional<std::string> failureReason; ///< masked
  std::string compareKey;                   ///< launch target parts joined with U+001F
  bool awaitingFileOK = false;
  bool canSwitch = false;
  FilterState filter = FilterState::none;

  bool operator==(const GroupSource&) const = default;
  std::size_t hash() const {
    return hashing::all(configID, label, agent, path, static_cast<int>(transport), target, envKeys,
                        headerKeys, static_cast<int>(state), failureReason, compareKey, awaitingFileOK,
                        canSwitch, static_cast<int>(filter));
  }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::GroupSource);
