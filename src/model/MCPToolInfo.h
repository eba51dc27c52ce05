#pragma once

#include "model/Hashing.h"

#include <string>

namespace torvik {

/// A tool as reported by tools/list.
struct MCPToolInfo {
  std::string name;
  std::string description; ///< empty when the server gave none

  /// The description trimmed at both ends and cut before its first line feed. A CR LF pair is
  /// one character and does not cut the text.
  std::string firstLineDescription() const;

  bool operator==(const MCPToolInfo&) const = default;
  std::size_t hash() const { return hashing::all(name, description); }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::MCPToolInfo);
