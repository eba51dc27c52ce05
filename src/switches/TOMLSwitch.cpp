#include "switches/TOMLSwitch.h"

#include "model/MCPServersTOML.h"
#include "platform/Text.h"
#include "switches/ConfigLines.h"

#include <algorithm>
#include <vector>

namespace torvik::TOMLSwitch {

std::optional<std::string> setEnabled(bool enabled, std::string_view server, std::string_view text) {
  std::vector<std::string> lines = ConfigLines::split(text);
  const std::vector<std::string> wanted{"mcp_servers", std::string(server)};
  std::optional<std::size_t> header;
  std::optional<std::size_t> enabledLine;
  long depth = 0; // brackets still open in a multi-line array of the server's table
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string content = MCPServersTOML::stripComment(ConfigLines::body(lines[i]));
    if (depth > 0) {
      depth += MCPServersTOML::bracketDepth(content);
      continue;
    }
    const std::string_view trimmed = Text::trimBlanks(content);
    if (!trimmed.empty() && trimmed.front() == '[') {
      if (header) {
        break; // the server's table ends at the next header, sub-tables included
      }
      const std::size_t close = trimmed.find(']');
      if (trimmed.substr(0, 2) != "[[" && close != std::string_view::npos &&
          MCPServersTOML::splitKey(trimmed.substr(1, close - 1)) == wanted) {
        header = i;
      }
      continue;
    }
    if (!header) {
      continue;
    }
    const std::optional<std::size_t> equals = MCPServersTOML::firstUnquotedIndex('=', content);
    if (!equals) {
      continue;
    }
    const std::string_view key = Text::trimBlanks(std::string_view(content).substr(0, *equals));
    const std::string_view value = Text::trimBlanks(std::string_view(content).substr(*equals + 1));
    if (key == "enabled") {
      enabledLine = i;
    } else if (!value.empty() && value.front() == '[') {
      depth = std::max(0L, MCPServersTOML::bracketDepth(value));
    }
  }
  if (!header) {
    return std::nullopt;
  }
  const char* word = enabled ? "true" : "false";
  if (enabledLine) {
    lines[*enabledLine] =
        ConfigLines::replacingValue(lines[*enabledLine], '=', word, MCPServersTOML::stripComment);
  } else if (enabled) {
    return std::string(text);
  } else {
    const std::string inserted = "enabled = false" + std::string(ConfigLines::carriageReturn(lines[*header]));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*header) + 1, inserted);
  }
  return ConfigLines::join(lines);
}

} // namespace torvik::TOMLSwitch
