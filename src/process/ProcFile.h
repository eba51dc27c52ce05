#pragma once

#include <optional>
#include <string>

namespace torvik {

/// Reads a small file of /proc whole (procfs hands such a file out in one read or a few).
/// `directoryFd` is an open folder the path is relative to, or AT_FDCWD. Nothing when the file
/// cannot be opened or is empty: the process it describes may be gone by now.
std::optional<std::string> readProcFile(int directoryFd, const char* path);

} // namespace torvik
