/*
 * Sets one list key by line number: a scan of the classified lines notes where the table's header,
 * the key and the table's last line stand, and the edit applies those indices to the raw lines of
 * the same text. The edited text is then scanned again and thrown away unless the same items come
 * back. Nothing is kept between calls, and the indices hold only for the text they were read from,
 * so the scan and the raw split must number lines alike.
 */
#include "switches/TOMLList.h"

#include "formats/MCPServersTOML.h"
#include "formats/TOMLSyntax.h"
#include "switches/ConfigLines.h"

#include <algorithm>

namespace torvik::TOMLList {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Quoting keeps a name one key part: a.b written bare would read as the two parts a and b, so it
// comes out as "a.b".
std::string keyText(std::string_view key) {
  return isBare(key) ? std::string(key) : TOMLList::quoted(key);
}

// Items a and b under the key k give k = ["a", "b"], and no items give k = []. The line end is
// left to the caller, because it differs between a rewritten and a new line.
std::string keyLine(std::string_view key, const std::vector<std::string>& items) {
  std::string line = keyText(key) + " = [";
  for (std::size_t i = 0; i < items.size(); ++i) {
    line += i > 0 ? ", " : "";
    line += TOMLList::quoted(items[i]);
  }
  return line + "]";
}

} // namespace

bool isBare(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed. Without the cast a UTF-8 byte such as 0xC3 would be negative, pass
    // the test for being below 0x20 and index kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      if (byte < 0x20 || byte == 0x7F) {
        // TOML allows no other control character in a basic string, not even DEL.
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
      } else {
        // Bytes from 0x80 up are copied as they are, which leaves UTF-8 sequences whole.
        out += c;
      }
    }
  }
  return out + "\"";
}

// Follows the headers to know the full path of every key and returns the first match in line
// order.
EditRefusal missingTable(const std::vector<TOMLSyntax::Line>& lines, const std::vector<std::string>& table) {
  using RefusalKind = EditRefusal::Kind;
  std::vector<std::string> current;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TOMLSyntax::Line& line = lines[i];
    if (line.kind == TOMLSyntax::LineKind::header && line.key) {
      current = *line.key;
      if (line.arrayOfTables && current == table) {
        return refusalAt(RefusalKind::arrayOfTables, table.back(), i);
      }
      continue;
    }
    if (line.kind != TOMLSyntax::LineKind::keyValue || !line.key) {
      continue;
    }
    // Under [mcp_servers], the key github = {…} gives the path mcp_servers, github. That is as
    // long as the wanted table, so it is an inline table. The key github.command gives a longer
    // path that begins with the table, so it is a dotted key.
    std::vector<std::string> path = current;
    path.insert(path.end(), line.key->begin(), line.key->end());
    if (path.size() >= table.size() && std::equal(table.begin(), table.end(), path.begin())) {
      return refusalAt(path.size() == table.size() ? RefusalKind::inlineTable : RefusalKind::dottedKey,
                       table.back(), i);
    }
  }
  // There is no line to point at here, so the index stays 0.
  return EditRefusal{RefusalKind::notFound, table.back(), 0};
}

Expected<Found, EditRefusal> find(std::string_view text,
                                  const std::vector<std::string>& table,
                                  std::string_view key,
                                  bool tableMayBeMissing) {
  using TOMLSyntax::LineKind;
  using RefusalKind = EditRefusal::Kind;
  if (const std::optional<std::size_t> lone = ConfigLines::loneCarriageReturnLine(text)) {
    return Unexpected(refusalAt(RefusalKind::lineBreak, {}, *lone)); // a line break no TOML reader takes
  }
  const auto refused = [&](RefusalKind kind, std::string_view at, std::size_t line) {
    return Unexpected(refusalAt(kind, at, line));
  };
  const std::vector<TOMLSyntax::Line> lines = TOMLSyntax::lines(text);
  Found found;
  // True from the table's own header up to the next header that names another table, so only the
  // table's direct keys are looked at.
  bool inside = false;
  bool inRootTable = true; // no header seen yet
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TOMLSyntax::Line& line = lines[i];
    if (line.kind == LineKind::continuation) {
      // A line inside a value that runs over lines (a string, an array or an inline table)
      // belongs to that value, whatever it looks like.
      if (inside) {
        // Moves the end past the whole value. Otherwise a new key could be inserted in the middle
        // of an array that runs over lines.
        found.lastLine = i;
      }
      continue;
    }
    if (line.kind == LineKind::header) {
      // Without its name it is unknown which table the following keys belong to, so the whole edit
      // is refused.
      if (!line.key) {
        return refused(RefusalKind::layout, {}, i);
      }
      inRootTable = false;
      const auto& parts = *line.key;
      if (parts == table) {
        if (line.arrayOfTables) {
          return refused(RefusalKind::arrayOfTables, parts.back(), i);
        }
        if (found.header) {
          return refused(RefusalKind::duplicateKey, parts.back(), i); // the table written twice
        }
        inside = true;
        // The header counts as the last line at first, so a table without keys gets its first key
        // right under the header.
        found.header = found.lastLine = i;
      } else if (parts.size() > table.size() && std::equal(table.begin(), table.end(), parts.begin()) &&
                 parts[table.size()] == key) {
        // The length test comes first and keeps parts[table.size()] in range. With the table
        // mcp_servers, github and the key tools, [mcp_servers.github.tools] ends here, while
        // [mcp_servers.github.env] falls to the next branch and merely ends the table.
        return refused(RefusalKind::notAList, key, i); // a sub-table named after the key
      } else {
        inside = false;
      }
      continue;
    }
    if (line.kind == LineKind::blank) {
      continue;
    }
    if (inside) {
      // Stands before the key test, so a line that does not read as a key and value still moves
      // the table's end.
      found.lastLine = i;
    }
    if (line.kind != LineKind::keyValue || !line.key) {
      continue;
    }
    const std::vector<std::string>& keyParts = *line.key;
    // Only the first part is compared, so a top-level mcp_servers.other.command also refuses an
    // edit of mcp_servers, github, even if that table has a header further down.
    if (inRootTable && !table.empty() && keyParts.front() == table.front()) {
      // The table given by dotted keys or inline at the top.
      return refused(keyParts.size() > 1 ? RefusalKind::dottedKey : RefusalKind::inlineTable,
                     keyParts.front(), i);
    }
    if (!inside || keyParts.front() != key) {
      continue;
    }
    // The key, in any of its spellings: its value must be an array on this one line, and the
    // key neither written twice nor made a table by a dotted key.
    if (keyParts.size() > 1) {
      return refused(RefusalKind::dottedKey, key, i);
    }
    // The line is recorded only once a key passed every check below, so a value here means a
    // second spelling of the same key.
    if (found.line) {
      return refused(RefusalKind::duplicateKey, key, i);
    }
    // Tested before the line count: a string that runs over lines is reported as no list, and only
    // an array gets the refusal for running over lines.
    if (!startsWith(line.value, "[")) {
      return refused(RefusalKind::notAList, key, i);
    }
    if (line.continues) {
      return refused(RefusalKind::listOverLines, key, i);
    }
    found.items = MCPServersTOML::parseInlineArray(line.value);
    found.line = i;
  }
  if (!found.header && !tableMayBeMissing) {
    return Unexpected(table.empty() ? EditRefusal{RefusalKind::notFound, std::string(key), 0}
                                    : missingTable(lines, table));
  }
  // With a header but no key, the items and the line are both empty. An empty array differs from a
  // missing key only by having a line.
  return found;
}

namespace {

/// Whether a list set to no items keeps its key.
enum class Empty : bool { takesTheKeyOut, keepsTheKey };

Expected<std::string, EditRefusal> edited(const std::vector<std::string>& items,
                                          std::string_view text,
                                          const std::vector<std::string>& table,
                                          std::string_view key,
                                          bool tableMayBeMissing,
                                          Empty empty);

Expected<std::string, EditRefusal> checkedEdit(const std::vector<std::string>& items,
                                               std::string_view text,
                                               const std::vector<std::string>& table,
                                               std::string_view key,
                                               bool tableMayBeMissing,
                                               Empty empty) {
  Expected<std::string, EditRefusal> result = edited(items, text, table, key, tableMayBeMissing, empty);
  // Read the result back: a layout the line scan misjudged (brackets it miscounted, a name our
  // reader takes apart differently) must not be written with the list in some other place.
  if (result) {
    const Expected<Found, EditRefusal> written = find(*result, table, key, tableMayBeMissing);
    // A missing key reads as no items too, so comparing the items cannot show that an empty array
    // was lost. When the key must stay, its line is tested as well.
    if (!written || written->items != items || (empty == Empty::keepsTheKey && !written->line)) {
      return Unexpected(EditRefusal{EditRefusal::Kind::readsDifferently, std::string(key), 0});
    }
  }
  return result;
}

} // namespace

Expected<std::string, EditRefusal> set(const std::vector<std::string>& items,
                                       std::string_view text,
                                       const std::vector<std::string>& table,
                                       std::string_view key,
                                       bool tableMayBeMissing) {
  return checkedEdit(items, text, table, key, tableMayBeMissing, Empty::takesTheKeyOut);
}

Expected<std::string, EditRefusal> setKeepingEmpty(const std::vector<std::string>& items,
                                                   std::string_view text,
                                                   const std::vector<std::string>& table,
                                                   std::string_view key) {
  // The false means a text without the table is refused here and never gets a new table.
  return checkedEdit(items, text, table, key, false, Empty::keepsTheKey);
}

namespace {

// Tries the cases in a fixed order: the key has a line, there is nothing to write, the table
// exists, and last the table must be appended.
Expected<std::string, EditRefusal> edited(const std::vector<std::string>& items,
                                          std::string_view text,
                                          const std::vector<std::string>& table,
                                          std::string_view key,
                                          bool tableMayBeMissing,
                                          Empty empty) {
  const Expected<Found, EditRefusal> found = find(text, table, key, tableMayBeMissing);
  if (!found) {
    return Unexpected(found.error());
  }
  // One CRLF anywhere makes new lines end that way. A rewritten line keeps its own ending instead.
  const bool crlf = text.find("\r\n") != std::string_view::npos;
  const std::string newLine = keyLine(key, items);
  std::vector<std::string> lines = ConfigLines::split(text);
  if (found->line) {
    const std::size_t at = *found->line;
    if (items.empty() && empty == Empty::takesTheKeyOut) {
      ConfigLines::erase(lines, at);
      return ConfigLines::join(lines);
    }
    const std::string_view old = lines[at];
    const std::string_view content = ConfigLines::body(old);
    // Only the indentation, the comment and the line end survive. The key is written afresh, so
    // one spelled in quotes comes out bare when its characters allow it.
    const std::string indent(content.substr(0, content.find_first_not_of(" \t")));
    const std::string comment = ConfigLines::comment(old, MCPServersTOML::stripComment);
    lines[at] = indent + newLine + (comment.empty() ? "" : "  " + comment) +
                std::string(ConfigLines::carriageReturn(old));
    return ConfigLines::join(lines);
  }
  // The key is already absent, so the text goes back unchanged, even when the table is missing
  // too.
  if (items.empty() && empty == Empty::takesTheKeyOut) {
    return std::string(text);
  }
  // Set whenever the header was found, so every existing table is handled here. Blank lines that
  // follow the table stay between the new key and the next header.
  if (found->lastLine) {
    ConfigLines::insert(lines, *found->lastLine, {newLine + (crlf ? "\r" : "")});
    return ConfigLines::join(lines);
  }
  const std::string lineBreak = crlf ? "\r\n" : "\n";
  std::string result(text);
  // An unfinished last line is closed first, or the header would be glued to it. The next step
  // adds a blank line: a = 1 with the table x, the key k and the item v becomes a = 1, a blank
  // line, [x] and k = ["v"].
  if (!result.empty() && result.back() != '\n') {
    result += lineBreak;
  }
  if (!result.empty()) {
    result += lineBreak;
  }
  result += "[";
  for (std::size_t i = 0; i < table.size(); ++i) {
    result += i > 0 ? "." : "";
    // Each part is quoted by itself and the dots go between them, so a server named a.b gives
    // [mcp_servers."a.b"].
    result += keyText(table[i]);
  }
  return result + "]" + lineBreak + newLine + lineBreak;
}

} // namespace

} // namespace torvik::TOMLList
