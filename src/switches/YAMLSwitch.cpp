#include "switches/YAMLSwitch.h"

#include "formats/YAMLBlock.h"
#include "platform/Text.h"
#include "switches/ConfigLines.h"

#include <algorithm>

namespace torvik::YAMLSwitch {

namespace {

bool hasTab(std::string_view line) {
  return line.find('\t') != std::string_view::npos;
}

bool isSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

/// What is open at the end of a line: a quoted scalar, how many flow collections, or a scalar
/// whose lines go on below, indented deeper than the line that began it (a block scalar, or a
/// plain one, whose lines may start with a quote that opens nothing).
struct OpenValue {
  char quote = 0;
  long depth = 0;
  bool ownsDeeperLines = false;
  bool ownerIsBlockScalar = false; ///< a "|" or ">" scalar, whose lines may start with "#"
  std::size_t ownerIndent = 0;     ///< the indentation of the line that began that scalar

  bool open() const { return quote != 0 || depth > 0; }
};

/// Reads one line on from the state the line before left. A quote or a bracket opens a value
/// only where a node may begin (the line's start, after "- ", "? ", ": ", or inside a flow
/// collection after "[", "{" or ","), so that the apostrophe of a plain word opens nothing.
void readLine(std::string_view line, OpenValue& state) {
  bool nodeMayStart = true;
  bool plainLast = false; // the last node begun outside a flow collection is a plain scalar
  const auto ownDeeperLines = [&](bool blockScalar) {
    state.ownsDeeperLines = true;
    state.ownerIsBlockScalar = blockScalar;
    state.ownerIndent = YAMLBlock::indent(line);
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const bool spaceAfter = i + 1 == line.size() || isSpaceOrTab(line[i + 1]);
    if (state.quote == '"') {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        state.quote = 0;
      }
      continue;
    }
    if (state.quote == '\'') {
      if (c == '\'' && i + 1 < line.size() && line[i + 1] == '\'') {
        ++i;
      } else if (c == '\'') {
        state.quote = 0;
      }
      continue;
    }
    if (isSpaceOrTab(c)) {
      continue;
    }
    if (c == '#' && (i == 0 || isSpaceOrTab(line[i - 1]))) {
      break;
    }
    if (nodeMayStart) {
      if (c == '"' || c == '\'') {
        state.quote = c;
        nodeMayStart = false;
        plainLast = false;
        continue;
      }
      if (c == '[' || c == '{') {
        ++state.depth;
        plainLast = false;
        continue;
      }
      if ((c == '-' || c == '?') && spaceAfter) {
        continue;
      }
      if ((c == '|' || c == '>') && state.depth == 0) {
        ownDeeperLines(true); // a block scalar: its lines are the ones indented below
        return;
      }
      if (c == '&' || c == '!') {
        while (i + 1 < line.size() && !isSpaceOrTab(line[i + 1])) {
          ++i; // an anchor or a tag before the node
        }
        continue;
      }
      nodeMayStart = false;
      plainLast = state.depth == 0;
    }
    if (state.depth > 0 && (c == ',' || c == '[' || c == '{')) {
      state.depth += c == ',' ? 0 : 1;
      nodeMayStart = true;
    } else if (state.depth > 0 && (c == ']' || c == '}')) {
      --state.depth;
    } else if (c == ':' && (spaceAfter || state.depth > 0)) {
      nodeMayStart = true;
      plainLast = false;
    }
  }
  if (plainLast && !state.open()) {
    ownDeeperLines(false); // a plain scalar, which may go on in deeper lines
  }
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// The line as YAML reads it: a byte order mark that starts the text is no part of its first line.
std::string_view withoutMark(const std::vector<std::string>& lines, std::size_t i) {
  const std::string_view line = lines[i];
  return i == 0 && line.starts_with(kByteOrderMark) ? line.substr(kByteOrderMark.size()) : line;
}

std::vector<bool> linesInsideValues(const std::vector<std::string>& lines) {
  std::vector<bool> inside(lines.size(), false);
  OpenValue state;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = ConfigLines::body(withoutMark(lines, i));
    if (state.ownsDeeperLines) {
      const std::string_view text = Text::trimBlanks(line);
      if (text.empty()) {
        continue; // blank either way
      }
      // A comment line ends a plain scalar at any indentation; in a block scalar it is a line of
      // the text.
      const bool comment = text.front() == '#' && !state.ownerIsBlockScalar;
      if (YAMLBlock::indent(line) > state.ownerIndent && !comment) {
        inside[i] = true; // a line of the scalar above, whatever it holds
        continue;
      }
      state.ownsDeeperLines = false;
    }
    inside[i] = state.open();
    readLine(line, state);
  }
  return inside;
}

std::vector<std::string> blanked(const std::vector<std::string>& lines, const std::vector<bool>& inside) {
  std::vector<std::string> view = lines;
  if (!view.empty()) {
    view[0] = withoutMark(lines, 0);
  }
  for (std::size_t i = 0; i < view.size(); ++i) {
    if (inside[i]) {
      view[i].clear();
    }
  }
  return view;
}

/// True when YAML reads the value (after a key's colon, without its comment, trimmed) as one
/// plain scalar on its line: it starts with no indicator and holds no control character, no
/// ": " and no final ":". Anything else (a quoted or block scalar, a flow collection, a tag, an
/// anchor or alias, or a line no reader takes) is no word the switch can set.
bool isPlainScalar(std::string_view value) {
  if (value.empty() ||
      std::string_view("-?:,[]{}#&*!|>'\"%@`").find(value.front()) != std::string_view::npos ||
      value.back() == ':') {
    return false;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    const bool keyColon = value[i] == ':' && i + 1 < value.size() && isSpaceOrTab(value[i + 1]);
    if (byte < 0x20 || byte == 0x7F || keyColon) {
      return false;
    }
  }
  return true;
}

/// Nothing when the `enabled:` line holds its whole value, one the switch may replace by a word:
/// a plain scalar that does not go on in the lines below, or nothing at all (a null) with no
/// block below it. Else the refusal that says what the value is.
std::optional<EditRefusal> oneWordRefusal(const std::vector<std::string>& lines,
                                          const std::vector<bool>& inside,
                                          const std::vector<std::string>& view,
                                          std::size_t line) {
  using RefusalKind = EditRefusal::Kind;
  const std::string stripped = stripComment(ConfigLines::body(view[line]));
  const std::string_view text = Text::trimBlanks(stripped);
  const std::string_view value = Text::trimBlanks(text.substr(*keyColon(text) + 1));
  if (value.empty()) {
    const std::size_t indent = YAMLBlock::indent(view[line]);
    for (std::size_t i = line + 1; i < view.size(); ++i) {
      if (!isContentLine(view[i])) {
        continue;
      }
      const std::string_view next = Text::trimBlanks(ConfigLines::body(view[i]));
      const bool item = next.front() == '-' && (next.size() == 1 || isSpaceOrTab(next[1]));
      if (YAMLBlock::indent(view[i]) < indent || (YAMLBlock::indent(view[i]) == indent && !item)) {
        return std::nullopt;
      }
      return refusalAt(RefusalKind::valueOnNextLine, "enabled", line);
    }
    return std::nullopt;
  }
  if (!isPlainScalar(value)) {
    return valueRefusal(value, "enabled", line);
  }
  std::size_t next = line + 1;
  while (next < lines.size() && Text::trimBlanks(ConfigLines::body(lines[next])).empty()) {
    ++next;
  }
  if (next == lines.size() || !inside[next]) {
    return std::nullopt;
  }
  return refusalAt(RefusalKind::valueOverLines, "enabled", line); // its value runs on over lines
}

/// The value after the key's colon of a line, without its comment, trimmed.
std::string valueOf(std::string_view line) {
  const std::string stripped = stripComment(ConfigLines::body(line));
  const std::string_view text = Text::trimBlanks(stripped);
  const std::optional<std::size_t> colon = keyColon(text);
  return colon ? std::string(Text::trimBlanks(text.substr(*colon + 1))) : std::string();
}

} // namespace

std::vector<bool> insideValues(const std::vector<std::string>& lines) {
  return linesInsideValues(lines);
}

std::vector<std::string> readable(const std::vector<std::string>& lines) {
  return blanked(lines, insideValues(lines));
}

std::string stripComment(std::string_view line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (quote == '"' && c == '\\') {
        ++i; // an escaped character, a quote too, stays inside the double-quoted text
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '#' && (i == 0 || line[i - 1] == ' ')) {
      return std::string(line.substr(0, i));
    }
  }
  return std::string(line);
}

std::optional<EditRefusal> lineBreakRefusal(std::string_view text) {
  std::optional<std::size_t> line = ConfigLines::loneCarriageReturnLine(text);
  for (const std::string_view other : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    if (const std::size_t at = text.find(other); at != std::string_view::npos) {
      line = std::min(line.value_or(at), ConfigLines::lineAt(text, at));
    }
  }
  if (!line) {
    return std::nullopt;
  }
  return refusalAt(EditRefusal::Kind::lineBreak, {}, *line);
}

EditRefusal valueRefusal(std::string_view value, std::string_view key, std::size_t lineIndex) {
  using RefusalKind = EditRefusal::Kind;
  RefusalKind kind = RefusalKind::notOneWord;
  switch (value.empty() ? '\0' : value.front()) {
  case '{':
    kind = RefusalKind::flowMapping;
    break;
  case '[':
    kind = RefusalKind::flowList;
    break;
  case '&':
  case '*':
    kind = RefusalKind::anchorOrAlias;
    break;
  case '!':
    kind = RefusalKind::tag;
    break;
  case '|':
  case '>':
    kind = RefusalKind::valueOverLines;
    break;
  default:
    break;
  }
  return refusalAt(kind, key, lineIndex);
}

bool isContentLine(std::string_view line) {
  const std::string_view trimmed = Text::trimBlanks(ConfigLines::body(line));
  return !trimmed.empty() && trimmed.front() != '#';
}

std::string unquote(std::string_view text) {
  const std::string_view trimmed = Text::trimBlanks(text);
  if (trimmed.size() > 1 && trimmed.front() == trimmed.back() &&
      (trimmed.front() == '"' || trimmed.front() == '\'')) {
    // As YAML reads the key: a name spelled with escapes is the same name.
    const std::string_view inner = trimmed.substr(1, trimmed.size() - 2);
    if (trimmed.front() == '"') {
      return YAMLBlock::unescapeDoubleQuoted(inner);
    }
    std::string undoubled;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      undoubled += inner[i];
      if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') {
        ++i;
      }
    }
    return undoubled;
  }
  return std::string(trimmed);
}

std::optional<std::string> blockKey(std::string_view line) {
  const std::string stripped = stripComment(ConfigLines::body(line));
  const std::string_view trimmed = Text::trimBlanks(stripped);
  if (trimmed.empty() || trimmed.back() != ':') {
    return std::nullopt;
  }
  return unquote(trimmed.substr(0, trimmed.size() - 1));
}

std::optional<std::size_t> keyColon(std::string_view text) {
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':', colon + 1)) {
    if (colon + 1 == text.size() || text[colon + 1] == ' ' || text[colon + 1] == '\t') {
      return colon;
    }
  }
  return std::nullopt;
}

std::optional<std::string> lineKey(std::string_view line) {
  const std::string stripped = stripComment(ConfigLines::body(line));
  const std::string_view trimmed = Text::trimBlanks(stripped);
  const std::optional<std::size_t> colon = keyColon(trimmed);
  if (!colon) {
    return std::nullopt;
  }
  return unquote(trimmed.substr(0, *colon));
}

std::optional<EditRefusal> keysOnlyRefusal(const std::vector<std::string>& lines,
                                           std::string_view entry,
                                           std::size_t entryLine,
                                           std::size_t entryIndent) {
  using RefusalKind = EditRefusal::Kind;
  std::optional<std::size_t> childLevel;
  bool listMayFollow = false; // the last key at the child level opened a block
  for (std::size_t i = entryLine + 1; i < lines.size(); ++i) {
    if (!isContentLine(lines[i])) {
      continue;
    }
    const std::size_t indent = YAMLBlock::indent(lines[i]);
    if (indent <= entryIndent) {
      break;
    }
    if (!childLevel) {
      childLevel = indent;
    }
    if (indent != *childLevel) {
      continue;
    }
    const std::string stripped = stripComment(ConfigLines::body(lines[i]));
    const std::string_view text = Text::trimBlanks(stripped);
    const auto indicator = [&](char c) { return text.front() == c && (text.size() == 1 || text[1] == ' '); };
    if (indicator('-')) {
      if (!listMayFollow) {
        return refusalAt(RefusalKind::listItem, entry, i);
      }
      continue;
    }
    // A key written as `? key`, a flow collection, or a node behind an anchor, alias or tag.
    if (indicator('?') || indicator(':')) {
      return refusalAt(RefusalKind::explicitKey, entry, i);
    }
    if (std::string_view("{[&*!|>").find(text.front()) != std::string_view::npos) {
      return valueRefusal(text, entry, i);
    }
    if (std::string_view("%@`").find(text.front()) != std::string_view::npos || !lineKey(lines[i])) {
      return refusalAt(RefusalKind::notAKey, entry, i);
    }
    listMayFollow = blockKey(lines[i]).has_value();
  }
  return std::nullopt;
}

Expected<EntryLine, EditRefusal>
findEntry(const std::vector<std::string>& lines, std::string_view section, std::string_view entry) {
  using RefusalKind = EditRefusal::Kind;
  const auto topLevel = [&](std::size_t i) {
    return isContentLine(lines[i]) && YAMLBlock::indent(lines[i]) == 0;
  };
  std::size_t i = 0;
  while (i < lines.size() && !(topLevel(i) && blockKey(lines[i]) == section)) {
    if (topLevel(i) && lineKey(lines[i]) == section) {
      return Unexpected(valueRefusal(valueOf(lines[i]), section, i)); // the section on its own line
    }
    ++i;
  }
  if (i == lines.size()) {
    return Unexpected(EditRefusal{RefusalKind::notFound, std::string(entry), 0});
  }
  const std::size_t sectionLine = i;
  std::optional<EntryLine> found;
  std::optional<std::size_t> entryLevel;
  for (++i; i < lines.size(); ++i) {
    if (!isContentLine(lines[i])) {
      continue;
    }
    const std::size_t indent = YAMLBlock::indent(lines[i]);
    if (indent == 0) {
      break; // the section has ended
    }
    if (!found && hasTab(lines[i])) {
      return Unexpected(refusalAt(RefusalKind::tab, {}, i));
    }
    if (!entryLevel) {
      entryLevel = indent;
    }
    if (indent == *entryLevel && lineKey(lines[i]) == entry) {
      if (found) {
        return Unexpected(refusalAt(RefusalKind::duplicateKey, entry, i));
      }
      if (blockKey(lines[i]) != entry) {
        return Unexpected(valueRefusal(valueOf(lines[i]), entry, i)); // not written as a block
      }
      found = EntryLine{i, indent};
    }
  }
  if (!found) {
    return Unexpected(EditRefusal{RefusalKind::notFound, std::string(entry), 0});
  }
  // A key written twice is read differently by different YAML readers (most take the last one,
  // some refuse the file); the edit would change the one the agent ignores.
  for (std::size_t j = sectionLine + 1; j < lines.size(); ++j) {
    if (topLevel(j) && lineKey(lines[j]) == section) {
      return Unexpected(refusalAt(RefusalKind::duplicateKey, section, j));
    }
  }
  return *found;
}

Expected<std::string, EditRefusal>
setEnabled(bool enabled, std::string_view entry, std::string_view section, std::string_view text) {
  if (std::optional<EditRefusal> refusal = lineBreakRefusal(text)) {
    return Unexpected(std::move(*refusal));
  }
  std::vector<std::string> lines = ConfigLines::split(text);
  const std::vector<bool> inside = insideValues(lines);
  const std::vector<std::string> view = blanked(lines, inside);
  const Expected<EntryLine, EditRefusal> found = findEntry(view, section, entry);
  if (!found) {
    return Unexpected(found.error());
  }
  if (std::optional<EditRefusal> refusal = keysOnlyRefusal(view, entry, found->line, found->indent)) {
    return Unexpected(std::move(*refusal));
  }
  std::optional<std::size_t> childLevel;
  std::optional<std::size_t> enabledLine;
  for (std::size_t i = found->line + 1; i < view.size(); ++i) {
    if (!isContentLine(view[i])) {
      continue;
    }
    if (hasTab(view[i])) {
      return Unexpected(refusalAt(EditRefusal::Kind::tab, {}, i));
    }
    const std::size_t indent = YAMLBlock::indent(view[i]);
    if (indent <= found->indent) {
      break;
    }
    if (!childLevel) {
      childLevel = indent;
    }
    // The key in any of its spellings: enabled, "enabled" or 'enabled'.
    if (indent == *childLevel && lineKey(view[i]) == "enabled") {
      enabledLine = i;
    }
  }
  if (!childLevel) {
    // Nothing under the entry: a flow map on its line, or no entry at all.
    return Unexpected(refusalAt(EditRefusal::Kind::nothingUnder, entry, found->line));
  }
  // A value the switch cannot read as one word on its line is not its to rewrite: replacing it
  // would turn the lines around it into something else.
  if (std::optional<EditRefusal> refusal =
          enabledLine ? oneWordRefusal(lines, inside, view, *enabledLine) : std::nullopt) {
    return Unexpected(std::move(*refusal));
  }
  if (enabledLine) {
    lines[*enabledLine] =
        ConfigLines::replacingValue(lines[*enabledLine], ':', enabled ? "true" : "false", stripComment);
  } else if (enabled) {
    return std::string(text);
  } else {
    std::string inserted(*childLevel, ' ');
    inserted += "enabled: false";
    inserted += ConfigLines::carriageReturn(lines[found->line]);
    ConfigLines::insert(lines, found->line, {std::move(inserted)});
  }
  return ConfigLines::join(lines);
}

} // namespace torvik::YAMLSwitch
