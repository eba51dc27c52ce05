#pragma once

#include "status/StatusLoad.h"

#include <cstddef>
#include <filesystem>

namespace torvik {

/// A status file larger than this is refused as unreadable rather than read into memory.
inline constexpr std::size_t kMaxStatusFileBytes = 64 * 1024 * 1024;

/// Reads the status file afresh: missing when nothing exists at the path, unreadable with the
/// system's or the decoder's description when it cannot be read or decoded, else loaded.
StatusLoad loadStatusFile(const std::filesystem::path& path);

} // namespace torvik
