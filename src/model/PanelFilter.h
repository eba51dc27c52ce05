#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// The two filters of the panel: every server, or only what needs the user.
enum class PanelFilter { all, problems };

inline constexpr std::array<PanelFilter, 2> kAllPanelFilters = {PanelFilter::all, PanelFilter::problems};

/// "all" or "problems": the value stored under "panelFilter".
constexpr std::string_view rawValue(PanelFilter filter) {
  return filter == PanelFilter::problems ? "problems" : "all";
}

/// The stored value read back: "problems" gives `problems`; any other text, or none, gives `all`.
inline PanelFilter panelFilterFromStored(const std::optional<std::string>& stored) {
  return stored && *stored == "problems" ? PanelFilter::problems : PanelFilter::all;
}

} // namespace torvik
