#pragma once

#include <set>
#include <string>

namespace torvik::Differs {

/// Agents that launch servers their own way; their declarations take part in no comparison of
/// launch setups.
inline const std::set<std::string>& ownLaunchAgents() {
  static const std::set<std::string> agents = {"yul"};
  return agents;
}

} // namespace torvik::Differs
