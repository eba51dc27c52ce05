#pragma once

#include "model/NormalizedName.h"
#include "panel/PanelUsage.h"
#include "settings/GeneralPane.h"
#include "settings/SettingsEngine.h"
#include "unit/panel/FakePanelUsage.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace torvik::test {

/// An engine whose groups and marks the test sets, recording what the settings ask of it.
/// Marks follow the engine's rules: pinning unhides, hiding unpins.
class FakeSettingsEngine final : public SettingsEngine {
public:
  std::vector<ServerGroup> groupList;
  std::set<std::string> pinned;
  std::set<std::string> hidden;
  bool firstPassDone = false;
  std::vector<std::string> serverless;
  std::optional<std::string> statusError;
  int intervalChanges = 0;

  Signal<>& changed() override { return m_changed; }
  const std::vector<ServerGroup>& groups() override { return groupList; }
  const std::set<std::string>& pinnedNames() const override { return pinned; }
  const std::set<std::string>& hiddenNames() const override { return hidden; }
  bool hasCompletedFirstPass() const override { return firstPassDone; }
  std::vector<std::string> serverlessAgents() const override { return serverless; }
  std::optional<std::string> statusFileError() const override { return statusError; }
  void setVisibility(ServerVisibility visibility, const std::string& name) override {
    const std::string key = normalizedName(name);
    pinned.erase(key);
    hidden.erase(key);
    if (visibility == ServerVisibility::pinned) {
      pinned.insert(key);
    } else if (visibility == ServerVisibility::hidden) {
      hidden.insert(key);
    }
    m_changed.emit();
  }
  void probeIntervalChanged() override { ++intervalChanges; }
  void emitChanged() { m_changed.emit(); }

private:
  Signal<> m_changed;
};

/// A login item the test switches; a set error makes every change fail and leaves the state.
class FakeLoginItem final : public LoginItem {
public:
  bool enabled = false;
  std::optional<std::string> failure;
  std::vector<bool> asked;
  bool isEnabled() const override { return enabled; }
  std::optional<std::string> setEnabled(bool on) override {
    asked.push_back(on);
    if (failure) {
      return failure;
    }
    enabled = on;
    return std::nullopt;
  }
};

} // namespace torvik::test
