#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// Splits a byte stream into lines at each line feed (0x0A), keeping the unfinished tail between
/// chunks. Each byte is searched once, however the stream is chunked; lines have no length cap
/// (a server's tool result can be tens of megabytes).
class FilterLineSplitter {
public:
  /// The complete lines found, in order, each without its line feed.
  std::vector<std::string> feed(std::string_view chunk);

  /// Calls `onLine` with each complete line as a view that is valid only during the call; lines
  /// that lie whole inside the chunk are not copied.
  template <typename OnLine> void feed(std::string_view chunk, OnLine&& onLine);

  /// The pending bytes of a last line without a line feed, else nothing; leaves the splitter empty.
  std::optional<std::string> finish();

  /// Bytes received after the last line feed (all of them searched already).
  std::size_t pendingSize() const { return m_pending.size(); }

private:
  std::string m_pending;
};

template <typename OnLine> void FilterLineSplitter::feed(std::string_view chunk, OnLine&& onLine) {
  const char* start = chunk.data();
  const char* const end = start + chunk.size();
  while (start != end) {
    const auto* found =
        static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
    if (found == nullptr) {
      m_pending.append(start, end);
      return;
    }
    if (m_pending.empty()) {
      onLine(std::string_view(start, static_cast<std::size_t>(found - start)));
    } else {
      m_pending.append(start, found);
      onLine(std::string_view(m_pending));
      m_pending.clear();
    }
    start = found + 1;
  }
}

} // namespace torvik
