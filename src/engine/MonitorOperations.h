#pragma once

#include "engine/HostAppProbe.h"
#include "engine/HostLookup.h"
#include "model/HostApp.h"
#include "model/ProbeResult.h"
#include "model/ServerConfig.h"
#include "model/SessionDrop.h"
#include "model/ToolUsage.h"
#include "model/UsageWindow.h"
#include "platform/Date.h"
#include "platform/TextMap.h"
#include "status/AskRecord.h"

#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace torvik {

using ConfigList = std::vector<ServerConfig>;
/// Checks one entry; the Bool asks for the tool list. Blocks; never fails (every problem is a
/// result); ends early when the token is stopped.
using ProbeOperation = std::function<ProbeResult(const ServerConfig&, bool fetchTools, std::stop_token)>;

/// The probe of one check as the desktop-app part of the engine wraps it. Blocks.
using CheckProbe = std::function<ProbeWithHost(const ServerConfig&, bool fetchTools, std::stop_token)>;

/// Everything the engine calls but does not do itself. The blocking operations run on the
/// engine's executor, never on the main thread, and get a stop token that ends them early when
/// the check they belong to is cancelled; the others run on the main thread. The app shell fills
/// them in at start-up (liveOperations() gives the real ones); tests and demo mode replace them.
struct MonitorOperations {
  // Off the main thread.

  /// Every declared server entry: the full walk of the scan roots plus the yul agent's list.
  std::function<ConfigList(std::stop_token)> discover;
  /// The default probe of one entry.
  ProbeOperation probe;
  /// Awaited once before the first check (the login-shell environment); may return at once.
  std::function<void(std::stop_token)> prepareEnvironment;
  /// The registered files plus the given scanned files read again, without a walk; with the
  /// yul agent's list. Empty: timer ticks rediscover with a full walk.
  std::function<ConfigList(const std::vector<std::string>&, std::stop_token)> discoverKnownFiles;
  /// As discoverKnownFiles, without the yul agent's list; used when a watched file changed.
  std::function<ConfigList(const std::vector<std::string>&, std::stop_token)> readWatchedFiles;
  /// The servers lost in open sessions now; the result replaces the engine's map.
  std::function<SessionDropsByName(std::stop_token)> readSessionDrops;
  /// The installed agents that declare no server, in ascending order.
  std::function<std::vector<std::string>(std::stop_token)> findInstalledEmptyAgents;
  /// The environment servers start from, with torvik's own: the values of its secret-named
  /// variables mask every text, since any server may print what it inherited. Empty: none.
  std::function<TextMap()> environment;
  /// Run once the probes of a check have all ended: gives back the memory they read from their
  /// servers. May be empty.
  std::function<void()> releaseMemory;

  // On the main thread.

  /// Receives the list of config files to watch whenever it changes.
  std::function<void(const std::vector<std::string>&)> onWatchedFilesChange;
  /// Called each time the refresh indicator turns off.
  std::function<void()> onCycleFinished;
  /// Per-tool usage of one server in a window, keyed by normalized tool name (read by the
  /// status snapshot).
  std::function<std::optional<std::map<std::string, ToolUsage>>(const std::string& server, UsageWindow)>
      toolUsage;
  /// The ask records to publish (read by the status snapshot).
  std::function<std::vector<AskRecord>()> askRecords;
  /// A file's modification date, or nothing when it cannot be read. Empty: the file system's.
  std::function<std::optional<Date>(const std::string& path)> modified;
  /// The desktop-app lookups of the checks and of the launch watch (blocking, so off the main
  /// thread). Desktop apps are consulted only when every member is set.
  HostAppOperations hostApps;
};

} // namespace torvik
