#pragma once

#include "engine/MonitorOperations.h"
#include "platform/Paths.h"
#include "probe/YulSource.h"

#include <chrono>
#include <functional>
#include <string>

namespace torvik {

class Executor;
class HTTPClient;
class MonotonicClock;
class ShellEnvironment;
struct ProcessServices;

/// The real services behind the engine's operations, created once by the app shell. They must
/// outlive the executor the engine runs its operations on.
struct LiveServices {
  Paths paths;
  const ProcessServices& processes;
  ShellEnvironment& shell;
  HTTPClient& http;
  const MonotonicClock& clock;
  YulSource::AccessFlag& yulAccess;
  /// Where healthy stdio servers are torn down after their result is known, so that a probe's
  /// place among the six goes at its server's last answer; nothing: before the probe returns.
  Executor* teardown = nullptr;
  /// The stdio probe's limit per attempt.
  std::chrono::nanoseconds stdioTimeout = std::chrono::seconds(20);
  /// How long the login-shell environment may take before the first check.
  std::chrono::nanoseconds environmentTimeout = std::chrono::seconds(5);
  /// Where yul's list is asked for; its listener is checked on this address's port.
  std::string yulEndpoint = std::string(YulSource::endpoint);
};

/// The engine's operations over the real discovery, probes, login environment, installed desktop
/// apps and Claude Code sessions: the thin adapter between the engine and the layers it reaches
/// through its operations. The watcher hook and the other main-thread hooks are left for the app
/// shell to fill in.
MonitorOperations liveOperations(const LiveServices& services);

/// Runs the file discovery on the calling thread and, at the same time, the yul agent's list on a
/// thread of its own; returns the file list followed by the yul list.
ConfigList discoverOffMainThread(const std::function<ConfigList()>& yul,
                                 const std::function<ConfigList()>& read);

/// The reason of an entry whose tool-filter helper is gone (the helper path shortened to "~").
std::string filterHelperMissingReason(const std::string& helperPath, const Paths& paths);

} // namespace torvik
