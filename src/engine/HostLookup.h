#pragma once

#include "model/HostApp.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace torvik {

/// What one probe learned about the desktop app behind its server: the app decided for it and
/// the loopback-port findings the engine keeps.
struct HostLookup {
  std::optional<HostApp> app;
  std::set<int64_t> lookedUp;             ///< ports whose owner this lookup queried
  std::map<int64_t, std::string> learned; ///< the learned port map as this lookup leaves it
  std::set<int64_t> forgotten;            ///< ports whose learned owner turned out to be wrong
  /// Whether `app` was running when the probe ended; asked on the probe's worker only for results
  /// that are neither healthy nor self-managed, so the main thread never reads the process table.
  std::optional<bool> appRunning;

  bool operator==(const HostLookup&) const = default;
};

} // namespace torvik
