#pragma once

#include "engine/HostApps.h"
#include "engine/HostLookup.h"
#include "model/ProbeResult.h"
#include "model/ServerConfig.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace torvik {

/// The engine's replaceable host-app operations; `of(apps)` gives the defaults. All of them read
/// files or the process table and run on a probe's worker thread.
struct HostAppOperations {
  std::function<std::optional<HostApp>(const ServerConfig&, const LearnedPorts&)> hostAppOf;
  std::function<std::optional<HostApp>(const ServerConfig&)> launchedAppOf;
  std::function<bool(const HostApp&)> appIsRunning;
  std::function<std::optional<HostApp>(int64_t)> listeningApp;
  std::function<bool(int64_t)> portIsTaken;
  std::function<std::vector<int64_t>(const ServerConfig&)> localPorts;

  /// The operations of `apps`, which must outlive every copy.
  static HostAppOperations of(const HostApps& apps);
  /// The operations of `apps`, which every copy keeps alive.
  static HostAppOperations of(std::shared_ptr<const HostApps> apps);

  /// True when every operation is set.
  bool isComplete() const {
    return hostAppOf && launchedAppOf && appIsRunning && listeningApp && portIsTaken && localPorts;
  }
};

/// A probe result with the host-app lookup made beside it.
struct ProbeWithHost {
  ProbeResult result;
  HostLookup lookup;
};

/// The probe operation of one check: wraps the engine's probe so that a server whose desktop
/// app is closed is not started (starting it would open the app) and every result comes with
/// its host-app lookup. Made on the main thread when a check starts, from the learned ports and
/// looked-up ports of that moment; called on workers, several at once.
class HostAppProbe {
public:
  using Probe = std::function<ProbeResult(const ServerConfig&, bool fetchTools, std::stop_token)>;

  HostAppProbe(HostAppOperations operations, Probe probe, LearnedPorts learned, std::set<int64_t> lookedUp);

  /// Probes the config unless the app it would open is closed, then looks its host app up.
  ProbeWithHost operator()(const ServerConfig& config, bool fetchTools, std::stop_token stop = {}) const;

  /// The result for a server whose app is closed: broken, "Needs <app> open", not started.
  static ProbeResult closedAppResult(const HostApp& app);

private:
  HostAppOperations m_operations;
  Probe m_probe;
  LearnedPorts m_learned;
  std::set<int64_t> m_lookedUp;
};

} // namespace torvik
