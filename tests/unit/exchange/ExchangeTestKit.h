#pragma once

#include "model/ServerGroup.h"
#include "model/ServerSnapshot.h"

#include <string>
#include <vector>

namespace torvik::test {

/// A stdio declaration of `name` by the agent `label`, as the engine keeps it.
inline ServerSnapshot declared(const std::string& label,
                               const std::string& name,
                               HealthState state = HealthState::healthy,
                               std::optional<std::string> reason = std::nullopt) {
  ServerSnapshot s;
  s.config.id = "reg:" + label + ":global:" + name;
  s.config.name = name;
  s.config.source = {label, "/home/ana/." + label + ".json"};
  s.config.command = "npx";
  s.config.args = {"-y", name};
  s.state = state;
  s.failureReason = std::move(reason);
  return s;
}

/// The group's entry for one declaration.
inline GroupSource sourceOf(const ServerSnapshot& s) {
  GroupSource source;
  source.configID = s.config.id;
  source.label = s.config.source.label;
  source.agent = s.config.source.label;
  source.path = s.config.source.path;
  source.target = "npx -y " + s.config.name;
  source.state = s.state;
  source.failureReason = s.failureReason;
  return source;
}

/// A group of the declarations, in the state given (the engine's fold is not what is tested).
inline ServerGroup groupOf(const std::vector<ServerSnapshot>& declarations,
                           HealthState state,
                           std::vector<std::string> tools = {}) {
  ServerGroup group;
  group.name = declarations.front().config.name;
  group.state = state;
  for (const auto& s : declarations) {
    group.sources.push_back(sourceOf(s));
    group.sourceLabels.push_back(s.config.source.label);
    if (s.failureReason) {
      ServerIssue issue;
      issue.label = s.config.source.label;
      issue.reason = *s.failureReason;
      group.issues.push_back(std::move(issue));
    }
  }
  group.variantCount = static_cast<int64_t>(declarations.size());
  for (auto& name : tools) {
    group.tools.push_back({std::move(name), {}});
  }
  return group;
}

} // namespace torvik::test
