#pragma once

#include "model/HostApp.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace torvik {

/// Loopback port to the bundle path of the application found listening on it.
using LearnedPorts = std::map<int64_t, std::string>;

/// What one probe's host-app lookup found, handed from the probe's worker to the main thread.
struct HostLookup {
  std::optional<HostApp> app;  ///< the host app decided for the server
  std::set<int64_t> lookedUp;  ///< ports whose owner this lookup actually queried
  LearnedPorts learned;        ///< the learned map as this lookup leaves it
  std::set<int64_t> forgotten; ///< ports whose learned owner turned out to be wrong
  /// Whether `app` was running when the probe ended; asked on the worker only for results that
  /// are neither healthy nor self-managed, so the main thread never reads the process table.
  std::optional<bool> appRunning;

  bool operator==(const HostLookup&) const = default;
};

} // namespace torvik
