#pragma once

#include "platform/Expected.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::DisplayReach {

/// What Qt chooses its platform from, as the process holds it before the application object exists.
struct Environment {
  std::string platform;       ///< a "-platform" argument, else QT_QPA_PLATFORM
  std::string sessionType;    ///< XDG_SESSION_TYPE
  std::string display;        ///< DISPLAY
  std::string waylandDisplay; ///< WAYLAND_DISPLAY
  std::string waylandSocket;  ///< WAYLAND_SOCKET
  std::string runtimeDir;     ///< XDG_RUNTIME_DIR
  std::string pluginPath{};   ///< a "-platformpluginpath" argument, else QT_QPA_PLATFORM_PLUGIN_PATH
};

/// The platform plugins Qt 6.4 tries, in its order, each without its ":" options: those `platform`
/// names (separated by ";"); else Wayland first where WAYLAND_DISPLAY is set or the session is a
/// Wayland one, and X11 last in any case. Qt starts on the first that opens.
std::vector<std::string> platforms(const Environment& environment);

/// How a display is tried.
struct Openers {
  /// Whether the X server at the DISPLAY value accepts a connection.
  std::function<bool(const std::string& display)> openX;
  /// The compositor's globals at the socket, or why it cannot be reached.
  std::function<Expected<std::vector<std::string>, std::string>(const std::filesystem::path& socket)>
      openWayland;
  /// The names of the platform plugins Qt can load, in lower case, with the environment's plugin
  /// folder first; empty where they cannot be told. Asked only for a platform named by hand.
  std::function<std::vector<std::string>(const std::string& pluginPath)> platformPlugins{};
};

/// Nothing when Qt will find a platform that opens (one that needs no display, such as
/// "offscreen", counts as open); otherwise why not, in one line without the program's name:
/// "no display (…)" when no display is named at all, else "cannot open the display :1" and the
/// like, naming each display that was tried and each platform that Qt has no plugin for.
std::optional<std::string> problem(const Environment& environment, const Openers& openers);

/// The same for this process: its arguments and environment, with real connections to the X
/// server and the compositor. To be called before the QGuiApplication is made, which would abort
/// the process where no platform opens.
std::optional<std::string> problemBeforeStart(int argc, char** argv);

} // namespace torvik::DisplayReach
