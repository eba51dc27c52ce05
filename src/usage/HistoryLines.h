#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace torvik::HistoryLines {

/// Lines longer than this are passed over without being handed on: no history line worth
/// decoding comes near it, and holding one would let a single line take any amount of memory.
inline constexpr std::size_t kLongestLine = 64 * 1024 * 1024;

/// Reads the complete lines of a regular file from `offset` on, `chunkSize` bytes at a time,
/// and hands each one (without its line feed) that contains `marker` to `onLine`, in file
/// order; an empty marker hands on every line that is not empty. Only lines ended by a line feed count: a
/// line still being written is left for a later call. Returns the offset just after the last line feed
/// consumed, or `offset` when the file cannot be opened or is not a regular file. A read error ends the scan
/// at the lines taken so far.
///
/// Memory stays within about two chunks: a line that outgrows a chunk is not held while it is
/// read; when it turns out to contain the marker it is read again whole at its end.
int64_t scan(const std::filesystem::path& path,
             int64_t offset,
             std::size_t chunkSize,
             std::string_view marker,
             const std::function<void(std::string_view line)>& onLine);

} // namespace torvik::HistoryLines
