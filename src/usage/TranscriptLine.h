#pragma once

#include "usage/HistoryLines.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// What the Claude Code reader reads of one transcript line, a JSON object:
/// "timestamp" (string), "message" (object) with "role" (string) and "content" (array of blocks,
/// each an object with "type", a string that must be there, and "name", a string). A key given
/// as null counts as absent; a listed key of another JSON type, a block that is not an object or
/// has no "type", or text that is not a JSON object makes the whole line undecodable. Where a key
/// is repeated, its last value counts.
struct TranscriptLine {
  struct ToolUse {
    std::optional<std::string> name;
    bool operator==(const ToolUse&) const = default;
  };

  std::optional<std::string> timestamp;
  bool isAssistant = false;
  std::optional<std::vector<ToolUse>> toolUses; ///< the "tool_use" blocks; present when "content" is

  bool operator==(const TranscriptLine&) const = default;

  /// Decodes a line in one pass over its pieces, without building the document; lines it cannot
  /// judge alone (escaped keys or values, exponents, deep nesting, a byte order mark) are decoded
  /// as a whole with `decodeDocument`. Nothing when the line is undecodable, or when it could not
  /// be read.
  static std::optional<TranscriptLine> decode(HistoryLines::Line& line);
  static std::optional<TranscriptLine> decode(std::string_view text);

  /// Decodes a line by parsing it as a whole JSON document: the reference for `decode`.
  static std::optional<TranscriptLine> decodeDocument(std::string_view text);
};

} // namespace torvik
