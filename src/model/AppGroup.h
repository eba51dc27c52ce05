#pragma once

#include "platform/Paths.h"

#include <filesystem>
#include <optional>

namespace torvik::AppGroup {

/// The folder the application shares with the desktop widgets (it may not exist yet: the widget
/// snapshot writer creates it). Nothing when the home folder is not an absolute path, as then
/// there is no place both sides would agree on.
std::optional<std::filesystem::path> containerURL(const Paths& paths);

} // namespace torvik::AppGroup
