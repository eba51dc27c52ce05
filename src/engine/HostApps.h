#pragma once

#include "engine/HostLookup.h"
#include "model/HostApp.h"
#include "model/ServerConfig.h"
#include "model/ServerGroup.h"
#include "model/ServerSnapshot.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// Loopback port to the bundle path of the application found listening on it.
using LearnedPorts = std::map<int64_t, std::string>;

class DesktopApps;
class PathResolver;
class RunningPrograms;

/// Which desktop application a server belongs to (its host app) and whether it runs: a stdio
/// server whose program lies in an application's install folder, a launcher script that starts
/// such a program, or a loopback endpoint that an application opens while it runs.
///
/// Reads files, the process table and loopback listeners and blocks for them: every operation
/// runs off the main thread. Thread-safe; holds no state of its own.
class HostApps {
public:
  /// Process ids listening on a TCP port within the time-out (`ListeningPorts::pids`).
  using ListenerQuery = std::function<std::vector<int32_t>(int port, double timeout)>;

  /// What the rules read. The objects must outlive this one.
  struct Services {
    const PathResolver& resolver; ///< resolves a server's command as a probe would
    const DesktopApps& apps;      ///< the installed applications
    const RunningPrograms& programs;
    ListenerQuery listeners; ///< nothing set means `ListeningPorts::pids`
  };

  /// Launcher scripts larger than this are not read.
  static constexpr std::size_t kMaxScriptBytes = 65536;
  /// Time-out of the listener query.
  static constexpr double kListenerTimeout = 3.0;

  explicit HostApps(Services services);

  /// The server's host app: an application holding its program, one a launcher script points
  /// into, or the learned owner of one of its loopback ports; none otherwise.
  std::optional<HostApp> app(const ServerConfig& config, const LearnedPorts& learnedPorts) const;
  /// The application that starting this server would open (its command is the application's
  /// own program); none for remote servers, scripts run by node, and Electron in node mode.
  std::optional<HostApp> launchedApp(const ServerConfig& config) const;
  /// Whether some process runs a program from the application's install folder.
  bool isRunning(const HostApp& app) const;
  /// The application listening on the loopback port, or none.
  std::optional<HostApp> listeningApp(int64_t port) const;
  /// True when some process listens on the port.
  bool portIsTaken(int64_t port) const;
  /// The loopback ports the server uses, in order, repeats possible.
  std::vector<int64_t> localPorts(const ServerConfig& config) const;
  /// The outermost application folder holding the executable; none for a path below
  /// ".app/Contents/Developer/" or one that is not absolute.
  std::optional<std::string> bundlePath(std::string_view executable) const;
  /// The application installed at exactly that folder; never this application itself.
  std::optional<HostApp> hostApp(std::string_view bundlePath) const;

  /// Application folders a script's programs lie in, and the loopback ports it mentions.
  struct ScriptHints {
    std::vector<std::string> bundles;
    std::vector<int64_t> ports;
    bool operator==(const ScriptHints&) const = default;
  };
  ScriptHints scriptHints(std::string_view script) const;

  /// The program of each command line of a script, passing over "exec", "nohup", "command" and
  /// leading variable assignments.
  static std::vector<std::string> scriptPrograms(std::string_view script);
  /// The port of a loopback URL (explicit, else 443 for https and 80 otherwise); none for any
  /// other host or text that is not a URL.
  static std::optional<int64_t> localPort(std::string_view url);
  /// The text of a launcher script at the path: a regular file (not a link) of at most 64 KiB,
  /// UTF-8, beginning with "#!"; none otherwise.
  static std::optional<std::string> launcherScript(std::string_view path);

  /// The host-app lookup after one probe. A healthy server's ports are all queried (except the
  /// skipped ones) and their owners learned; a failing server's ports are queried only when
  /// they have a learned owner, which is replaced, forgotten when some other process holds the
  /// port, or kept when nothing listens.
  static HostLookup
  lookUp(const ServerConfig& config,
         bool healthy,
         const LearnedPorts& learned,
         const std::set<int64_t>& skip,
         const std::vector<int64_t>& ports,
         const std::function<std::optional<HostApp>(const ServerConfig&, const LearnedPorts&)>& hostAppOf,
         const std::function<std::optional<HostApp>(int64_t)>& listeningApp,
         const std::function<bool(int64_t)>& portIsTaken);

  /// The names of the groups to check again after an application launched: groups waiting for
  /// an app (state needsApp) one of whose declarations has that host app, by bundle path or, when
  /// given, by bundle id.
  static std::vector<std::string> groupsWaitingFor(const std::vector<ServerGroup>& groups,
                                                   const std::vector<ServerSnapshot>& servers,
                                                   std::string_view bundlePath,
                                                   const std::optional<std::string>& bundleID);
  /// The host apps that groups waiting for an app wait for, each once: what the launch watch
  /// looks out for.
  static std::vector<HostApp> awaitedApps(const std::vector<ServerGroup>& groups,
                                          const std::vector<ServerSnapshot>& servers);

private:
  std::string resolvedCommand(const ServerConfig& config) const;
  std::vector<int64_t> argumentPorts(const ServerConfig& config) const;

  Services m_services;
};

} // namespace torvik
