#pragma once

#include "model/ServerGroup.h"

#include <chrono>
#include <string>

namespace torvik::test {

/// A source of a group as the wording reads it; the agent is the label without its detail.
inline GroupSource source(const std::string& label,
                          TransportKind transport = TransportKind::stdio,
                          HealthState state = HealthState::healthy,
                          const std::string& compareKey = "") {
  GroupSource s;
  s.configID = "reg:" + label;
  s.label = label;
  s.agent = label.substr(0, label.find(" ("));
  s.path = "/home/u/." + label + ".json";
  s.transport = transport;
  s.target = compareKey;
  s.state = state;
  s.compareKey = compareKey;
  return s;
}

inline Date at(int64_t seconds) {
  return Date{std::chrono::seconds(seconds)};
}

} // namespace torvik::test
