#pragma once

#include "model/Hashing.h"

#include <string>

namespace torvik {

/// One failing declaration of a group: degraded or broken, with a reason.
struct ServerIssue {
  std::string label;   ///< the declaration's display source
  std::string reason;  ///< its failure reason, masked
  std::string command; ///< masked command line (stdio) or masked URL; may be empty

  bool operator==(const ServerIssue&) const = default;
  std::size_t hash() const { return hashing::all(label, reason, command); }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::ServerIssue);
