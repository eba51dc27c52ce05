#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace torvik {

/// The tabs of the settings window, in the order of its tab strip.
enum class SettingsTab { general, servers, agents, connect, about };

inline constexpr std::array<SettingsTab, 5> kAllSettingsTabs = {SettingsTab::general, SettingsTab::servers,
                                                                SettingsTab::agents, SettingsTab::connect,
                                                                SettingsTab::about};

/// "general", "servers", "agents", "connect", "about": the tab's identity.
std::string_view rawValue(SettingsTab tab);
/// Exactly one of the raw values; any other text gives none.
std::optional<SettingsTab> settingsTabFromRaw(std::string_view raw);
/// "General", "Servers", "Agents", "Connect", "About".
std::string_view title(SettingsTab tab);
/// The tab's symbol name.
std::string_view symbol(SettingsTab tab);
/// The tab `steps` places after `tab` in the strip (before it for a negative count), going round
/// from the last to the first and back.
SettingsTab cycled(SettingsTab tab, int steps);

/// The settings window's title, for the window list and assistive technology.
inline constexpr std::string_view kSettingsWindowTitle = "torvik Settings";

} // namespace torvik
