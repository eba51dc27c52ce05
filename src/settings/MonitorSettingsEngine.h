#pragma once

#include "settings/SettingsEngine.h"

#include <cstdint>

namespace torvik {

class HealthMonitor;

/// The settings window's view of the run's one health engine. Every read goes straight to the
/// engine; the changes the settings show reach `changed()`. Main thread; the engine must
/// outlive this.
class MonitorSettingsEngine final : public SettingsEngine {
public:
  explicit MonitorSettingsEngine(HealthMonitor& monitor);
  ~MonitorSettingsEngine() override;
  MonitorSettingsEngine(const MonitorSettingsEngine&) = delete;
  MonitorSettingsEngine& operator=(const MonitorSettingsEngine&) = delete;

  Signal<>& changed() override { return m_changed; }
  const std::vector<ServerGroup>& groups() override;
  const std::set<std::string>& pinnedNames() const override;
  const std::set<std::string>& hiddenNames() const override;
  bool hasCompletedFirstPass() const override;
  std::vector<std::string> serverlessAgents() const override;
  std::optional<std::string> statusFileError() const override;
  void setVisibility(ServerVisibility visibility, const std::string& name) override;
  void probeIntervalChanged() override;

private:
  HealthMonitor& m_monitor;
  Signal<> m_changed;
  uint64_t m_connection = 0;
};

} // namespace torvik
