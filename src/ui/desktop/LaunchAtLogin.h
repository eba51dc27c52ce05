#pragma once

#include "platform/FileIO.h"
#include "platform/Paths.h"

#include <filesystem>
#include <optional>
#include <string>

namespace torvik::LaunchAtLogin {

/// Whether the desktop starts torvik at login.
enum class Status {
  notRegistered, ///< no autostart entry of ours
  enabled,       ///< the entry exists and starts this executable
  stale,         ///< an entry exists but differs from the one this executable would write
};

/// The autostart entry: ~/.config/autostart/torvik.desktop.
std::filesystem::path entryPath(const Paths& paths);

/// The desktop entry that starts the executable, its path quoted for the Exec key. None for a
/// path that such an entry cannot hold (not absolute, or holding a line break).
std::optional<std::string> desktopEntry(const std::filesystem::path& executable);

/// The state of the autostart entry for the executable.
Status status(const Paths& paths, const std::filesystem::path& executable);

/// Turns start at login on (writes the entry atomically, unless it is already the one this
/// executable writes) or off (removes the entry, unless there is none). The error of a failed
/// write or removal, nothing otherwise.
std::optional<FileIO::WriteError>
setEnabled(bool enabled, const Paths& paths, const std::filesystem::path& executable);

} // namespace torvik::LaunchAtLogin
