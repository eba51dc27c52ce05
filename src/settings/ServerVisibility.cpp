/*
 * Maps between the three-way choice and the engine's two sets of marks, pinned and hidden. Reading
 * normalizes the name and looks it up in both sets; "shown" has no set of its own and means that
 * neither holds it. Writing goes through the engine's setters.
 */
#include "settings/ServerVisibility.h"

#include "engine/HealthMonitor.h"
#include "model/NormalizedName.h"

namespace torvik {

std::string_view rawValue(ServerVisibility visibility) {
  switch (visibility) {
  case ServerVisibility::pinned:
    return "pinned";
  case ServerVisibility::shown:
    return "shown";
  case ServerVisibility::hidden:
    return "hidden";
  }
  return "shown";
}

std::optional<ServerVisibility> serverVisibilityFromRaw(std::string_view raw) {
  // Searches with rawValue(), so both directions share one spelling of each value.
  for (const auto visibility : kAllServerVisibilities) {
    if (rawValue(visibility) == raw) {
      return visibility;
    }
  }
  return std::nullopt;
}

namespace ServerVisibilities {

ServerVisibility
of(std::string_view name, const std::set<std::string>& pinned, const std::set<std::string>& hidden) {
  const std::string key = normalizedName(name);
  if (pinned.contains(key)) {
    return ServerVisibility::pinned;
  }
  return hidden.contains(key) ? ServerVisibility::hidden : ServerVisibility::shown;
}

ServerVisibility of(const HealthMonitor& monitor, std::string_view name) {
  return of(name, monitor.pinnedNames(), monitor.hiddenNames());
}

void set(HealthMonitor& monitor, ServerVisibility visibility, std::string_view name) {
  switch (visibility) {
  case ServerVisibility::pinned:
    monitor.setPinned(true, name);
    return;
  case ServerVisibility::hidden:
    monitor.setHidden(true, name);
    return;
  case ServerVisibility::shown: {
    const std::string key = normalizedName(name);
    // Each mark is tested before it is cleared, because the setters should run only for a mark
    // that is there. The key is normalized as the sets' entries are, while the setters get the
    // name as given.
    if (monitor.pinnedNames().contains(key)) {
      monitor.setPinned(false, name);
    }
    if (monitor.hiddenNames().contains(key)) {
      monitor.setHidden(false, name);
    }
    return;
  }
  }
}

std::string summary(int total, int pinned, int hidden) {
  // Only the server count changes the wording: a total of 1 gives "1 server", 0 gives "0 servers".
  return std::to_string(total) + " server" + (total == 1 ? "" : "s") + " \u00B7 " + std::to_string(pinned) +
         " pinned \u00B7 " + std::to_string(hidden) + " hidden";
}

} // namespace ServerVisibilities

} // namespace torvik
