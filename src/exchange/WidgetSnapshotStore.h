#pragma once

#include "status/TorvikWidgetSnapshot.h"

#include <filesystem>
#include <optional>
#include <string>

/// Writes the widget snapshot into the folder the application shares with the widgets.
namespace torvik::WidgetSnapshotStore {

/// The file's name in the shared folder.
inline constexpr const char* kFileName = "widget-status.json";

/// Creates the folder (0700) and writes the snapshot atomically (0600); the error text on
/// failure. Any thread.
std::optional<std::string> write(const TorvikWidgetSnapshot& snapshot,
                                 const std::filesystem::path& container);

} // namespace torvik::WidgetSnapshotStore
