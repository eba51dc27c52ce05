#include "platform/AutostartEntry.h"

#include <cerrno>
#include <system_error>

namespace torvik::AutostartEntry {
namespace {

bool holdsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

/// One quoted argument of an Exec key: inside double quotes, the characters '"', '`', '$' and
/// '\' are escaped with a backslash; a '%' is doubled (field codes); and since the key's value is
/// itself a string, every backslash is written twice again.
std::string quotedExec(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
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

std::optional<std::string> text(const Fields& fields) {
  const std::string executable = fields.executable.string();
  if (!fields.executable.is_absolute() || holdsLineBreak(executable) || holdsLineBreak(fields.name) ||
      holdsLineBreak(fields.comment)) {
    return std::nullopt;
  }
  std::string exec = quotedExec(executable);
  for (const std::string& argument : fields.arguments) {
    if (holdsLineBreak(argument)) {
      return std::nullopt;
    }
    exec += ' ' + quotedExec(argument);
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         fields.name + "\nComment=" + fields.comment + "\nExec=" + exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Status status(const std::filesystem::path& path, std::string_view wanted) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    return Status::absent;
  }
  const auto current = FileIO::readRegularFile(path, {.maxBytes = 64 * 1024, .followLinks = false});
  return current && *current == wanted ? Status::current : Status::stale;
}

std::optional<FileIO::WriteError> install(const std::filesystem::path& path, std::string_view wanted) {
  if (status(path, wanted) == Status::current) {
    return std::nullopt;
  }
  // The autostart folder is the desktop's, shared with other programs: created like any folder
  // of the user's configuration, the entry itself readable only by the user.
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  return FileIO::writeAtomically(path, wanted, 0600);
}

std::optional<FileIO::WriteError> remove(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::remove(path, error) && error) {
    return FileIO::WriteError{error.value(), "remove", path.string()};
  }
  return std::nullopt;
}

} // namespace torvik::AutostartEntry
