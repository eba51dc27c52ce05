#pragma once

#include "exchange/StatusSnapshot.h"
#include "model/ServerGroup.h"
#include "platform/Date.h"
#include "platform/UserDefaults.h"
#include "status/TorvikStatus.h"
#include "status/TorvikWidgetSnapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

class HealthMonitor;

/// The status document of the engine's current state: the one place that reads the engine for
/// the status file, the widget snapshot and the panel's copy of all problems. Main thread.
namespace EngineStatus {

/// The widgets' summary of the last document built, and the moment that document stands for.
struct LastDocument {
  uint64_t publications = 0; ///< the engine's count when it was built
  Date generated;            ///< its time, to the second
  std::optional<TorvikWidgetSnapshot> widgets;
};

/// What the document needs besides the engine's own fields.
struct Sources {
  /// The engine's groups by server name (hidden ones included), in its order; read in place.
  std::function<const std::vector<ServerGroup>&()> groups;
  /// Per config id, the tools it hides, as the engine keeps them (read in the background, never
  /// from files here). Empty when switches are disabled: no server then lists hidden tools.
  std::function<StatusSnapshot::HiddenByConfig()> hiddenToolsByConfig;
  /// The number of tools the user hid, over the servers in use (for the widgets); empty: not set.
  std::function<int64_t()> hiddenToolsInUse;
  /// The preference store the check interval and the usage window are read from.
  const UserDefaults* defaults = nullptr;
  int32_t pid = 0;
  std::string appVersion;
  /// What the widgets take of the last document built, shared by every reader of these sources:
  /// the status file's and the widgets' writers fire together, so the widgets' summary comes from
  /// the status file's document unless the engine published a change or a new second began since.
  /// None: every read builds its own document.
  std::shared_ptr<LastDocument> last;
};

/// The sources as the engine keeps them: its groups, the hidden tools it reads in the background
/// (only while switches are enabled) and their count over the servers in use.
Sources sourcesOf(HealthMonitor& monitor, const UserDefaults* defaults, int32_t pid, std::string appVersion);

/// The document at `now`.
TorvikStatus snapshot(HealthMonitor& monitor, const Sources& sources, Date now);

/// The widgets' summary of the document at `now`: four problems, five agents, the hidden tools
/// in use and each agent's logo.
TorvikWidgetSnapshot widgetSnapshot(HealthMonitor& monitor, const Sources& sources, Date now);

} // namespace EngineStatus

} // namespace torvik
