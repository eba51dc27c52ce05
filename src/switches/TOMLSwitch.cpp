#include "switches/TOMLSwitch.h"

#include "formats/MCPServersTOML.h"
#include "switches/ConfigLines.h"
#include "switches/TOMLLine.h"

#include <algorithm>
#include <vector>

namespace torvik::TOMLSwitch {

namespace {

/// Where the server's table and its `enabled` line stand.
struct Table {
  std::size_t header = 0;
  std::optional<std::size_t> enabledLine;
  std::string enabledValue; ///< the value of the enabled line, trimmed, without its comment
};

std::optional<Table> scan(const std::vector<std::string>& lines, std::string_view server) {
  const std::vector<std::string> wanted{"mcp_servers", std::string(server)};
  std::optional<Table> table;
  long depth = 0; // brackets still open in a multi-line array of the server's table
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TOMLLine::Facts& line = TOMLLine::of(lines[i]);
    if (depth > 0) {
      depth += line.contentDepth;
      continue;
    }
    const std::string_view trimmed = line.trimmed();
    if (!trimmed.empty() && trimmed.front() == '[') {
      if (table) {
        break; // the server's table ends at the next header, sub-tables included
      }
      if (!line.arrayOfTables && line.header && *line.header == wanted) {
        table = Table{i, std::nullopt, {}};
      }
      continue;
    }
    if (!table || !line.equals) {
      continue;
    }
    if (line.keyText == "enabled") {
      table->enabledLine = i;
      table->enabledValue = line.value;
    } else if (!line.value.empty() && line.value.front() == '[') {
      depth = std::max(0L, line.valueDepth);
    }
  }
  return table;
}

} // namespace

std::optional<std::string> setEnabled(bool enabled, std::string_view server, std::string_view text) {
  std::vector<std::string> lines = ConfigLines::split(text);
  const std::optional<Table> table = scan(lines, server);
  if (!table) {
    return std::nullopt;
  }
  const char* word = enabled ? "true" : "false";
  if (table->enabledLine) {
    lines[*table->enabledLine] =
        ConfigLines::replacingValue(lines[*table->enabledLine], '=', word, MCPServersTOML::stripComment);
  } else if (enabled) {
    return std::string(text);
  } else {
    const std::string inserted =
        "enabled = false" + std::string(ConfigLines::carriageReturn(lines[table->header]));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(table->header) + 1, inserted);
  }
  // Read the result back: a layout the line scan misjudged (brackets it miscounted) must not
  // be written with the switch in some other place.
  const std::optional<Table> written = scan(lines, server);
  if (!written || written->enabledValue != word) {
    return std::nullopt;
  }
  return ConfigLines::join(lines);
}

} // namespace torvik::TOMLSwitch
