#pragma once

#include "model/ServerGroup.h"
#include "platform/Signal.h"
#include "settings/ServerVisibility.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvik {

/// What the settings window uses of the health engine: its groups and marks, the first pass,
/// the installed agents without servers and the status file's last error; and the changes it
/// makes: the servers' visibility, and the news that the check interval changed. The application
/// implements it over the one HealthMonitor of the run; tests hand in their own. Main thread.
class SettingsEngine {
public:
  virtual ~SettingsEngine() = default;

  /// Told whenever something below may have changed.
  virtual Signal<>& changed() = 0;

  /// Every group, hidden ones included, in the engine's order.
  virtual const std::vector<ServerGroup>& groups() = 0;
  /// Normalized names of the servers the user pinned / hid.
  virtual const std::set<std::string>& pinnedNames() const = 0;
  virtual const std::set<std::string>& hiddenNames() const = 0;
  virtual bool hasCompletedFirstPass() const = 0;
  /// The installed agents that declare no server (also those the panel leaves out).
  virtual std::vector<std::string> serverlessAgents() const = 0;
  /// The message of the status file's last failed write; none after a successful one.
  virtual std::optional<std::string> statusFileError() const = 0;

  /// Pins, shows or hides a server (pinning unhides, hiding unpins).
  virtual void setVisibility(ServerVisibility visibility, const std::string& name) = 0;
  /// The stored check interval changed: restart the timer with it and write the status again.
  virtual void probeIntervalChanged() = 0;

  /// The normalized names of all groups, as the usage store wants them.
  std::set<std::string> knownServerNames();
};

} // namespace torvik
