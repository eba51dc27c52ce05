#pragma once

#include "model/ServerGroup.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvik::test {

/// Builds a server group as the engine would hand it to the panel: each declaring agent adds a
/// source (and an issue when it fails with a reason). Header only.
class GroupBuilder {
public:
  GroupBuilder(std::string name, HealthState state) {
    m_group.name = std::move(name);
    m_group.state = state;
  }

  /// A declaration by `agent`; its label is `label`, or the agent's own label when empty.
  GroupBuilder& source(const std::string& agent,
                       HealthState state,
                       std::optional<std::string> reason = std::nullopt,
                       const std::string& label = "") {
    GroupSource source;
    source.label = label.empty() ? agent : label;
    source.agent = agent;
    source.configID = "id:" + source.label + ":" + m_group.name;
    source.path = "/home/u/." + agent + ".json";
    source.target = "npx " + m_group.name;
    source.state = state;
    source.failureReason = reason;
    if (reason && (state == HealthState::degraded || state == HealthState::broken)) {
      m_group.issues.push_back(ServerIssue{source.label, *reason, source.target});
    }
    if (std::find(m_group.sourceLabels.begin(), m_group.sourceLabels.end(), source.label) ==
        m_group.sourceLabels.end()) {
      m_group.sourceLabels.push_back(source.label);
    }
    m_group.sources.push_back(std::move(source));
    ++m_group.variantCount;
    return *this;
  }
  /// The same agent and state for several agents.
  GroupBuilder& sources(const std::vector<std::string>& agents, HealthState state) {
    for (const auto& agent : agents) {
      source(agent, state);
    }
    return *this;
  }
  /// An issue of the group that no source names.
  GroupBuilder& issue(const std::string& reason) {
    m_group.issues.push_back(ServerIssue{"Code", reason, ""});
    return *this;
  }
  GroupBuilder& differ(const std::string& label, const std::string& target = "npx other") {
    m_group.differs.push_back(DiffNote{label, target});
    return *this;
  }
  GroupBuilder& acknowledged(const std::string& label) {
    m_group.acknowledgedDiffers.push_back(DiffNote{label, "npx other"});
    return *this;
  }
  GroupBuilder& drops(int count) {
    for (int i = 0; i < count; ++i) {
      m_group.sessionDrops.push_back(SessionDrop{"/s/" + std::to_string(i), Date{}});
    }
    return *this;
  }
  GroupBuilder& tools(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      m_group.tools.push_back(MCPToolInfo{name, ""});
    }
    return *this;
  }
  /// The last source comes from a scanned file that waits for the user's OK.
  GroupBuilder& awaitingFile() {
    m_group.sources.back().awaitingFileOK = true;
    return *this;
  }
  GroupBuilder& needsApp(const std::string& app) {
    m_group.needsAppName = app;
    return *this;
  }
  GroupBuilder& checked(Date when) {
    m_group.lastChecked = when;
    return *this;
  }

  const ServerGroup& group() const { return m_group; }
  operator ServerGroup() const { return m_group; }

private:
  ServerGroup m_group;
};

} // namespace torvik::test
