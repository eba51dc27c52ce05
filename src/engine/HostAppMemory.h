#pragma once

#include "engine/HostAppProbe.h"
#include "engine/HostLookup.h"
#include "model/ProbeSpec.h"

#include <optional>
#include <set>
#include <unordered_map>

namespace torvik {

class UserDefaults;

/// What the engine remembers about host apps, on the main thread: the application learned on
/// each loopback port (kept across runs under "hostAppPorts"), the ports already looked up in
/// this run, and the host app last decided per launch spec.
class HostAppMemory {
public:
  /// Loads the learned ports from the store, which must outlive this object.
  explicit HostAppMemory(UserDefaults& defaults);

  /// Loopback port to the bundle path of the application found listening on it.
  const LearnedPorts& learnedHostPorts() const { return m_learned; }
  /// Ports whose owner was looked up in this run; only grows.
  const std::set<int64_t>& lookedUpPorts() const { return m_lookedUp; }

  /// The probe operation of one check, over the ports known now.
  HostAppProbe probeWithHostApp(HostAppOperations operations, HostAppProbe::Probe probe) const;

  /// Merges a lookup (applied before its result is classified): its ports join the looked-up
  /// set, its learned owners replace the stored ones and its forgotten ports are removed (saved
  /// when that changes the map), and its app becomes the config's launch spec's host app.
  /// True when the learned ports changed, so observers are to be told. Idempotent.
  bool record(const HostLookup& lookup, const ServerConfig& config);
  /// The host app last recorded for the config's launch spec.
  std::optional<HostApp> recordedApp(const ServerConfig& config) const;
  /// The host app recorded for the config's launch spec when the lookup recorded last found it
  /// closed. The running check was made on the probe's worker, moments before, so the main thread
  /// reads no process table.
  std::optional<HostApp> closedHostApp(const ServerConfig& config) const;

private:
  UserDefaults& m_defaults;
  LearnedPorts m_learned;
  std::set<int64_t> m_lookedUp;
  struct Recorded {
    HostApp app;
    bool closed = false; ///< the lookup found the app not running
  };
  std::unordered_map<ProbeSpec, Recorded> m_bySpec;
};

} // namespace torvik
