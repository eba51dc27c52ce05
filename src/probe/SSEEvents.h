#pragma once

#include "probe/HTTPClient.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

class MonotonicClock;

namespace SSEProbe {

using Duration = std::chrono::nanoseconds;

/// Data of one event beyond which it is handed on with brackets still open.
inline constexpr std::size_t kEventDataLimit = 1048576;
/// Longest line kept; the bytes of a longer line are dropped and it reads as empty.
inline constexpr std::size_t kLineLimit = 67108864;

/// Tells when the data lines of one event have closed every bracket they opened, so that an
/// answer is used as soon as it is complete, without waiting for a blank line.
struct BraceScanner {
  int depth = 0;
  bool inString = false;
  bool escaped = false;

  /// Walks one data line. A JSON string never spans lines, so string state ends with the line.
  void feed(std::string_view line);
};

/// One event: its name ("message" when it names none) and its data lines joined by line feeds.
struct Event {
  std::string name;
  std::string data;
};

/// The lines of an event stream as they arrive; a line ends at LF, CR or CR LF.
class LineReader {
public:
  LineReader(HTTPStream& stream, const MonotonicClock& clock) : m_stream(stream), m_clock(clock) {}

  /// The next line, waiting until the clock reaches `until`; nothing at the end of the stream.
  /// Fails with timedOut when the time runs out, or with the stream's failure.
  HTTPOutcome<std::optional<std::string>> nextLine(Duration until);

private:
  HTTPStream& m_stream;
  const MonotonicClock& m_clock;
  std::string m_buffer;
  std::size_t m_offset = 0;
  bool m_afterCR = false;
  bool m_ended = false;
};

/// The next complete event of that name (of any name when none is given); events of other names
/// are dropped. Fails with noData at the end of the stream.
HTTPOutcome<Event> nextEvent(LineReader& lines, std::optional<std::string_view> named, Duration until);

} // namespace SSEProbe

} // namespace torvik
