#include "ui/base/DisplayReach.h"

#include "platform/WaylandRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <xcb/xcb.h>

namespace torvik::DisplayReach {
namespace {

// A compositor answers a round trip at once; one that hangs must not hold the start for long.
constexpr std::chrono::milliseconds kCompositorDeadline{2000};

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

/// The value of one of Qt's options (also spelt with two dashes), such as "-platform", which
/// overrides QT_QPA_PLATFORM; empty when it is not given.
std::string qtArgument(int argc, char** argv, std::string_view option) {
  std::string value;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == option || (argument.starts_with("-") && argument.substr(1) == option)) {
      value = argv[++i];
    }
  }
  return value;
}

/// The keys of the platform plugins in the plugin folder given, then in the "platforms" folder of
/// each of Qt's library paths, read from the plugins' metadata without loading them.
std::vector<std::string> installedPlatformPlugins(const std::string& pluginPath) {
  QStringList folders;
  if (!pluginPath.empty()) {
    folders << QString::fromStdString(pluginPath);
  }
  for (const QString& library : QCoreApplication::libraryPaths()) {
    folders << library + QStringLiteral("/platforms");
  }
  std::vector<std::string> keys;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList(QDir::Files)) {
      const QJsonObject meta =
          QPluginLoader(dir.filePath(file)).metaData().value(QStringLiteral("MetaData")).toObject();
      for (const QJsonValue key : meta.value(QStringLiteral("Keys")).toArray()) {
        keys.push_back(key.toString().toLower().toStdString());
      }
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::erase(keys, std::string());
  return keys;
}

bool xServerAccepts(const std::string& display) {
  // xcb_connect never returns null: a failed connection is an object that carries the error.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool accepted = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return accepted;
}

} // namespace

std::vector<std::string> platforms(const Environment& environment) {
  std::vector<std::string> names;
  if (!environment.platform.empty()) {
    std::string_view rest = environment.platform;
    while (!rest.empty()) {
      const std::string_view piece = rest.substr(0, rest.find(';'));
      rest.remove_prefix(std::min(rest.size(), piece.size() + 1));
      std::string name(piece.substr(0, piece.find(':')));
      for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      if (!name.empty()) {
        names.push_back(std::move(name));
      }
    }
    return names;
  }
  if (!environment.waylandDisplay.empty() || environment.sessionType == "wayland") {
    names.emplace_back("wayland");
  }
  names.emplace_back("xcb");
  return names;
}

std::optional<std::string> problem(const Environment& environment, const Openers& openers) {
  const bool named = !environment.platform.empty();
  if (!named && environment.display.empty() && environment.waylandDisplay.empty()) {
    return std::string("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  std::vector<std::string> unopened;
  // The plugins are looked up only for a platform other than the two a desktop session uses, and
  // once at most; where they cannot be told, no platform is refused for want of one.
  std::optional<std::vector<std::string>> plugins;
  const auto missingPlugin = [&](const std::string& name) {
    if (name == "xcb" || name == "wayland" || !openers.platformPlugins) {
      return false;
    }
    if (!plugins) {
      plugins = openers.platformPlugins(environment.pluginPath);
    }
    return !plugins->empty() && std::find(plugins->begin(), plugins->end(), name) == plugins->end();
  };
  for (const std::string& name : platforms(environment)) {
    if (missingPlugin(name)) {
      std::string known;
      for (const std::string& plugin : *plugins) {
        known += (known.empty() ? "" : ", ") + plugin;
      }
      unopened.push_back("the platform " + name + " (Qt has no platform plugin of that name; it has " +
                         known + ")");
      continue;
    }
    if (name == "xcb") {
      if (!environment.display.empty()) {
        if (openers.openX(environment.display)) {
          return std::nullopt;
        }
        unopened.push_back("the display " + environment.display);
      } else if (named) {
        // Qt adds X11 after Wayland by itself: only an X11 asked for is worth a word without DISPLAY.
        unopened.emplace_back("an X display (DISPLAY is not set)");
      }
    } else if (name.starts_with("wayland")) {
      // A compositor handed down as a descriptor cannot be tried without taking it from Qt.
      if (!environment.waylandSocket.empty()) {
        return std::nullopt;
      }
      const std::string shown = environment.waylandDisplay.empty() ? "wayland-0" : environment.waylandDisplay;
      const auto socket = WaylandRegistry::socketPath(environment.waylandDisplay, environment.runtimeDir);
      if (!socket) {
        unopened.push_back("the Wayland display " + shown + " (XDG_RUNTIME_DIR is not set)");
        continue;
      }
      const auto globals = openers.openWayland(*socket);
      if (globals) {
        return std::nullopt;
      }
      unopened.push_back("the Wayland display " + shown + " (" + globals.error() + ")");
    } else {
      // A platform that needs no display, or one torvik cannot try (offscreen, vnc, eglfs, …).
      return std::nullopt;
    }
  }
  if (unopened.empty()) {
    return std::nullopt;
  }
  std::string line = "cannot open " + unopened.front();
  for (std::size_t i = 1; i < unopened.size(); ++i) {
    line += " or " + unopened[i];
  }
  return line;
}

std::optional<std::string> problemBeforeStart(int argc, char** argv) {
  Environment environment{qtArgument(argc, argv, "-platform"),
                          variable("XDG_SESSION_TYPE"),
                          variable("DISPLAY"),
                          variable("WAYLAND_DISPLAY"),
                          variable("WAYLAND_SOCKET"),
                          variable("XDG_RUNTIME_DIR"),
                          qtArgument(argc, argv, "-platformpluginpath")};
  if (environment.platform.empty()) {
    environment.platform = variable("QT_QPA_PLATFORM");
  }
  if (environment.pluginPath.empty()) {
    environment.pluginPath = variable("QT_QPA_PLATFORM_PLUGIN_PATH");
  }
  return problem(environment, Openers{xServerAccepts,
                                      [](const std::filesystem::path& socket) {
                                        return WaylandRegistry::globals(socket, kCompositorDeadline);
                                      },
                                      installedPlatformPlugins});
}

} // namespace torvik::DisplayReach
