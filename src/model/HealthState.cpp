/*
 * Maps health states to their case names and back. The way back compares against rawValue() for
 * each listed state, so the names are written only once.
 */
#include "model/HealthState.h"

namespace torvik {

std::string_view rawValue(HealthState state) {
  switch (state) {
  case HealthState::unknown:
    return "unknown";
  case HealthState::healthy:
    return "healthy";
  case HealthState::degraded:
    return "degraded";
  case HealthState::broken:
    return "broken";
  case HealthState::selfManaged:
    return "selfManaged";
  case HealthState::paused:
    return "paused";
  case HealthState::needsApp:
    return "needsApp";
  case HealthState::off:
    return "off";
  }
  return "unknown";
}

std::optional<HealthState> healthStateFromRaw(std::string_view raw) {
  // A new state must also join kAllHealthStates, or its name could be written but not read back.
  for (HealthState state : kAllHealthStates) {
    if (rawValue(state) == raw) {
      return state;
    }
  }
  return std::nullopt;
}

} // namespace torvik
