#pragma once

#include "model/DiscoveredEntry.h"

#include <string>
#include <vector>

namespace torvik {

/// One MCP-looking file found by the scan of the home folder.
struct ScannedConfig {
  std::string path;  ///< canonical: symbolic links resolved, no "." or ".." parts
  std::string label; ///< the name of the folder holding the file as found, one leading "." removed
  std::vector<DiscoveredEntry> entries; ///< as the winning shape read them; never empty

  bool operator==(const ScannedConfig&) const = default;
};

} // namespace torvik
