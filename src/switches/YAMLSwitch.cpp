#include "switches/YAMLSwitch.h"

#include "formats/YAMLBlock.h"
#include "platform/Text.h"
#include "switches/ConfigLines.h"

namespace torvik::YAMLSwitch {

namespace {

bool hasTab(std::string_view line) {
  return line.find('\t') != std::string_view::npos;
}

} // namespace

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

bool isContentLine(std::string_view line) {
  const std::string_view trimmed = Text::trimBlanks(ConfigLines::body(line));
  return !trimmed.empty() && trimmed.front() != '#';
}

std::string unquote(std::string_view text) {
  const std::string_view trimmed = Text::trimBlanks(text);
  if (trimmed.size() > 1 && trimmed.front() == trimmed.back() &&
      (trimmed.front() == '"' || trimmed.front() == '\'')) {
    return std::string(trimmed.substr(1, trimmed.size() - 2));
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

std::optional<std::string> lineKey(std::string_view line) {
  const std::string stripped = stripComment(ConfigLines::body(line));
  const std::string_view trimmed = Text::trimBlanks(stripped);
  const std::size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  return unquote(trimmed.substr(0, colon));
}

std::optional<EntryLine>
findEntry(const std::vector<std::string>& lines, std::string_view section, std::string_view entry) {
  std::size_t i = 0;
  while (i < lines.size() &&
         !(isContentLine(lines[i]) && YAMLBlock::indent(lines[i]) == 0 && blockKey(lines[i]) == section)) {
    ++i;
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
      return std::nullopt;
    }
    if (!entryLevel) {
      entryLevel = indent;
    }
    if (indent == *entryLevel && lineKey(lines[i]) == entry) {
      if (found || blockKey(lines[i]) != entry) {
        return std::nullopt; // the entry written twice, or not as a block
      }
      found = EntryLine{i, indent};
    }
  }
  // A key written twice is read differently by different YAML readers (most take the last one,
  // some refuse the file); the edit would change the one the agent ignores.
  for (std::size_t j = sectionLine + 1; found && j < lines.size(); ++j) {
    if (isContentLine(lines[j]) && YAMLBlock::indent(lines[j]) == 0 && lineKey(lines[j]) == section) {
      return std::nullopt;
    }
  }
  return found;
}

std::optional<std::string>
setEnabled(bool enabled, std::string_view entry, std::string_view section, std::string_view text) {
  std::vector<std::string> lines = ConfigLines::split(text);
  const std::optional<EntryLine> found = findEntry(lines, section, entry);
  if (!found) {
    return std::nullopt;
  }
  std::optional<std::size_t> childLevel;
  std::optional<std::size_t> enabledLine;
  for (std::size_t i = found->line + 1; i < lines.size(); ++i) {
    if (!isContentLine(lines[i])) {
      continue;
    }
    if (hasTab(lines[i])) {
      return std::nullopt;
    }
    const std::size_t indent = YAMLBlock::indent(lines[i]);
    if (indent <= found->indent) {
      break;
    }
    if (!childLevel) {
      childLevel = indent;
    }
    if (indent == *childLevel &&
        Text::trimBlanks(stripComment(ConfigLines::body(lines[i]))).substr(0, 8) == "enabled:") {
      enabledLine = i;
    }
  }
  if (!childLevel) {
    return std::nullopt; // nothing under the entry: a flow map on its line, or no entry at all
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
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(found->line) + 1, std::move(inserted));
  }
  return ConfigLines::join(lines);
}

} // namespace torvik::YAMLSwitch
