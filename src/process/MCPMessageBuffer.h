#pragma once

#include "process/ProbeOutcome.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// Cuts a stdio MCP server's standard output into single messages: one JSON object per line,
/// Content-Length framed bodies, and JSON found inside log noise. Holds the unframed bytes once;
/// every returned message is removed from the front.
class MCPMessageBuffer {
public:
  /// A Content-Length header must end within this many bytes.
  static constexpr std::size_t kMaxHeaderBytes = 8192;
  /// No message may be larger (a Content-Length body, or a line without its line feed).
  static constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;
  /// Unterminated noise beyond this size is dropped.
  static constexpr std::size_t kMaxNoiseBytes = 65536;

  /// Appends received bytes at the end.
  void append(std::string_view bytes);

  /// The next complete message, nothing while none is complete yet, or a protocolError when the
  /// stream cannot be framed (the bytes are then kept). Call it in a loop after every append.
  ProbeOutcome<std::optional<std::string>> nextMessage();

  /// The bytes not yet cut into messages.
  std::string_view buffer() const { return std::string_view(m_bytes).substr(m_start); }
  std::size_t size() const { return m_bytes.size() - m_start; }

private:
  ProbeOutcome<std::optional<std::string>> contentLengthMessage();
  void consume(std::size_t count);
  void clear();

  std::string m_bytes;
  std::size_t m_start = 0; ///< bytes before this offset are consumed
  /// No line feed lies in [m_start, m_lineFeedSearchFrom): a long line is searched only once.
  std::size_t m_lineFeedSearchFrom = 0;
};

} // namespace torvik
