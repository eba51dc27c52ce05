#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torvik::HistoryLines {

/// Lines longer than this are passed over without being handed on: no history line worth
/// decoding comes near it, and reading one again would cost any amount of time.
inline constexpr std::size_t kLongestLine = 64 * 1024 * 1024;

/// One complete line, without its line feed, handed over in pieces: a line that fits in one read
/// is a single piece in memory; a longer one is read again from its file, one buffer at a time,
/// so that no line ever needs more memory than the scan's buffer.
class Line {
public:
  /// A line held in memory, handed over in pieces of at most `pieceSize` bytes.
  explicit Line(std::string_view bytes, std::size_t pieceSize = SIZE_MAX);
  /// The `length` bytes at `start` of the open file `fd`, read into `window` piece by piece.
  Line(int fd, int64_t start, std::size_t length, std::span<char> window);

  std::size_t size() const { return m_length; }
  /// The next piece; empty at the line's end, and when the file could not be read (see `failed`).
  std::string_view next();
  /// Starts the pieces again at the line's first byte.
  void rewind();
  /// Whether reading the line from its file failed: what was handed over is not the whole line.
  bool failed() const { return m_failed; }
  /// The whole line in one piece: the bytes held, or all of them read into `storage`; nothing
  /// when reading fails.
  std::optional<std::string_view> whole(std::string& storage);

private:
  std::string_view m_bytes;
  int m_fd = -1;
  int64_t m_start = 0;
  std::span<char> m_window;
  std::size_t m_length = 0;
  std::size_t m_pieceSize = 0;
  std::size_t m_done = 0;
  bool m_failed = false;
};

/// Reads the complete lines of a regular file from `offset` on through `buffer`, and hands each
/// one that contains `marker` to `onLine`, in file order; an empty marker hands on every line that
/// is not empty. Only lines ended by a line feed count: a line still being written is left for a
/// later call. Returns the offset just after the last line feed consumed, or `offset` when the
/// file cannot be opened or is not a regular file. A read error ends the scan at the lines taken
/// so far; so does a line that could not be read again (`Line::failed`), which stays unconsumed.
///
/// Each read fills what the buffer has free, and lines are found in place: only the unfinished
/// line at the end of a read moves to the buffer's front. A line that outgrows the buffer is not
/// held while it is read; when it turns out to contain the marker it is handed on as pieces read
/// again from the file through the same buffer. The buffer must be longer than the marker.
int64_t scanLines(const std::filesystem::path& path,
                  int64_t offset,
                  std::span<char> buffer,
                  std::string_view marker,
                  const std::function<void(Line& line)>& onLine);

/// `scanLines` with a buffer of `chunkSize` bytes (or the marker's length and one, when longer)
/// and every line handed on whole.
int64_t scan(const std::filesystem::path& path,
             int64_t offset,
             std::size_t chunkSize,
             std::string_view marker,
             const std::function<void(std::string_view line)>& onLine);

} // namespace torvik::HistoryLines
