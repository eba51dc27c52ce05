/*
 * Chooses the words shown for a health state. word() looks at a group's special circumstances
 * first, then at its state, and falls back to defaultLabel() where the state alone says enough.
 */
#include "model/HealthMark.h"

#include <algorithm>

namespace torvik::HealthMark {

std::string_view defaultLabel(HealthState state) {
  // Without a default case, the compiler can warn when a new state has no label; the return after
  // the switch serves values outside the enumeration.
  switch (state) {
  case HealthState::unknown:
    return "Checking";
  case HealthState::healthy:
    return "Healthy";
  case HealthState::degraded:
    return "Slow";
  case HealthState::broken:
    return "Broken";
  case HealthState::selfManaged:
    return "Runs inside its app";
  case HealthState::paused:
    return "Paused";
  case HealthState::needsApp:
    return "Needs its app open";
  case HealthState::off:
    return "Turned off";
  }
  return "Checking";
}

std::string word(const ServerGroup& group) {
  // These two tests come before the state, so such a group reads this way even when its state is
  // broken.
  if (group.signedInByAgent()) {
    return "Signed in by the agent";
  }
  if (group.needsVariable()) {
    return "Not checked";
  }
  const bool awaitingOK = std::any_of(group.sources.begin(), group.sources.end(),
                                      [](const GroupSource& source) { return source.awaitingFileOK; });
  // A server waiting for the user's OK of its file reads so, unless the user paused it.
  if (group.state == HealthState::paused && awaitingOK && !group.isPausedByUser()) {
    return "Waiting for your OK";
  }
  if (group.incompleteConfig()) {
    return "Bad config";
  }
  switch (group.state) {
  case HealthState::healthy:
    // A session drop outranks differing setups, so a healthy group with both reads "Lost in a
    // session".
    if (!group.sessionDrops.empty()) {
      return "Lost in a session";
    }
    return group.differsNeedsAttention() ? "Set up differently" : "Healthy";
  case HealthState::degraded:
    return group.needsSignIn() ? "Needs sign-in" : "Slow";
  case HealthState::needsApp:
    if (group.needsAppName) {
      return "Needs " + *group.needsAppName + " open";
    }
    return "Needs its app open";
  case HealthState::unknown:
  case HealthState::broken:
  case HealthState::selfManaged:
  case HealthState::paused:
  case HealthState::off:
    break;
  }
  return std::string(defaultLabel(group.state));
}

} // namespace torvik::HealthMark
