#pragma once

#include "exchange/EngineStatus.h"
#include "panel/PanelEngine.h"
#include "platform/Paths.h"

#include <cstdint>

namespace torvik {

class HealthMonitor;

/// The panel's view of the run's one health engine. Every read goes straight to the engine;
/// every change the engine reports reaches `changed()`. Main thread.
class MonitorPanelEngine final : public PanelEngine {
public:
  /// `sources` build the status document the panel copies; the engine must outlive this.
  MonitorPanelEngine(HealthMonitor& monitor, EngineStatus::Sources sources, Paths paths);
  ~MonitorPanelEngine() override;
  MonitorPanelEngine(const MonitorPanelEngine&) = delete;
  MonitorPanelEngine& operator=(const MonitorPanelEngine&) = delete;

  Signal<>& changed() override { return m_changed; }

  const std::vector<ServerGroup>& groups() override;
  const std::vector<ServerSnapshot>& servers() const override;
  const std::set<std::string>& hiddenNames() const override;
  const std::set<std::string>& pinnedNames() const override;
  std::vector<std::string> serverlessAgentsOnPanel() override;
  bool isRefreshing() const override;
  bool hasCompletedFirstPass() const override;
  int hiddenToolCount(const std::string& groupName, const IDs& configIDs) override;
  TorvikStatus statusSnapshot(Date now) override;
  TorvikStatus::Server statusEntry(const ServerGroup& group) override;
  std::shared_ptr<const SecretMask::KnownSet> knownSet() const override;

  void startRefreshAll(Done done) override;
  void refresh(const std::string& groupName, Done done) override;
  /// The engine re-reads session drops with every check cycle; there is nothing to start here.
  void reloadSessionDrops() override;
  void setHidden(bool hidden, const std::string& name) override;
  void setPinned(bool pinned, const std::string& name) override;
  void setPaused(bool paused, const std::string& name) override;
  bool allowScanFiles(const std::string& groupName) override;
  void setDifferentOnPurpose(bool intended, const std::string& name) override;

  bool switchesEnabled() const override;
  SwitchPlan switchPlan(const std::string& groupName, const IDs& configIDs, bool turnOn) override;
  SwitchPlan filterPlan(const std::string& groupName, bool setUp) override;
  SwitchPlan toolPlan(const std::string& groupName,
                      const IDs& configIDs,
                      const std::vector<std::string>& hide,
                      const std::vector<std::string>& show) override;
  void applySwitch(const SwitchPlan& plan, std::function<void(SwitchWriter::Outcome)> done) override;
  std::map<std::string, std::set<std::string>> hiddenTools(const std::string& groupName) override;
  void refreshHiddenTools() override;
  std::string claudeSettingsPath() const override;

private:
  HealthMonitor& m_monitor;
  const EngineStatus::Sources m_sources;
  const Paths m_paths;
  Signal<> m_changed;
  uint64_t m_connection = 0;
};

} // namespace torvik
