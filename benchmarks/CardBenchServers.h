#pragma once

#include "support/GroupBuilder.h"

#include <string>
#include <vector>

namespace torvik::bench {

/// A server as agents commonly declare it, for the card's benchmarks: five agents (one turned
/// off), forty tools; one in seven broken, one in five set up differently.
inline ServerGroup cardBenchServer(int i) {
  const std::string name = "server-" + std::to_string(i);
  std::vector<std::string> tools;
  for (int t = 0; t < 40; ++t) {
    tools.push_back(name + "_tool_" + std::to_string(t));
  }
  const HealthState state = i % 7 == 0 ? HealthState::broken : HealthState::healthy;
  test::GroupBuilder group(name, state);
  group.source("Code", state, std::string("Exited with code 1: cannot find module"))
      .source("Cursor", HealthState::healthy)
      .source("Windsurf", HealthState::healthy)
      .source("Codex", HealthState::off)
      .source("Goose", HealthState::healthy)
      .tools(tools);
  if (i % 5 == 0) {
    group.differ("Cursor");
  }
  return group;
}

} // namespace torvik::bench
