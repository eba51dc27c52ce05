#pragma once

#include "platform/Paths.h"

#include <filesystem>
#include <optional>

namespace torvik::AppGroup {

/// The session-bus signal by which the application asks the widgets to read the snapshot again:
/// the one thing the two exchange besides the file.
inline constexpr const char* kReloadSignalPath = "/org/torvik/Widgets";
inline constexpr const char* kReloadSignalInterface = "org.torvik.Widgets";
inline constexpr const char* kReloadSignalName = "ReloadAllTimelines";

/// The folder the application shares with the desktop widgets (it may not exist yet: the widget
/// snapshot writer creates it). Nothing when the home folder is not an absolute path, as then
/// there is no place both sides would agree on.
std::optional<std::filesystem::path> containerURL(const Paths& paths);

/// The folder of demo mode's snapshot inside the shared one, so that a demo never overwrites
/// what the real application wrote.
std::optional<std::filesystem::path> demoContainerURL(const Paths& paths);

} // namespace torvik::AppGroup
