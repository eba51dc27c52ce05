#pragma once

#include "platform/FileIO.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// XDG autostart entries ($XDG_CONFIG_HOME/autostart/<name>.desktop, ~/.config/autostart where
/// it is unset: Paths::autostartDir): the desktop starts each one at login. Our executables write
/// their own and remove them again.
namespace torvik::AutostartEntry {

/// What an entry starts.
struct Fields {
  std::string name;    ///< shown in the desktop's list of startup programs
  std::string comment; ///< one line
  std::filesystem::path executable;
  std::vector<std::string> arguments;
};

/// The entry's text, the executable and each argument quoted for the Exec key. None when the
/// executable is not an absolute path or any field holds a line break, which an entry cannot
/// carry.
std::optional<std::string> text(const Fields& fields);

/// Whether an entry is in place.
enum class Status {
  absent,  ///< nothing at the path
  current, ///< the entry holds exactly the wanted text
  stale,   ///< something else is there
};

/// The state of the entry at `path` against the text it should hold.
Status status(const std::filesystem::path& path, std::string_view wanted);

/// Writes the text atomically unless the entry already holds it. The error of a failed write.
std::optional<FileIO::WriteError> install(const std::filesystem::path& path, std::string_view wanted);

/// Removes the entry unless there is none. The error of a failed removal.
std::optional<FileIO::WriteError> remove(const std::filesystem::path& path);

} // namespace torvik::AutostartEntry
