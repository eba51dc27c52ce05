/*
 * Keeps each tab's raw value, title and symbol together in one row, from which the accessors pick
 * a field, and finds tabs by raw value or by distance in the strip.
 */
#include "settings/SettingsTab.h"

namespace torvik {

namespace {

struct TabRow {
  std::string_view raw;
  std::string_view title;
  std::string_view symbol;
};

TabRow row(SettingsTab tab) {
  switch (tab) {
  case SettingsTab::general:
    return {"general", "General", "gearshape"};
  case SettingsTab::servers:
    return {"servers", "Servers", "server.rack"};
  case SettingsTab::agents:
    return {"agents", "Agents", "person.2"};
  case SettingsTab::connect:
    return {"connect", "Connect", "point.3.connected.trianglepath.dotted"};
  case SettingsTab::about:
    return {"about", "About", "info.circle"};
  }
  return {"general", "General", "gearshape"};
}

} // namespace

std::string_view rawValue(SettingsTab tab) {
  return row(tab).raw;
}

std::optional<SettingsTab> settingsTabFromRaw(std::string_view raw) {
  for (const SettingsTab tab : kAllSettingsTabs) {
    if (rawValue(tab) == raw) {
      return tab;
    }
  }
  return std::nullopt;
}

std::string_view title(SettingsTab tab) {
  return row(tab).title;
}

std::string_view symbol(SettingsTab tab) {
  return row(tab).symbol;
}

SettingsTab cycled(SettingsTab tab, int steps) {
  const int count = static_cast<int>(kAllSettingsTabs.size());
  // Uses the enum value as the index into kAllSettingsTabs, so both must keep the same order. The
  // remainder can be negative, hence the added count: from general, -7 steps give 0 - 2 + 5 = 3,
  // which is connect.
  const int place = static_cast<int>(tab) + steps % count + count;
  return kAllSettingsTabs[static_cast<std::size_t>(place % count)];
}

} // namespace torvik
