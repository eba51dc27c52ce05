/*
 * Turns starting at login on and off through a single desktop entry file and reports its state.
 * Reading and writing both build the wanted text with `desktopEntry`, so `status` compares the
 * file with exactly what `setEnabled` would install.
 */
#include "ui/desktop/LaunchAtLogin.h"

#include "platform/AutostartEntry.h"

#include <cerrno>

namespace torvik::LaunchAtLogin {

std::filesystem::path entryPath(const Paths& paths) {
  return paths.autostartDir() / "torvik.desktop";
}

std::optional<std::string> desktopEntry(const std::filesystem::path& executable) {
  return AutostartEntry::text({"torvik", "Watches the MCP servers of your AI coding agents", executable, {}});
}

Status status(const Paths& paths, const std::filesystem::path& executable) {
  const auto wanted = desktopEntry(executable);
  switch (AutostartEntry::status(entryPath(paths), wanted.value_or(std::string()))) {
  case AutostartEntry::Status::absent:
    return Status::notRegistered;
  case AutostartEntry::Status::current:
    return wanted ? Status::enabled : Status::stale;
  case AutostartEntry::Status::stale:
    break;
  }
  return Status::stale;
}

std::optional<FileIO::WriteError>
setEnabled(bool enabled, const Paths& paths, const std::filesystem::path& executable) {
  const std::filesystem::path path = entryPath(paths);
  if (!enabled) {
    return AutostartEntry::remove(path);
  }
  const auto entry = desktopEntry(executable);
  // An executable no entry can name fails here, before `install`, so an entry already there stays
  // as it is.
  if (!entry) {
    return FileIO::WriteError{EINVAL, "create", path.string()};
  }
  return AutostartEntry::install(path, *entry);
}

} // namespace torvik::LaunchAtLogin
