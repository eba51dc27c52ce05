#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The words of the About tab.
namespace torvik::AboutText {

inline constexpr std::string_view kProductName = "torvik";
inline constexpr std::string_view kDescription =
    "Checks the MCP servers your agents use and tells you what needs attention.";
inline constexpr std::string_view kCopyright =
    "Copyright (c) 2026 The torvik developers. All rights reserved.";

/// A part torvik is built with and the licence it comes under.
struct Licence {
  std::string_view part;
  std::string_view licence;
};
/// The parts, in the order the About tab lists them.
const std::vector<Licence>& licences();

/// "Version 1.11.0 (342)": the version, or "0" without one; the build only when it is not empty.
std::string versionLine(const std::optional<std::string>& version, const std::optional<std::string>& build);

} // namespace torvik::AboutText
