#include "switches/YAMLEntry.h"

#include "model/YAMLBlock.h"
#include "platform/Text.h"
#include "switches/ConfigLines.h"
#include "switches/YAMLSwitch.h"

#include <algorithm>
#include <functional>
#include <set>

namespace torvik {

namespace {

/// A "key: value" line: the unquoted key before the first ":" and the trimmed value after it.
struct KeyValue {
  std::string key;
  std::string value;
};

std::optional<KeyValue> split(std::string_view line) {
  const std::string stripped = YAMLSwitch::stripComment(ConfigLines::body(line));
  const std::string_view text = Text::trimBlanks(stripped);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  return KeyValue{YAMLSwitch::unquote(text.substr(0, colon)),
                  std::string(Text::trimBlanks(text.substr(colon + 1)))};
}

/// The content lines one level below a line.
struct Children {
  std::vector<std::size_t> lines;
  std::optional<std::size_t> level;
};

/// The lines at the first level below the parent line; nothing when a line falls between the
/// parent's level and that first level (inconsistent indentation).
std::optional<Children>
children(const std::vector<std::string>& lines, std::size_t parent, std::size_t parentIndent) {
  Children found;
  for (std::size_t i = parent + 1; i < lines.size(); ++i) {
    if (!YAMLSwitch::isContentLine(lines[i])) {
      continue;
    }
    const std::size_t indent = YAMLBlock::indent(lines[i]);
    if (indent <= parentIndent) {
      break;
    }
    if (!found.level) {
      found.level = indent;
    }
    if (indent == *found.level) {
      found.lines.push_back(i);
    } else if (indent < *found.level) {
      return std::nullopt;
    }
  }
  return found;
}

/// The child line with the key, if there is one; nothing at all when the key is written twice
/// (readers disagree on which one counts, so neither is read or edited).
std::optional<std::optional<std::size_t>>
childWithKey(const std::vector<std::string>& lines, const Children& kids, std::string_view key) {
  std::optional<std::size_t> found;
  for (const std::size_t i : kids.lines) {
    if (const auto pair = split(lines[i]); pair && pair->key == key) {
      if (found) {
        return std::nullopt;
      }
      found = i;
    }
  }
  return found;
}

/// The `- item` lines below a key line with nothing after its colon.
std::optional<YAMLEntry::FlowList> blockItems(const std::vector<std::string>& lines, std::size_t keyLine) {
  const std::size_t keyIndent = YAMLBlock::indent(lines[keyLine]);
  YAMLEntry::FlowList list;
  std::vector<std::string> items;
  std::optional<std::size_t> level;
  for (std::size_t i = keyLine + 1; i < lines.size(); ++i) {
    if (!YAMLSwitch::isContentLine(lines[i])) {
      continue;
    }
    const std::string stripped = YAMLSwitch::stripComment(ConfigLines::body(lines[i]));
    const std::size_t indent = YAMLBlock::indent(stripped);
    const std::string_view text = Text::trimBlanks(stripped);
    const bool isItem = text == "-" || text.substr(0, 2) == "- ";
    if (!level) {
      if (!isItem || indent < keyIndent) {
        break;
      }
      level = indent;
    } else if (indent < *level) {
      break;
    } else if (indent > *level) {
      return std::nullopt; // a nested block
    } else if (!isItem) {
      break;
    }
    const std::string_view itemText = Text::trimBlanks(text.substr(1));
    const auto one = YAMLEntry::flowItems("[" + std::string(itemText) + "]");
    if (itemText.empty() || !one || one->size() != 1 || itemText.find(": ") != std::string_view::npos ||
        itemText.back() == ':') {
      return std::nullopt; // a nested block, a mapping, or more than one item
    }
    items.push_back(one->front());
    list.itemLines.push_back(i);
  }
  if (items.empty()) {
    return std::nullopt;
  }
  list.items = std::move(items);
  list.line = keyLine;
  return list;
}

/// The list of a field line: a flow list on the line, or block items below it.
std::optional<YAMLEntry::FlowList> list(const std::vector<std::string>& lines, std::size_t line) {
  const std::optional<KeyValue> pair = split(lines[line]);
  if (!pair) {
    return std::nullopt;
  }
  if (auto items = YAMLEntry::flowItems(pair->value)) {
    return YAMLEntry::FlowList{std::move(items), line, {}};
  }
  if (pair->value.empty()) {
    return blockItems(lines, line);
  }
  return std::nullopt;
}

/// The `tools:` block of an entry, with what settingExclude needs besides its lists.
struct ToolsBlock {
  YAMLEntry::ToolsField field;
  std::optional<std::size_t> line;
  Children children;
  bool listRepeated = false; ///< `include` or `exclude` written more than once
};

std::optional<ToolsBlock> toolsBlock(const YAMLEntry& entry) {
  const std::optional<Children> kids = children(entry.lines, entry.line, entry.indent);
  if (!kids) {
    return std::nullopt;
  }
  const auto tools = childWithKey(entry.lines, *kids, "tools");
  if (!tools) {
    return std::nullopt;
  }
  ToolsBlock block;
  block.line = *tools;
  if (!block.line) {
    return block;
  }
  if (!split(entry.lines[*block.line])->value.empty()) {
    return std::nullopt; // a value on the line that should open the block
  }
  const std::optional<Children> toolsChildren = children(entry.lines, *block.line, entry.childIndent);
  if (!toolsChildren) {
    return std::nullopt;
  }
  block.children = *toolsChildren;
  for (const std::size_t i : block.children.lines) {
    const std::optional<KeyValue> pair = split(entry.lines[i]);
    if (!pair || (pair->key != "include" && pair->key != "exclude")) {
      continue;
    }
    std::optional<YAMLEntry::FlowList> found = list(entry.lines, i);
    if (!found) {
      return std::nullopt;
    }
    block.listRepeated |=
        pair->key == "include" ? block.field.include.has_value() : block.field.exclude.has_value();
    if (pair->key == "include") {
      block.field.include = found->items;
    } else {
      block.field.exclude = std::move(found);
    }
  }
  return block;
}

void eraseLines(std::vector<std::string>& lines, std::set<std::size_t, std::greater<>> indices) {
  for (const std::size_t i : indices) { // highest first, so the others stay valid
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void insertLines(std::vector<std::string>& lines, std::size_t after, std::vector<std::string> inserted) {
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
               std::make_move_iterator(inserted.begin()), std::make_move_iterator(inserted.end()));
}

std::string spaces(std::size_t count) {
  return std::string(count, ' ');
}

} // namespace

std::optional<YAMLEntry>
YAMLEntry::make(std::string_view text, std::string_view section, std::string_view entry) {
  YAMLEntry located;
  located.lines = ConfigLines::split(text);
  const std::optional<YAMLSwitch::EntryLine> found = YAMLSwitch::findEntry(located.lines, section, entry);
  if (!found) {
    return std::nullopt;
  }
  located.line = found->line;
  located.indent = found->indent;
  for (std::size_t i = found->line + 1; i < located.lines.size(); ++i) {
    const std::string& line = located.lines[i];
    if (!YAMLSwitch::isContentLine(line)) {
      continue;
    }
    if (line.find('\t') != std::string::npos) {
      return std::nullopt;
    }
    const std::size_t indent = YAMLBlock::indent(line);
    if (indent <= located.indent) {
      break;
    }
    located.childIndent = indent;
    return located;
  }
  return std::nullopt; // nothing below the entry
}

std::optional<YAMLEntry::ToolsField> YAMLEntry::toolsField() const {
  const std::optional<ToolsBlock> block = toolsBlock(*this);
  return block ? std::optional<ToolsField>(block->field) : std::nullopt;
}

std::optional<YAMLEntry::FlowList> YAMLEntry::flowListField(std::string_view key) const {
  const std::optional<Children> kids = children(lines, line, indent);
  if (!kids) {
    return std::nullopt;
  }
  const auto field = childWithKey(lines, *kids, key);
  if (!field) {
    return std::nullopt;
  }
  return *field ? list(lines, **field) : FlowList{};
}

std::optional<std::string> YAMLEntry::settingExclude(const std::vector<std::string>& names) const {
  const std::optional<ToolsBlock> block = toolsBlock(*this);
  if (!block || block->field.include || block->listRepeated) {
    return std::nullopt; // an include list cannot be combined with hiding by exclusion
  }
  std::vector<std::string> out = lines;
  const std::string_view lineEnd = ConfigLines::carriageReturn(lines[line]);
  if (const auto& exclude = block->field.exclude) {
    const std::size_t excludeLine = *exclude->line;
    std::set<std::size_t, std::greater<>> erased(exclude->itemLines.begin(), exclude->itemLines.end());
    if (!names.empty()) {
      out[excludeLine] = keepingComment(lines[excludeLine], spaces(YAMLBlock::indent(lines[excludeLine])) +
                                                                "exclude: " + flow(names));
    } else {
      erased.insert(excludeLine);
      const bool onlyChild = std::all_of(block->children.lines.begin(), block->children.lines.end(),
                                         [&](std::size_t i) { return erased.count(i) > 0; });
      if (onlyChild) {
        erased.insert(*block->line);
      }
    }
    eraseLines(out, std::move(erased));
    return ConfigLines::join(out);
  }
  if (names.empty()) {
    return ConfigLines::join(lines);
  }
  const std::size_t step = std::max<std::size_t>(childIndent - indent, 2);
  const std::string excludeText = "exclude: " + flow(names) + std::string(lineEnd);
  if (block->line) {
    const std::size_t level = block->children.level.value_or(childIndent + step);
    insertLines(out, *block->line, {spaces(level) + excludeText});
  } else {
    insertLines(
        out, line,
        {spaces(childIndent) + "tools:" + std::string(lineEnd), spaces(childIndent + step) + excludeText});
  }
  return ConfigLines::join(out);
}

std::optional<std::string> YAMLEntry::settingFlowList(std::string_view key,
                                                      const std::vector<std::string>& items) const {
  const std::optional<Children> kids = children(lines, line, indent);
  if (!kids) {
    return std::nullopt;
  }
  const auto fieldLine = childWithKey(lines, *kids, key);
  if (!fieldLine) {
    return std::nullopt;
  }
  std::optional<FlowList> field;
  if (*fieldLine) {
    field = list(lines, **fieldLine);
    if (!field) {
      return std::nullopt;
    }
  }
  const std::string newLine = spaces(childIndent) + std::string(key) + ": " + flow(items);
  std::vector<std::string> out = lines;
  if (!field) {
    if (items.empty()) {
      return ConfigLines::join(lines);
    }
    insertLines(out, line, {newLine + std::string(ConfigLines::carriageReturn(lines[line]))});
    return ConfigLines::join(out);
  }
  out[*field->line] = keepingComment(lines[*field->line], newLine);
  eraseLines(out, {field->itemLines.begin(), field->itemLines.end()});
  return ConfigLines::join(out);
}

std::string YAMLEntry::keepingComment(std::string_view oldLine, std::string_view newLine) {
  const std::string comment = ConfigLines::comment(oldLine, YAMLSwitch::stripComment);
  std::string result(newLine);
  if (!comment.empty()) {
    result += "  " + comment;
  }
  result += ConfigLines::carriageReturn(oldLine);
  return result;
}

} // namespace torvik
