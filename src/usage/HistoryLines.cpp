#include "usage/HistoryLines.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace torvik::HistoryLines {

namespace {

// The first occurrence of the needle, or null. This search is most of what a refresh over a
// large history costs, so it compares the needle's first and last bytes sixteen positions at a
// time and looks closer only where both match (rare for "mcp__" in prose and JSON).
const char* find(std::string_view haystack, std::string_view needle) {
  const std::size_t size = needle.size();
  if (size == 0) {
    return haystack.data();
  }
  if (haystack.size() < size) {
    return nullptr;
  }
#if defined(__SSE2__)
  if (size >= 2) {
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    // Positions [at, at + 16) whose first and last needle bytes both match, as a bit mask.
    const auto candidates = [&](const char* at) {
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + size - 1));
      return _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last));
    };
    const auto verify = [&](const char* at, unsigned mask) -> const char* {
      for (; mask != 0; mask &= mask - 1) {
        const char* start = at + __builtin_ctz(mask);
        if (std::memcmp(start + 1, needle.data() + 1, size - 2) == 0) {
          return start;
        }
      }
      return nullptr;
    };
    const char* at = haystack.data();
    const char* const startsEnd = haystack.data() + haystack.size() - size + 1; // past the last start
    for (; at + 64 <= startsEnd; at += 64) {
      const __m128i a = candidates(at);
      const __m128i b = candidates(at + 16);
      const __m128i c = candidates(at + 32);
      const __m128i d = candidates(at + 48);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) {
        continue;
      }
      const __m128i blocks[] = {a, b, c, d};
      for (int i = 0; i < 4; ++i) {
        if (const char* found = verify(at + 16 * i, static_cast<unsigned>(_mm_movemask_epi8(blocks[i])))) {
          return found;
        }
      }
    }
    for (; at + 16 <= startsEnd; at += 16) {
      if (const char* found = verify(at, static_cast<unsigned>(_mm_movemask_epi8(candidates(at))))) {
        return found;
      }
    }
    haystack.remove_prefix(static_cast<std::size_t>(at - haystack.data()));
  }
#endif
  return static_cast<const char*>(::memmem(haystack.data(), haystack.size(), needle.data(), size));
}

bool contains(std::string_view haystack, std::string_view needle) {
  return find(haystack, needle) != nullptr;
}

ssize_t readAt(int fd, char* buffer, std::size_t size, int64_t at) {
  while (true) {
    const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(at));
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

std::optional<std::string> readRange(int fd, int64_t start, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = readAt(fd, bytes.data() + done, length - done, start + static_cast<int64_t>(done));
    if (got <= 0) {
      return std::nullopt;
    }
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

/// Walks one file's bytes chunk by chunk, keeping the line that is not complete yet.
class Scanner {
public:
  Scanner(int fd,
          int64_t offset,
          std::size_t chunkSize,
          std::string_view marker,
          const std::function<void(std::string_view)>& onLine)
      : m_fd(fd), m_chunkSize(chunkSize == 0 ? 1 : chunkSize), m_marker(marker), m_onLine(onLine),
        m_consumed(offset), m_position(offset) {}

  int64_t run() {
    // Not zeroed: every byte used is read into it first.
    const auto chunk = std::make_unique_for_overwrite<char[]>(m_chunkSize);
    while (true) {
      const ssize_t got = readAt(m_fd, chunk.get(), m_chunkSize, m_position);
      if (got <= 0) {
        break;
      }
      const int64_t base = m_position;
      m_position += got;
      if (!takeChunk(std::string_view(chunk.get(), static_cast<std::size_t>(got)), base)) {
        break;
      }
    }
    return m_consumed;
  }

private:
  // False when a long line could not be read again: the scan ends before it.
  bool takeChunk(std::string_view data, int64_t base) {
    std::size_t at = 0;
    if (m_consumed < base) {
      // The chunk goes on with a line begun in an earlier one.
      const void* lineFeed = std::memchr(data.data(), '\n', data.size());
      if (lineFeed == nullptr) {
        extendPending(data);
        return true;
      }
      const auto end = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data.data());
      if (!finishPending(data.substr(0, end), base + static_cast<int64_t>(end))) {
        return false;
      }
      at = end + 1;
    }
    const void* lastFeed = ::memrchr(data.data() + at, '\n', data.size() - at);
    if (lastFeed == nullptr) {
      extendPending(data.substr(at));
      return true;
    }
    const auto last = static_cast<std::size_t>(static_cast<const char*>(lastFeed) - data.data());
    takeCompleteLines(data.substr(at, last - at + 1));
    m_consumed = base + static_cast<int64_t>(last) + 1;
    extendPending(data.substr(last + 1));
    return true;
  }

  // `lines` starts at a line's start and ends with a line feed.
  void takeCompleteLines(std::string_view lines) {
    std::size_t from = 0;
    const std::size_t end = lines.size() - 1; // the final line feed
    while (from < end) {
      std::size_t lineStart = from;
      if (!m_marker.empty()) {
        const char* hit = find(lines.substr(from, end - from), m_marker);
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
        m_onLine(lines.substr(lineStart, lineEnd - lineStart));
      }
      from = lineEnd + 1;
    }
  }

  void extendPending(std::string_view part) {
    if (part.empty()) {
      return;
    }
    if (!m_spilled && m_pending.size() + part.size() <= m_chunkSize) {
      m_pending.append(part);
      return;
    }
    if (!m_spilled) {
      m_spilled = true;
      m_spilledHasMarker = contains(m_pending, m_marker);
      m_tail = tailOf(m_pending);
      std::string().swap(m_pending);
    }
    noteSpilledPart(part);
  }

  // A marker may straddle two reads: look at the kept tail joined with the new part's start.
  void noteSpilledPart(std::string_view part) {
    if (!m_spilledHasMarker) {
      const std::string joint = m_tail + std::string(part.substr(0, m_marker.size()));
      m_spilledHasMarker = contains(joint, m_marker) || contains(part, m_marker);
    }
    m_tail = tailOf(
        m_tail + std::string(part.substr(part.size() > m_marker.size() ? part.size() - m_marker.size() : 0)));
  }

  std::string tailOf(std::string_view text) const {
    const std::size_t keep = m_marker.empty() ? 0 : m_marker.size() - 1;
    return std::string(text.substr(text.size() > keep ? text.size() - keep : 0));
  }

  bool finishPending(std::string_view rest, int64_t lineFeedAt) {
    const int64_t lineStart = m_consumed;
    if (!m_spilled) {
      m_pending.append(rest);
      if (contains(m_pending, m_marker)) {
        m_onLine(m_pending);
      }
    } else {
      noteSpilledPart(rest);
      const auto length = static_cast<std::size_t>(lineFeedAt - lineStart);
      if (m_spilledHasMarker && length <= kLongestLine) {
        const auto line = readRange(m_fd, lineStart, length);
        if (!line) {
          return false;
        }
        m_onLine(*line);
      }
    }
    m_pending.clear();
    m_spilled = false;
    m_spilledHasMarker = false;
    m_tail.clear();
    m_consumed = lineFeedAt + 1;
    return true;
  }

  const int m_fd;
  const std::size_t m_chunkSize;
  const std::string_view m_marker;
  const std::function<void(std::string_view)>& m_onLine;
  int64_t m_consumed;    // just after the last line feed taken: where the pending line starts
  int64_t m_position;    // the next byte to read
  std::string m_pending; // the pending line while it fits in a chunk
  bool m_spilled = false;
  bool m_spilledHasMarker = false;
  std::string m_tail; // the last bytes of a spilled line, for a marker that straddles reads
};

} // namespace

int64_t scan(const std::filesystem::path& path,
             int64_t offset,
             std::size_t chunkSize,
             std::string_view marker,
             const std::function<void(std::string_view line)>& onLine) {
  // Non-blocking and checked after opening: a FIFO or device swapped in for a history file
  // must not hang or feed the scan forever.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || offset < 0) {
    return offset;
  }
  return Scanner(file.get(), offset, chunkSize, marker, onLine).run();
}

} // namespace torvik::HistoryLines
