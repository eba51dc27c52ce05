#pragma once

#include "platform/Expected.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvik::WaylandInput {

/// What the choice depends on, as the environment holds it before the application object exists.
struct Environment {
  std::string qpaPlatform;    ///< QT_QPA_PLATFORM
  std::string sessionType;    ///< XDG_SESSION_TYPE
  std::string imModule;       ///< QT_IM_MODULE
  std::string waylandDisplay; ///< WAYLAND_DISPLAY
  std::string waylandSocket;  ///< WAYLAND_SOCKET
  std::string runtimeDir;     ///< XDG_RUNTIME_DIR
};

/// Reads the interface names of a compositor's globals.
using GlobalsReader =
    std::function<Expected<std::vector<std::string>, std::string>(const std::filesystem::path& socket)>;

/// The input context module Qt is to load instead of choosing one itself, or none to leave the
/// choice to Qt. Qt 6.4's Wayland client takes the compositor's text-input protocol whenever it is
/// offered, and then crashes at the first empty text it lays out (it asks the seat's text input
/// for the writing direction) when the compositor has no seat, as headless compositors do. Where
/// Qt will run on such a compositor, and no module was asked for, the plain compose context stands
/// in: without a seat there is no keyboard to type with anyway.
std::optional<std::string> moduleFor(const Environment& environment, const GlobalsReader& readGlobals);

/// Reads this process's environment, asks the compositor when Qt will connect to one, and sets
/// QT_IM_MODULE to the module `moduleFor` names. To be called before the QGuiApplication is made.
void chooseBeforeStart();

} // namespace torvik::WaylandInput
