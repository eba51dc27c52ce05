#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// Frames the status server's standard input into lines, with a cap on one line's length: an
/// over-long line is reported once and skipped up to its line feed.
struct StdinLineReader {
  /// One thing the reader found in its input.
  struct Event {
    enum class Kind { line, tooLong };
    Kind kind = Kind::line;
    std::string text; ///< the decoded line (only for `line`)

    /// A complete line, decoded from UTF-8 (invalid sequences already replaced).
    static Event line(std::string text) { return Event{Kind::line, std::move(text)}; }
    /// A line longer than the cap.
    static Event tooLong() { return Event{Kind::tooLong, {}}; }

    bool operator==(const Event&) const = default;
  };

  std::string buffer;                ///< bytes of the current line so far, without a line feed
  bool discarding = false;           ///< true while the rest of an over-long line is skipped
  std::int64_t maxBytes = 1'048'576; ///< cap on one line in bytes, line feed not counted

  /// The events that this chunk completes, in input order.
  std::vector<Event> feed(std::string_view chunk);
  /// The last line when it had no line feed; leaves the reader empty.
  std::optional<Event> finish();
};

} // namespace torvik
