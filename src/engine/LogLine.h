#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// The fields of one line of a Claude Code MCP log that tell a server's connection events, read
/// without building the whole document: logs are large and read often.
struct LogLine {
  std::optional<std::string> sessionId; ///< set when "sessionId" is text
  std::optional<std::string> timestamp; ///< set when "timestamp" is text
  std::optional<std::string> error;     ///< set when "error" is text
  std::optional<std::string> debug;     ///< set when "debug" is text

  /// The top-level text fields of a line that is one JSON object (strict JSON, any nesting
  /// inside); none for anything else. A key given twice keeps its last value.
  static std::optional<LogLine> read(std::string_view line);

  bool operator==(const LogLine&) const = default;
};

} // namespace torvik
