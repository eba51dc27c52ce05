#include "usage/HistoryLines.h"

#include "platform/UniqueFd.h"
#include "usage/ByteSearch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace torvik::HistoryLines {

namespace {

bool contains(std::string_view haystack, std::string_view needle) {
  return ByteSearch::find(haystack, needle) != nullptr;
}

ssize_t readAt(int fd, char* buffer, std::size_t size, int64_t at) {
  while (true) {
    const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(at));
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

/// Walks one file's bytes through one buffer. The buffer's front always holds the start of the
/// line not consumed yet (or, while a line too long for the buffer is passed over, its last few
/// bytes), and each read appends to it.
class Scanner {
public:
  Scanner(int fd,
          int64_t offset,
          std::span<char> buffer,
          std::string_view marker,
          const std::function<void(Line&)>& onLine)
      : m_fd(fd), m_buffer(buffer), m_marker(marker), m_onLine(onLine), m_consumed(offset),
        m_position(offset) {}

  int64_t run() {
    std::size_t held = 0;
    while (!m_stopped) {
      const ssize_t got = readAt(m_fd, m_buffer.data() + held, m_buffer.size() - held, m_position);
      if (got <= 0) {
        break;
      }
      m_position += got;
      const std::size_t filled = held + static_cast<std::size_t>(got);
      held = m_passingOver ? takeLongLine(filled) : takeLines(filled);
    }
    return m_consumed;
  }

private:
  // The buffer's first `filled` bytes start at the first line not consumed. Hands on the complete
  // lines among them and moves the unfinished one to the front; returns how many bytes stay.
  std::size_t takeLines(std::size_t filled) {
    char* const data = m_buffer.data();
    const void* lastFeed = ::memrchr(data, '\n', filled);
    if (lastFeed == nullptr) {
      if (filled < m_buffer.size()) {
        return filled;
      }
      // The line outgrows the buffer: it is passed over, remembering whether it holds the marker.
      m_passingOver = true;
      m_longLineHasMarker = contains(std::string_view(data, filled), m_marker);
      return keepStraddle(filled);
    }
    const auto complete = static_cast<std::size_t>(static_cast<const char*>(lastFeed) - data) + 1;
    takeCompleteLines(std::string_view(data, complete));
    m_consumed += static_cast<int64_t>(complete);
    std::memmove(data, data + complete, filled - complete);
    return filled - complete;
  }

  // `lines` starts at a line's start and ends with a line feed.
  void takeCompleteLines(std::string_view lines) {
    std::size_t from = 0;
    const std::size_t end = lines.size() - 1; // the final line feed
    while (from < end) {
      std::size_t lineStart = from;
      if (!m_marker.empty()) {
        const char* hit = ByteSearch::find(lines.substr(from, end - from), m_marker);
        if (hit == nullptr) {
          return;
        }
        const auto hitAt = static_cast<std::size_t>(hit - lines.data());
        const void* before = ::memrchr(lines.data() + from, '\n', hitAt - from);
        if (before != nullptr) {
          lineStart = static_cast<std::size_t>(static_cast<const char*>(before) - lines.data()) + 1;
        }
        from = hitAt;
      }
      const auto lineEnd = static_cast<std::size_t>(
          static_cast<const char*>(std::memchr(lines.data() + from, '\n', lines.size() - from)) -
          lines.data());
      if (lineEnd > lineStart) {
        Line line(lines.substr(lineStart, lineEnd - lineStart));
        m_onLine(line);
      }
      from = lineEnd + 1;
    }
  }

  // The buffer's first `filled` bytes continue the long line being passed over.
  std::size_t takeLongLine(std::size_t filled) {
    char* const data = m_buffer.data();
    const void* lineFeed = std::memchr(data, '\n', filled);
    if (lineFeed == nullptr) {
      m_longLineHasMarker = m_longLineHasMarker || contains(std::string_view(data, filled), m_marker);
      return keepStraddle(filled);
    }
    const auto end = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data);
    m_longLineHasMarker = m_longLineHasMarker || contains(std::string_view(data, end), m_marker);
    m_passingOver = false;
    const int64_t lineFeedAt = m_position - static_cast<int64_t>(filled - end);
    const auto length = static_cast<std::size_t>(lineFeedAt - m_consumed);
    if (m_longLineHasMarker && length <= kLongestLine) {
      // The buffer becomes the window through which the line is read again; what followed its
      // line feed is read again afterwards.
      Line line(m_fd, m_consumed, length, m_buffer);
      m_onLine(line);
      if (line.failed()) {
        m_stopped = true;
        return 0;
      }
      m_consumed = lineFeedAt + 1;
      m_position = m_consumed;
      return 0;
    }
    m_consumed = lineFeedAt + 1;
    std::memmove(data, data + end + 1, filled - end - 1);
    return takeLines(filled - end - 1);
  }

  // Keeps the last bytes of a long line at the buffer's front, so that a marker that straddles
  // two reads is still found; returns how many.
  std::size_t keepStraddle(std::size_t filled) {
    const std::size_t keep = std::min(m_marker.empty() ? 0 : m_marker.size() - 1, filled);
    std::memmove(m_buffer.data(), m_buffer.data() + filled - keep, keep);
    return keep;
  }

  const int m_fd;
  const std::span<char> m_buffer;
  const std::string_view m_marker;
  const std::function<void(Line&)>& m_onLine;
  int64_t m_consumed; // just after the last line feed taken: where the buffer's front line starts
  int64_t m_position; // the next byte to read
  bool m_passingOver = false;
  bool m_longLineHasMarker = false;
  bool m_stopped = false;
};

} // namespace

Line::Line(std::string_view bytes, std::size_t pieceSize)
    : m_bytes(bytes), m_length(bytes.size()), m_pieceSize(std::max<std::size_t>(pieceSize, 1)) {}

Line::Line(int fd, int64_t start, std::size_t length, std::span<char> window)
    : m_fd(fd), m_start(start), m_window(window), m_length(length), m_pieceSize(window.size()) {}

std::string_view Line::next() {
  const std::size_t size = std::min(m_pieceSize, m_length - m_done);
  if (size == 0 || m_failed) {
    return {};
  }
  if (m_fd < 0) {
    const std::string_view piece = m_bytes.substr(m_done, size);
    m_done += size;
    return piece;
  }
  const ssize_t got = readAt(m_fd, m_window.data(), size, m_start + static_cast<int64_t>(m_done));
  if (got <= 0) {
    m_failed = true; // the file shrank or could not be read
    return {};
  }
  m_done += static_cast<std::size_t>(got);
  return {m_window.data(), static_cast<std::size_t>(got)};
}

void Line::rewind() {
  m_done = 0;
  m_failed = false;
}

std::optional<std::string_view> Line::whole(std::string& storage) {
  if (m_fd < 0 && m_pieceSize >= m_length) {
    return m_bytes;
  }
  rewind();
  storage.clear();
  storage.reserve(m_length);
  for (std::string_view piece = next(); !piece.empty(); piece = next()) {
    storage.append(piece);
  }
  if (m_failed) {
    return std::nullopt;
  }
  return storage;
}

int64_t scanLines(const std::filesystem::path& path,
                  int64_t offset,
                  std::span<char> buffer,
                  std::string_view marker,
                  const std::function<void(Line& line)>& onLine) {
  // Non-blocking and checked after opening: a FIFO or device swapped in for a history file
  // must not hang or feed the scan forever.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || offset < 0 ||
      buffer.size() <= marker.size()) {
    return offset;
  }
  return Scanner(file.get(), offset, buffer, marker, onLine).run();
}

int64_t scan(const std::filesystem::path& path,
             int64_t offset,
             std::size_t chunkSize,
             std::string_view marker,
             const std::function<void(std::string_view line)>& onLine) {
  const std::size_t size = std::max(chunkSize, marker.size() + 1);
  // Not zeroed: every byte used is read into it first.
  const auto buffer = std::make_unique_for_overwrite<char[]>(size);
  std::string storage;
  return scanLines(path, offset, std::span<char>(buffer.get(), size), marker, [&](Line& line) {
    if (const auto bytes = line.whole(storage)) {
      onLine(*bytes);
    }
  });
}

} // namespace torvik::HistoryLines
