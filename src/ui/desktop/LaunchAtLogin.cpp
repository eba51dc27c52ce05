#include "ui/desktop/LaunchAtLogin.h"

#include <cerrno>
#include <system_error>

namespace torvik::LaunchAtLogin {
namespace {

/// The path as one quoted argument of an Exec key: inside double quotes, the characters '"',
/// '`', '$' and '\' are escaped with a backslash; a '%' is doubled (field codes); and since the
/// key's value is itself a string, every backslash is written twice again.
std::string quotedExec(const std::string& path) {
  std::string quoted = "\"";
  for (const char c : path) {
    switch (c) {
    case '"':
    case '`':
    case '$':
      quoted += "\\\\";
      quoted += c;
      break;
    case '\\':
      quoted += "\\\\\\\\";
      break;
    case '%':
      quoted += "%%";
      break;
    default:
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

} // namespace

std::filesystem::path entryPath(const Paths& paths) {
  return paths.autostartDir() / "torvik.desktop";
}

std::optional<std::string> desktopEntry(const std::filesystem::path& executable) {
  const std::string path = executable.string();
  if (!executable.is_absolute() || path.find_first_of("\r\n") != std::string::npos) {
    return std::nullopt;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=torvik\n"
         "Comment=Watches the MCP servers of your AI coding agents\n"
         "Exec=" +
         quotedExec(path) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Status status(const Paths& paths, const std::filesystem::path& executable) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(entryPath(paths), error))) {
    return Status::notRegistered;
  }
  const auto text = FileIO::readRegularFile(entryPath(paths), {.maxBytes = 64 * 1024, .followLinks = false});
  const auto wanted = desktopEntry(executable);
  return text && wanted && *text == *wanted ? Status::enabled : Status::stale;
}

std::optional<FileIO::WriteError>
setEnabled(bool enabled, const Paths& paths, const std::filesystem::path& executable) {
  const Status current = status(paths, executable);
  const std::filesystem::path path = entryPath(paths);
  if (enabled) {
    if (current == Status::enabled) {
      return std::nullopt;
    }
    const auto entry = desktopEntry(executable);
    if (!entry) {
      return FileIO::WriteError{EINVAL, "create", path.string()};
    }
    // The autostart folder is the desktop's, shared with other programs: created like any
    // folder of the user's configuration, the entry itself readable only by the user.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return FileIO::writeAtomically(path, *entry, 0600);
  }
  if (current == Status::notRegistered) {
    return std::nullopt;
  }
  std::error_code error;
  if (!std::filesystem::remove(path, error) && error) {
    return FileIO::WriteError{error.value(), "remove", path.string()};
  }
  return std::nullopt;
}

} // namespace torvik::LaunchAtLogin
