#pragma once

#include "platform/Date.h"
#include "platform/Expected.h"
#include "status/TorvikWidgetSnapshot.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unicode/timezone.h>

class QQmlEngine;

/// Pictures of the widgets without a desktop: `torvik-widgets --render <folder>`.
namespace torvik::WidgetRenderer {

/// Draws every widget in each size it comes in, light and dark, from the snapshot read from the
/// file (the empty state when there is none), from the sample and from the empty state, as
/// "<widget>-<size>-<scheme>-<source>.png" ("status-small-dark-file.png") into the folder, which
/// is created when missing. The number of pictures written, or why it stopped.
Expected<int, std::string> renderAll(QQmlEngine& engine,
                                     const std::filesystem::path& folder,
                                     const std::optional<TorvikWidgetSnapshot>& fromFile,
                                     const TorvikWidgetSnapshot& sample,
                                     Date now,
                                     const icu::TimeZone& zone);

} // namespace torvik::WidgetRenderer
