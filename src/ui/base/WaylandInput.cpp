#include "ui/base/WaylandInput.h"

#include "platform/WaylandRegistry.h"
#include "ui/base/DisplayReach.h"

#include <QtGlobal>
#include <algorithm>
#include <chrono>

namespace torvik::WaylandInput {
namespace {

// The compositor answers a round trip at once; one that hangs must not hold the start for long.
constexpr std::chrono::milliseconds kAnswerDeadline{2000};

/// Whether Qt will try its Wayland platform first, as Qt itself orders them.
bool startsOnWayland(const Environment& environment) {
  DisplayReach::Environment qt;
  qt.platform = environment.qpaPlatform;
  qt.sessionType = environment.sessionType;
  qt.waylandDisplay = environment.waylandDisplay;
  const std::vector<std::string> order = DisplayReach::platforms(qt);
  return !order.empty() && order.front().starts_with("wayland");
}

std::string variable(const char* name) {
  return qEnvironmentVariable(name).toStdString();
}

} // namespace

std::optional<std::string> moduleFor(const Environment& environment, const GlobalsReader& readGlobals) {
  // A module the user asked for stands; a compositor reached through an inherited descriptor
  // cannot be asked without taking the descriptor from Qt.
  if (!environment.imModule.empty() || !environment.waylandSocket.empty() || !startsOnWayland(environment)) {
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> socket =
      WaylandRegistry::socketPath(environment.waylandDisplay, environment.runtimeDir);
  if (!socket) {
    return std::nullopt;
  }
  // A compositor that cannot be asked is left to Qt, which says why it cannot start there.
  const auto globals = readGlobals(*socket);
  if (!globals || std::find(globals->begin(), globals->end(), "wl_seat") != globals->end()) {
    return std::nullopt;
  }
  return std::string("compose");
}

void chooseBeforeStart() {
  const Environment environment{variable("QT_QPA_PLATFORM"), variable("XDG_SESSION_TYPE"),
                                variable("QT_IM_MODULE"),    variable("WAYLAND_DISPLAY"),
                                variable("WAYLAND_SOCKET"),  variable("XDG_RUNTIME_DIR")};
  const std::optional<std::string> module = moduleFor(environment, [](const std::filesystem::path& socket) {
    return WaylandRegistry::globals(socket, kAnswerDeadline);
  });
  if (module) {
    qputenv("QT_IM_MODULE", QByteArray::fromStdString(*module));
  }
}

} // namespace torvik::WaylandInput
