#include "model/AppGroup.h"

namespace torvik::AppGroup {

std::optional<std::filesystem::path> containerURL(const Paths& paths) {
  if (paths.home().empty() || !paths.home().is_absolute()) {
    return std::nullopt;
  }
  return paths.widgetsContainer();
}

} // namespace torvik::AppGroup
