#pragma once

// File steps of the switch writer, shared by its source files and the parked store's saving.

#include "switches/SwitchWriter.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace torvik::SwitchWriter::detail {

/// Creates the folder and its missing parents with `mode`, as `FileIO::ensureDirectory` does; the
/// folders root makes go to the owner of the folder they are made in, so that a switch run under
/// sudo leaves the user's folders the user's. True when it is there.
bool ensureFolder(const std::filesystem::path& folder, mode_t mode);

/// Creates one of torvik's own folders with its missing parents (new ones 0700) and makes the
/// folder itself 0700, since it holds copies of configs; true when it is there. A folder named by
/// a symbolic link is made at the link's far end when the folder around it exists.
bool ensurePrivateFolder(const std::filesystem::path& folder);

/// Writes the bytes to a new temporary file next to the target and renames it over the target,
/// then flushes the folder; removes the temporary file when that fails. A target reached through
/// symbolic links is written at their far end (`linkTarget`), the links kept; the file keeps its
/// owner (`ownerFor`). True when replaced.
bool replaceWith(std::string_view bytes,
                 const std::filesystem::path& target,
                 std::uint16_t mode,
                 const StepHook& hook);

/// Writes the bytes as a new backup in the folder under `name`, never replacing a file that is
/// there: on a clash the name gets "-2", "-3", … before its extension. It belongs to `owner`, the
/// owner of the file it keeps, where the process may give it. The backup's final path, or nothing
/// when it could not be made (nothing of it is left then).
std::optional<std::filesystem::path> placeBackup(std::string_view bytes,
                                                 const std::filesystem::path& folder,
                                                 const std::string& name,
                                                 const StepHook& hook,
                                                 const std::optional<FileOwner>& owner);

/// Calls the hook when there is one.
inline void reach(const StepHook& hook, Step step) {
  if (hook) {
    hook(step);
  }
}

} // namespace torvik::SwitchWriter::detail
