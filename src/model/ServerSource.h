#pragma once

#include "model/Hashing.h"

#include <string>

namespace torvik {

/// Where a declaration comes from: the agent's label and the config file.
struct ServerSource {
  std::string label; ///< "Code", "Cursor", "VS Code", or a derived label of a scanned file
  std::string path;  ///< the config file the entry was read from

  bool operator==(const ServerSource&) const = default;
  std::size_t hash() const { return hashing::all(label, path); }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::ServerSource);
