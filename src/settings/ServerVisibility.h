#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace torvik {

class HealthMonitor;

/// The three-way choice the settings window offers per server: pinned to the top, shown, or
/// hidden from the panel. Pinning unhides and hiding unpins, so a server is in one of the three.
enum class ServerVisibility { pinned, shown, hidden };

inline constexpr std::array<ServerVisibility, 3> kAllServerVisibilities = {
    ServerVisibility::pinned, ServerVisibility::shown, ServerVisibility::hidden};

/// "pinned", "shown" or "hidden".
std::string_view rawValue(ServerVisibility visibility);
/// Exactly one of the raw values; any other text gives none.
std::optional<ServerVisibility> serverVisibilityFromRaw(std::string_view raw);

namespace ServerVisibilities {

/// The visibility of a server name against the engine's marks (normalized names); pinned wins
/// when both sets hold the name.
ServerVisibility
of(std::string_view name, const std::set<std::string>& pinned, const std::set<std::string>& hidden);

/// The engine's visibility of a server name.
ServerVisibility of(const HealthMonitor& monitor, std::string_view name);

/// Pins, hides or shows a server through the engine's marks (pinning unhides, hiding unpins);
/// showing a server that is neither pinned nor hidden writes nothing.
void set(HealthMonitor& monitor, ServerVisibility visibility, std::string_view name);

/// "12 servers · 2 pinned · 1 hidden".
std::string summary(int total, int pinned, int hidden);

} // namespace ServerVisibilities

} // namespace torvik
