/*
 * Derives the shared widget folder and its demo subfolder from the user's paths; the demo folder
 * is absent whenever the shared one is.
 */
#include "model/AppGroup.h"

namespace torvik::AppGroup {

std::optional<std::filesystem::path> containerURL(const Paths& paths) {
  if (paths.home().empty() || !paths.home().is_absolute()) {
    return std::nullopt;
  }
  return paths.widgetsContainer();
}

std::optional<std::filesystem::path> demoContainerURL(const Paths& paths) {
  const auto container = containerURL(paths);
  if (!container) {
    return std::nullopt;
  }
  return *container / "demo";
}

} // namespace torvik::AppGroup
