#pragma once

#include "masking/KnownSet.h"
#include "model/ServerGroup.h"
#include "model/ServerSnapshot.h"
#include "model/SwitchPlan.h"
#include "platform/Date.h"
#include "platform/Signal.h"
#include "status/TorvikStatus.h"
#include "switches/SwitchWriter.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvik {

/// What the panel uses of the health engine: its results and marks, the checks, marks and
/// switches it can ask for. The application implements it over the one HealthMonitor of the run
/// (MonitorPanelEngine); tests hand in their own. Main thread only.
class PanelEngine {
public:
  using Done = std::function<void()>;
  using IDs = std::optional<std::set<std::string>>;

  virtual ~PanelEngine() = default;

  /// Told whenever the groups, the marks, the refresh flag or the first-pass flag may have changed.
  virtual Signal<>& changed() = 0;

  // Results and marks.

  /// One group per server name across agents, in the engine's order (hidden ones included).
  virtual const std::vector<ServerGroup>& groups() = 0;
  /// One snapshot per config entry.
  virtual const std::vector<ServerSnapshot>& servers() const = 0;
  /// The computer's known secret values, which mask every text the panel copies or shows of a
  /// server or an agent; none: only each entry's own and the secret shapes.
  virtual std::shared_ptr<const SecretMask::KnownSet> knownSet() const { return nullptr; }
  /// Normalized names of the servers the user hid / pinned.
  virtual const std::set<std::string>& hiddenNames() const = 0;
  virtual const std::set<std::string>& pinnedNames() const = 0;
  /// Installed agents without servers that the panel lists.
  virtual std::vector<std::string> serverlessAgentsOnPanel() = 0;
  /// A check of all servers runs.
  virtual bool isRefreshing() const = 0;
  virtual bool hasCompletedFirstPass() const = 0;
  /// How many of the group's tools the given declarations (none: all) hide.
  virtual int hiddenToolCount(const std::string& groupName, const IDs& configIDs) = 0;
  /// The status document of the current state, for copying all problems.
  virtual TorvikStatus statusSnapshot(Date now) = 0;
  /// The status document's entry of one group (hidden and pinned false), for the server report.
  virtual TorvikStatus::Server statusEntry(const ServerGroup& group) = 0;

  // Checks and marks.

  /// Starts the full re-read and check unless one runs; `done` runs when the one that runs ends.
  virtual void startRefreshAll(Done done) = 0;
  /// Checks one group again (nothing for a paused one); `done` runs when that has ended.
  virtual void refresh(const std::string& groupName, Done done) = 0;
  /// Reads the servers lost in open Claude Code sessions again, when the engine can.
  virtual void reloadSessionDrops() = 0;
  virtual void setHidden(bool hidden, const std::string& name) = 0;
  virtual void setPinned(bool pinned, const std::string& name) = 0;
  virtual void setPaused(bool paused, const std::string& name) = 0;
  /// Allows the scanned files held for the group; true when something was allowed.
  virtual bool allowScanFiles(const std::string& groupName) = 0;
  virtual void setDifferentOnPurpose(bool intended, const std::string& name) = 0;

  // Switches.

  /// False in demo mode: nothing is planned or written.
  virtual bool switchesEnabled() const = 0;
  virtual SwitchPlan switchPlan(const std::string& groupName, const IDs& configIDs, bool turnOn) = 0;
  virtual SwitchPlan filterPlan(const std::string& groupName, bool setUp) = 0;
  virtual SwitchPlan toolPlan(const std::string& groupName,
                              const IDs& configIDs,
                              const std::vector<std::string>& hide,
                              const std::vector<std::string>& show) = 0;
  /// Writes the plan off the main thread; `done` gets the outcome on the main thread.
  virtual void applySwitch(const SwitchPlan& plan, std::function<void(SwitchWriter::Outcome)> done) = 0;
  /// Per config id of the group, the tool names it hides.
  virtual std::map<std::string, std::set<std::string>> hiddenTools(const std::string& groupName) = 0;
  /// Re-reads in the background which tools every config hides (for the engine's own counts).
  virtual void refreshHiddenTools() = 0;
  /// Claude Code's settings file, where its servers are turned off and on.
  virtual std::string claudeSettingsPath() const = 0;
};

} // namespace torvik
