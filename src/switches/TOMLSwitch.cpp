#include "switches/TOMLSwitch.h"

#include "formats/MCPServersTOML.h"
#include "formats/TOMLSyntax.h"
#include "switches/ConfigLines.h"
#include "switches/TOMLList.h"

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

/// The server's table, or why it cannot be edited: it is not there, or its `enabled` cannot be
/// set on one line (a value of `enabled` that runs over lines, or a dotted key that makes
/// `enabled` a table).
Expected<Table, EditRefusal> scan(std::string_view text, std::string_view server) {
  using TOMLSyntax::LineKind;
  using RefusalKind = EditRefusal::Kind;
  if (const std::optional<std::size_t> lone = ConfigLines::loneCarriageReturnLine(text)) {
    return Unexpected(refusalAt(RefusalKind::lineBreak, {}, *lone)); // a line break no TOML reader takes
  }
  const std::vector<std::string> wanted{"mcp_servers", std::string(server)};
  const std::vector<TOMLSyntax::Line> lines = TOMLSyntax::lines(text);
  std::optional<Table> table;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TOMLSyntax::Line& line = lines[i];
    if (line.kind == LineKind::header) {
      if (table) {
        break; // the server's table ends at the next header, sub-tables included
      }
      if (!line.arrayOfTables && line.key == wanted) {
        table = Table{i, std::nullopt, {}};
      }
      continue;
    }
    // A key counts in every spelling (bare, "basic" or 'literal'); lines inside a value that
    // runs over lines are never keys.
    if (!table || line.kind != LineKind::keyValue || !line.key || line.key->front() != "enabled") {
      continue;
    }
    if (line.key->size() > 1) {
      return Unexpected(refusalAt(RefusalKind::dottedKey, "enabled", i));
    }
    if (line.continues) {
      return Unexpected(refusalAt(RefusalKind::valueOverLines, "enabled", i));
    }
    table->enabledLine = i;
    table->enabledValue = line.value;
  }
  if (!table) {
    return Unexpected(TOMLList::missingTable(lines, {"mcp_servers", std::string(server)}));
  }
  return *table;
}

} // namespace

Expected<std::string, EditRefusal> setEnabled(bool enabled, std::string_view server, std::string_view text) {
  const Expected<Table, EditRefusal> table = scan(text, server);
  if (!table) {
    return Unexpected(table.error());
  }
  std::vector<std::string> lines = ConfigLines::split(text);
  const char* word = enabled ? "true" : "false";
  if (table->enabledLine) {
    lines[*table->enabledLine] =
        ConfigLines::replacingValue(lines[*table->enabledLine], '=', word, MCPServersTOML::stripComment);
  } else if (enabled) {
    return std::string(text);
  } else {
    const std::string inserted =
        "enabled = false" + std::string(ConfigLines::carriageReturn(lines[table->header]));
    ConfigLines::insert(lines, table->header, {inserted});
  }
  // Read the result back: a layout the line scan misjudged (brackets it miscounted) must not
  // be written with the switch in some other place.
  std::string result = ConfigLines::join(lines);
  const Expected<Table, EditRefusal> written = scan(result, server);
  if (!written || written->enabledValue != word) {
    return Unexpected(refusalAt(EditRefusal::Kind::readsDifferently, "enabled",
                                table->enabledLine.value_or(table->header)));
  }
  return result;
}

} // namespace torvik::TOMLSwitch
