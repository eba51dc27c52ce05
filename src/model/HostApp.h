#pragma once

#include "model/Hashing.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace torvik {

/// A desktop application that a server belongs to.
struct HostApp {
  std::string name;       ///< display name
  std::string bundlePath; ///< where the application lives
  std::optional<std::string> bundleID;

  bool operator==(const HostApp&) const = default;
  std::size_t hash() const { return hashing::all(name, bundlePath, bundleID); }

  /// {"name", "bundlePath", "bundleID"}; "bundleID" only when present.
  nlohmann::json toJSON() const;
  /// Requires "name" and "bundlePath" as texts; "bundleID" may be missing (or null).
  static std::optional<HostApp> fromJSON(const nlohmann::json& value);
};

} // namespace torvik

TORVIK_HASHABLE(torvik::HostApp);
