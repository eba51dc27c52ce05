#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace torvik {

/// The health of one declaration or group, in this order.
enum class HealthState { unknown, healthy, degraded, broken, selfManaged, paused, needsApp, off };

inline constexpr std::array<HealthState, 8> kAllHealthStates = {
    HealthState::unknown,     HealthState::healthy, HealthState::degraded, HealthState::broken,
    HealthState::selfManaged, HealthState::paused,  HealthState::needsApp, HealthState::off};

/// The case name: "unknown", "healthy", "degraded", "broken", "selfManaged", "paused", "needsApp", "off".
std::string_view rawValue(HealthState state);
/// Reads exactly a case name (letter case included); any other text gives nothing.
std::optional<HealthState> healthStateFromRaw(std::string_view raw);

} // namespace torvik
