#pragma once

#include "engine/GroupsCache.h"
#include "engine/HostAppMemory.h"
#include "engine/HostAppWatch.h"
#include "engine/MonitorOperations.h"
#include "engine/ProbeSlot.h"
#include "engine/SnapshotWriter.h"
#include "engine/SwitchOperations.h"
#include "masking/KnownSet.h"
#include "model/AggregateState.h"
#include "model/ProbeSpec.h"
#include "model/ServerGroup.h"
#include "model/ServerSnapshot.h"
#include "model/SwitchPlan.h"
#include "platform/ContinuousTimer.h"
#include "platform/Date.h"
#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/LoopTask.h"
#include "platform/PacedWork.h"
#include "platform/Paths.h"
#include "platform/RunThenPost.h"
#include "platform/Signal.h"
#include "platform/UserDefaults.h"
#include "switches/SwitchWriter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace torvik {

/// The fields of the engine that observers follow; `HealthMonitor::changed` names the one that
/// was written.
enum class MonitorField {
  servers,
  isRefreshing,
  refreshHolds,
  refreshAllTask,
  hasCompletedFirstPass,
  statusFileError,
  hiddenNames,
  pausedNames,
  allowedScanFiles,
  allowedScanFingerprints,
  scanFingerprints,
  seedsScanFiles,
  pinnedNames,
  differsAcknowledged,
  sessionDrops,
  installedEmptyAgents,
  learnedHostPorts,
  timerTask,
  probeTask,
  knownScanFiles,
  hasStarted,
  hiddenToolsByConfig,
  knownSet,
};

/// The health engine: one long-lived object that holds a snapshot per declared server entry,
/// decides when each is checked, probes them six at a time, classifies every result and groups
/// the entries by server name.
///
/// It runs on the main loop as explicit continuations: every background step (discovery, the
/// probes, the environment, session drops) goes to the executor through runThenPost and comes
/// back on the loop; every check runs as the one task in the probe slot; time is the loop's and
/// the injected wall clock, so all of it runs on virtual time in tests. Main thread only.
class HealthMonitor final {
public:
  using Done = std::function<void()>;

  /// What the engine runs on. The loop, the executor and the store must outlive the engine; the
  /// executor needs room for six probes and one discovery at once.
  struct Services {
    Loop& loop;
    Executor& executor;
    std::shared_ptr<UserDefaults> defaults;
    Paths paths;
    /// What grouping compares launch setups with; the resolver must outlive the engine.
    GroupingServices grouping;
    /// The wall clock of check times and back-off.
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
    /// The clock the check interval is measured on. It counts time the computer spent suspended,
    /// so a resume that passed the next check's due time leads to that check at once.
    ContinuousTimer::Now continuousNow = [] { return BootTimeClock().now(); };
    /// Wakes the loop right at the next check's due time, also straight after a resume; none:
    /// the due time is looked at again at least once a minute. Must outlive the engine.
    WakeAlarm* wakeAlarm = nullptr;
    /// Where the computer's known values are built; none: on the executor. Must outlive the engine.
    Executor* knownSetExecutor = nullptr;
  };

  /// Reads the marks and approvals from the store. `isUpdate` says whether this run follows an
  /// earlier version (decides the one-time approval of known scanned files); without it the
  /// status file of an earlier run decides.
  HealthMonitor(Services services, MonitorOperations operations, std::optional<bool> isUpdate = std::nullopt);
  /// Stops every check; results that arrive later are dropped.
  ~HealthMonitor();
  HealthMonitor(const HealthMonitor&) = delete;
  HealthMonitor& operator=(const HealthMonitor&) = delete;

  /// The injected operations; the app shell and demo mode may fill them in before start().
  MonitorOperations& operations() { return m_ops; }

  // Observable state.

  /// Told after every write of a tracked field.
  Signal<MonitorField>& changed() { return m_changed; }
  const std::vector<ServerSnapshot>& servers() const { return m_servers; }
  bool isRefreshing() const { return m_isRefreshing; }
  int refreshHolds() const { return m_refreshHolds; }
  bool hasCompletedFirstPass() const { return m_hasCompletedFirstPass; }
  bool hasStarted() const { return m_hasStarted; }
  const std::optional<std::string>& statusFileError() const { return m_statusFileError; }
  const std::set<std::string>& hiddenNames() const { return m_hiddenNames; }
  const std::set<std::string>& pinnedNames() const { return m_pinnedNames; }
  const std::set<std::string>& pausedNames() const { return m_pausedNames; }
  const std::set<std::string>& allowedScanFiles() const { return m_allowedScanFiles; }
  const std::map<std::string, std::string>& allowedScanFingerprints() const {
    return m_allowedScanFingerprints;
  }
  const std::map<std::string, std::string>& scanFingerprints() const { return m_scanFingerprints; }
  bool seedsScanFiles() const { return m_seedsScanFiles; }
  const std::map<std::string, std::vector<std::string>>& differsAcknowledged() const {
    return m_differsAcknowledged;
  }
  const SessionDropsByName& sessionDrops() const { return m_sessionDrops; }
  const std::vector<std::string>& installedEmptyAgents() const { return m_installedEmptyAgents; }
  /// The desktop app found listening on each loopback port (kept across runs).
  const LearnedPorts& learnedHostPorts() const { return m_hostApps.learnedHostPorts(); }
  /// The loopback ports whose owner was looked up in this run.
  const std::set<int64_t>& lookedUpPorts() const { return m_hostApps.lookedUpPorts(); }
  const std::vector<std::string>& knownScanFiles() const { return m_knownScanFiles; }
  const std::vector<std::string>& watchedFiles() const { return m_watchedFiles; }
  /// The running check; null when none runs.
  const std::shared_ptr<LoopTask>& probeTask() const { return m_slot.current(); }
  /// True while the running check is a reload-then-probe cycle.
  bool probeTaskIsFullCycle() const { return m_slot.isFullCycle(); }
  /// The known secret values of the whole computer: every entry's and the secret ones of the
  /// environment servers start from. Every text of any server or agent is masked with them. Built
  /// again off the main thread whenever the entries change; never null.
  const std::shared_ptr<const SecretMask::KnownSet>& knownSet() const { return m_knownSet; }
  /// False from a change of the entries until the set built for them has arrived: a text masked
  /// before then may miss another entry's new values.
  bool knownSetIsCurrent() const { return m_knownSetIsCurrent; }
  /// True while the timer loop runs (not with a manual interval).
  bool hasTimer() const { return m_timerRunning; }
  /// The shared task of startRefreshAll() while it runs.
  const std::shared_ptr<LoopTask>& refreshAllTask() const { return m_refreshAllTask; }

  // Groups (HealthMonitorGroups.cpp).

  /// One group per server name, built from the servers, the differences marked as intended and
  /// the session drops, and kept until one of them changes.
  const std::vector<ServerGroup>& groups() const;
  /// True while built groups are kept with nothing to build again.
  bool hasCachedGroups() const { return m_groupsCache.isFilled(); }
  /// The group of a server name (compared as normalized names); null when there is none.
  const ServerGroup* groupNamed(std::string_view name) const;
  /// How many groups were built so far: what the changes cost the grouping.
  uint64_t builtGroups() const { return m_groupsCache.builtGroups(); }
  /// The tray icon's state over the groups that are not hidden.
  AggregateState aggregate() const;
  /// The installed agents that declare no server.
  std::vector<std::string> serverlessAgents() const;
  /// The same without the agents shown only in the settings window when they have none.
  std::vector<std::string> serverlessAgentsOnPanel() const;
  /// Marks the differences between the agents' setups of a server as intended, or clears the
  /// mark; a later change of any setup brings them back.
  void setDifferentOnPurpose(bool intended, std::string_view name);

  // Desktop apps (HealthMonitorHostApps.cpp).

  /// The desktop app recorded for the entry's launch setup when that app was found closed.
  std::optional<HostApp> closedHostApp(const ServerConfig& config) const;
  /// An application launched: the groups waiting for it are checked again, one after the other,
  /// a few seconds later.
  void hostAppLaunched(const std::string& bundlePath, const std::optional<std::string>& bundleID);
  /// The apps the launch watch looks out for now: those that groups waiting for an app need.
  std::vector<HostApp> awaitedApps() const;
  /// Time between an application's launch and the check of the servers waiting for it.
  static constexpr std::chrono::seconds kRecheckAfterLaunch{3};

  /// Observers hear of probe results at most once per this time, and then only after three times
  /// as long as they took to follow the last notice: a check's stream of results costs them one
  /// pass over the servers per gap, not one per result, and no more than a share of the loop
  /// however many servers there are. The engine's own state (servers(), groups()) takes each
  /// result at once.
  static constexpr std::chrono::milliseconds kResultNoticeGap{250};
  static constexpr int kResultNoticeCostFactor = 3;

  // Triggers.

  /// Starts the timer and the first full check, after the environment is prepared. Only once.
  void start();
  /// Starts the timer loop again with the interval stored now; none for a manual interval.
  void restartTimer();
  /// A forced full check with the refresh indicator held; `done` runs when it has finished.
  void refreshAll(Done done = {});
  /// Starts refreshAll() unless one started this way still runs; returns that task.
  std::shared_ptr<LoopTask> startRefreshAll();
  /// Checks the servers of one name again, within their back-off too; nothing for a paused name.
  void refresh(const std::string& groupName, Done done = {});
  /// A watched config file changed: re-read the watched files and check what was never checked.
  void configFilesChanged(Done done = {});
  /// Stops the timer and cancels the running check (which still finishes its bookkeeping);
  /// later triggers do nothing. For the application's quit; the destructor calls it too.
  void stop();
  /// Reads the servers lost in open sessions again, outside any check (the panel opened); the
  /// result replaces sessionDrops() when it arrives. Nothing without a reader or once stopped.
  void reloadSessionDrops();

  // Publication.

  /// Asks both writers to write soon.
  void statusDidChange();
  /// Counts the changes of published state (the calls of statusDidChange()): a status document
  /// built at one count stays true until the next.
  uint64_t publications() const { return m_publications; }
  /// Sets the status-file writer and takes its write outcomes into statusFileError().
  void setStatusWriter(std::shared_ptr<SnapshotWriter> writer);
  void setWidgetSnapshotWriter(std::shared_ptr<SnapshotWriter> writer);

  // Config intake.

  /// Rediscovers (a full walk, or the known files only) and installs the result.
  void reloadConfigs(bool fullScan, Done done = {});
  /// Allows the held scanned files of one server name; true when anything was released.
  bool allowScanFiles(std::string_view groupName);

  // Marks.

  void setHidden(bool hidden, std::string_view name);
  void setPinned(bool pinned, std::string_view name);
  /// Pausing stops all checks of the name; resuming marks its entries unknown and checks them.
  void setPaused(bool paused, const std::string& name);
  /// The config ids of the snapshots that make up one server group.
  static std::vector<std::string> instanceIDs(std::string_view groupName,
                                              const std::vector<ServerSnapshot>& servers);

  /// Whether an earlier run left its status file.
  static bool ranBefore(const Paths& paths);

  // Switches (HealthMonitorSwitches.cpp).

  /// Config id to the tool names that entry hides.
  using HiddenToolMap = std::map<std::string, std::set<std::string>>;
  /// The entries a switch is about; nothing stands for every entry of the server.
  using ConfigIDs = std::optional<std::set<std::string>>;

  /// The planners' file reader, running check and tool-filter helper; tests replace them.
  SwitchOperations& switchOperations() { return m_switchOps; }
  /// The plan that turns the server's entries (the given ones, else all) on or off.
  SwitchPlan switchPlan(const std::string& groupName, const ConfigIDs& configIDs, bool turnOn) const;
  /// The plan that puts the tool filter in front of every entry of the server, or removes it.
  SwitchPlan filterPlan(const std::string& groupName, bool setUp) const;
  /// The plan that hides and shows single tools in the server's entries (the given ones, else all).
  SwitchPlan toolPlan(const std::string& groupName,
                      const ConfigIDs& configIDs,
                      const std::vector<std::string>& hide,
                      const std::vector<std::string>& show) const;
  /// Writes a confirmed plan off the main thread, brings the engine up to date (through the check
  /// slot) and hands the writer's outcome to `done` on the loop. Writes nothing when switches
  /// are off (demo mode).
  void applySwitch(SwitchPlan plan, std::function<void(SwitchWriter::Outcome)> done);
  /// The names of the server's tools, in order.
  std::vector<std::string> toolNames(std::string_view groupName) const;
  /// The tools each entry of the server hides, read now (the demo map in demo mode).
  HiddenToolMap hiddenTools(std::string_view groupName) const;
  /// Restarts the background read of hiddenToolsByConfig(), and that of the running programs
  /// that plans word by; only the latest read stores its result. Returns the hidden tools read's
  /// handle; nothing in demo mode, which takes the demo map at once.
  std::shared_ptr<LoopTask> refreshHiddenTools();
  /// The tools each entry hides, as last read; entries whose hidden tools cannot be read have no key.
  const HiddenToolMap& hiddenToolsByConfig() const { return m_hiddenToolsByConfig; }
  /// The server's tools hidden in every considered entry that keeps a list (see HiddenTools).
  int hiddenToolCount(std::string_view groupName, const ConfigIDs& configIDs) const;
  /// The hidden tools of every visible server that is not off, added up.
  int hiddenToolsInUse() const;
  bool switchesEnabled() const { return m_switchesEnabled; }
  /// Demo mode turns switches off: nothing is planned by the panel, nothing written.
  void setSwitchesEnabled(bool enabled) { m_switchesEnabled = enabled; }
  /// Demo mode's fixed hidden tools, used instead of reading files.
  void setDemoHiddenTools(std::optional<HiddenToolMap> tools) { m_demoHiddenTools = std::move(tools); }

private:
  using Task = std::shared_ptr<LoopTask>;
  using Body = std::function<void(std::stop_token, Done)>;

  // Triggers and the slot (HealthMonitorTriggers.cpp).
  void scheduleTick(uint64_t generation);
  void tick(uint64_t generation);
  void runInSlot(bool isFullCycle, Body body, Done done);
  void reloadThenProbe(bool force, bool fullScan, Done done);
  void checkGroup(const std::string& name, std::stop_token stop, Done done);
  void probeGroup(const std::string& name, std::stop_token stop, Done done);
  void changeRefreshHolds(int delta);

  // The cycle (HealthMonitorCycle.cpp).
  void runProbeCycle(bool force, bool onlyNew, std::stop_token stop, Done done);
  void applyIfUnchanged(const std::vector<std::string>& ids,
                        const ProbeWithHost& probed,
                        const std::map<std::string, ProbeSpec>& specAtSelection);
  void apply(const ProbeResult& result, std::size_t index, const HostLookup& lookup);
  /// The snapshot at `index` was written in place: its group is built again when next read, and
  /// observers hear of it with the other results of the same stretch.
  void serverChanged(std::size_t index);
  /// The indices of the snapshots with these config ids, in servers order.
  std::vector<std::size_t> indicesOf(const std::set<std::string>& ids) const;
  void readSessionDrops(std::stop_token stop, Done done);
  /// Hands the memory the probes of a check read back to the system, off the main thread.
  void releaseProbeMemory();

  // Intake (HealthMonitorIntake.cpp).
  void reloadConfigs(bool fullScan, std::stop_token stop, Done done);
  void take(ConfigList configs, std::stop_token stop, Done done);
  void finishTake(const ConfigList& configs);
  void updateWatchedFiles();
  /// Reads the watched files again (the agents' files and the allowed scanned ones, without the
  /// yul agent) and takes them in.
  void rereadWatchedFiles(std::stop_token stop, Done done);
  /// Reads the files again, in the check slot, when the hold of entries kept for a file being
  /// written ends; nothing held: no read. Replaces the wait of an earlier intake.
  void scheduleHoldEnd(std::optional<Date> end);

  // The computer's known values (HealthMonitorKnownSet.cpp).
  /// The entries changed, or what their variables held: the set is built again, after any build
  /// that runs now.
  void rebuildKnownSet();
  void startKnownSetBuild();
  /// Whether a start filled in a value that the set does not hold.
  bool fillsInUnknown(const std::vector<std::string>& filledIn) const;

  // Desktop apps (HealthMonitorHostApps.cpp).
  CheckProbe checkProbe() const;
  void record(const HostLookup& lookup, const ServerConfig& config);
  void refreshInTurn(std::vector<std::string> names, std::size_t next);
  void updateLaunchWatch();

  // State writes, each telling observers (HealthMonitor.cpp).
  void notify(MonitorField field) { m_changed.emit(field); }
  void setServers(std::vector<ServerSnapshot> servers);
  void setSessionDrops(SessionDropsByName drops);
  /// The servers or the session drops changed: the groups are built again when next read, and
  /// the launch watch follows the groups that wait for an app.
  void groupsChanged();
  /// Has the launch watch follow the groups that wait for an app, once after a burst of changes.
  void followLaunchWatch();
  void setHasCompletedFirstPass(bool value);
  void setStatusFileError(std::optional<std::string> error);
  void saveMarks(MonitorField field);
  void setExclusiveMark(bool marked, std::string_view name, MonitorField field, MonitorField other);
  bool isPaused(std::string_view name) const;
  Date now() const { return m_now(); }

  // Switches (HealthMonitorSwitches.cpp).
  std::string claudeSettingsPath() const;
  SwitchPlanner::FileReader switchReader() const;
  std::set<std::string> entryIDs(std::string_view groupName, const ConfigIDs& configIDs) const;
  std::vector<ServerConfig> planningEntries(const std::set<std::string>& ids) const;
  std::vector<ServerConfig> readingEntries(const std::set<std::string>& ids) const;
  std::map<std::string, std::vector<std::string>> ownToolNames(const std::set<std::string>& ids) const;
  void setHiddenToolsByConfig(HiddenToolMap map);
  void reloadConfigsInSlot(Done done);
  /// Reads the running programs on the executor; the latest read is what plans word by.
  void refreshRunningPrograms();
  /// Whether an agent's app runs, by the running programs as last read (none before a read).
  SwitchPlanner::RunningCheck runningCheck() const;

  /// Runs `work` on the executor and `then` with its result on the loop, unless the engine is gone.
  template <class Work, class Then> void inBackground(Work work, Then then) {
    runThenPost(m_executor, m_loop, m_owner.weak(), std::move(work), std::move(then));
  }
  /// Wraps a loop callback so it does nothing once the engine is gone.
  template <class Callback> auto guarded(Callback callback) {
    return [weak = m_owner.weak(), callback = std::move(callback)]() mutable {
      if (!weak.expired()) {
        callback();
      }
    };
  }

  Loop& m_loop;
  Executor& m_executor;
  Executor& m_knownSetExecutor;
  const std::shared_ptr<UserDefaults> m_defaults;
  const Paths m_paths;
  const std::function<Date()> m_now;
  const GroupingServices m_grouping;
  MonitorOperations m_ops;
  Signal<MonitorField> m_changed;

  std::vector<ServerSnapshot> m_servers;
  std::unordered_map<std::string, std::vector<std::size_t>> m_indicesOfID; ///< into m_servers
  PacedWork m_resultNotices; ///< tells observers of the results written since the last notice
  uint64_t m_publications = 0;
  bool m_isRefreshing = false;
  int m_refreshHolds = 0;
  std::shared_ptr<LoopTask> m_refreshAllTask;
  bool m_hasCompletedFirstPass = false;
  std::shared_ptr<SnapshotWriter> m_statusWriter;
  std::optional<std::string> m_statusFileError;
  std::shared_ptr<SnapshotWriter> m_widgetSnapshotWriter;
  std::set<std::string> m_hiddenNames;
  std::set<std::string> m_pausedNames;
  std::set<std::string> m_allowedScanFiles;
  std::map<std::string, std::string> m_allowedScanFingerprints;
  std::map<std::string, std::string> m_scanFingerprints;
  bool m_seedsScanFiles = false;
  std::set<std::string> m_pinnedNames;
  std::map<std::string, std::vector<std::string>> m_differsAcknowledged;
  SessionDropsByName m_sessionDrops;
  std::vector<std::string> m_installedEmptyAgents;
  HostAppMemory m_hostApps;
  mutable GroupsCache m_groupsCache;
  std::vector<std::string> m_knownScanFiles;
  bool m_hasStarted = false;
  std::vector<std::string> m_watchedFiles;
  std::optional<Loop::TimerId> m_holdTimer; ///< reads the files again when a hold ends

  ProbeSlot m_slot;
  std::unique_ptr<HostAppWatch> m_launchWatch; ///< made once some group may wait for an app
  bool m_launchWatchUpdatePosted = false;
  bool m_timerRunning = false;
  uint64_t m_timerGeneration = 0;
  ContinuousTimer m_tickTimer; ///< the next tick, measured on the continuous clock
  std::chrono::seconds m_interval{0};
  bool m_stopped = false;
  std::stop_source m_lifetime; ///< stops background work that belongs to no check
  SwitchOperations m_switchOps;
  bool m_switchesEnabled = true;
  std::optional<HiddenToolMap> m_demoHiddenTools;
  HiddenToolMap m_hiddenToolsByConfig;
  std::shared_ptr<LoopTask> m_hiddenToolsTask; ///< the latest background read of hidden tools
  std::shared_ptr<const SecretMask::KnownSet> m_knownSet = std::make_shared<const SecretMask::KnownSet>();
  std::shared_ptr<const std::unordered_set<std::string>> m_knownSetValues; ///< as given to the last build
  bool m_knownSetIsCurrent = false;
  bool m_knownSetBuilding = false; ///< a build runs on the executor
  bool m_knownSetAgain = false;    ///< asked for while one ran: build again when it ends
  std::shared_ptr<const std::vector<std::string>> m_runningPrograms; ///< as last read off the main thread
  uint64_t m_runningProgramsReads = 0; ///< counts the reads started; only the latest one is kept
  OwnerGuard m_owner;                  ///< last: results that arrive after the engine is gone are dropped
};

} // namespace torvik
