#include "switches/YAMLEntry.h"

#include "formats/YAMLBlock.h"
#include "platform/Text.h"
#include "switches/ConfigLines.h"
#include "switches/YAMLSwitch.h"

#include <algorithm>
#include <functional>
#include <set>

namespace torvik {

namespace {

using RefusalKind = EditRefusal::Kind;

/// A "key: value" line: the unquoted key before the first ":" and the trimmed value after it.
struct KeyValue {
  std::string key;
  std::string value;
};

std::optional<KeyValue> split(std::string_view line) {
  const std::string stripped = YAMLSwitch::stripComment(ConfigLines::body(line));
  const std::string_view text = Text::trimBlanks(stripped);
  const std::optional<std::size_t> colon = YAMLSwitch::keyColon(text);
  if (!colon) {
    return std::nullopt;
  }
  return KeyValue{YAMLSwitch::unquote(text.substr(0, *colon)),
                  std::string(Text::trimBlanks(text.substr(*colon + 1)))};
}

/// The content lines one level below a line.
struct Children {
  std::vector<std::size_t> lines;
  std::optional<std::size_t> level;
};

/// The lines at the first level below the parent line; refused when a line falls between the
/// parent's level and that first level (inconsistent indentation).
Expected<Children, EditRefusal>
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
      return Unexpected(refusalAt(RefusalKind::indentation, {}, i));
    }
  }
  return found;
}

/// The child line with the key, if there is one; refused when the key is written twice (readers
/// disagree on which one counts, so neither is read or edited).
Expected<std::optional<std::size_t>, EditRefusal>
childWithKey(const std::vector<std::string>& lines, const Children& kids, std::string_view key) {
  std::optional<std::size_t> found;
  for (const std::size_t i : kids.lines) {
    if (const auto pair = split(lines[i]); pair && pair->key == key) {
      if (found) {
        return Unexpected(refusalAt(RefusalKind::duplicateKey, key, i));
      }
      found = i;
    }
  }
  return found;
}

/// True when the value begun on the line goes on in the lines below it (a plain scalar's deeper
/// lines, a quote or bracket left open): then the line alone does not hold it.
bool continues(const YAMLEntry& entry, std::size_t line) {
  for (std::size_t next = line + 1; next < entry.lines.size(); ++next) {
    if (!Text::trimBlanks(ConfigLines::body(entry.lines[next])).empty()) {
      return entry.inside[next];
    }
  }
  return false;
}

/// The `- item` lines below a key line with nothing after its colon.
Expected<YAMLEntry::FlowList, EditRefusal> blockItems(const YAMLEntry& entry, std::size_t keyLine) {
  const std::vector<std::string>& lines = entry.view;
  const std::size_t keyIndent = YAMLBlock::indent(lines[keyLine]);
  const std::string key = split(lines[keyLine])->key;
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
      return Unexpected(refusalAt(RefusalKind::notAList, key, i)); // a nested block
    } else if (!isItem) {
      break;
    }
    const std::string_view itemText = Text::trimBlanks(text.substr(1));
    const auto one = YAMLEntry::flowItems("[" + std::string(itemText) + "]");
    if (itemText.empty() || !one || one->size() != 1 || itemText.find(": ") != std::string_view::npos ||
        itemText.back() == ':') {
      return Unexpected(refusalAt(RefusalKind::notAList, key, i)); // a nested block, a mapping, or more
    }
    if (continues(entry, i)) {
      return Unexpected(refusalAt(RefusalKind::valueOverLines, key, i)); // the item goes on below
    }
    items.push_back(one->front());
    list.itemLines.push_back(i);
  }
  if (items.empty()) {
    return Unexpected(refusalAt(RefusalKind::notAList, key, keyLine)); // nothing under the key
  }
  list.items = std::move(items);
  list.line = keyLine;
  return list;
}

/// The list of a field line: a flow list on the line, or block items below it.
Expected<YAMLEntry::FlowList, EditRefusal> list(const YAMLEntry& entry, std::size_t line) {
  const std::optional<KeyValue> pair = split(entry.view[line]);
  if (!pair) {
    return Unexpected(refusalAt(RefusalKind::notAKey, entry.name, line));
  }
  if (continues(entry, line)) {
    // The value goes on in the lines below.
    const bool listed = pair->value.starts_with('[');
    return Unexpected(
        refusalAt(listed ? RefusalKind::listOverLines : RefusalKind::valueOverLines, pair->key, line));
  }
  if (auto items = YAMLEntry::flowItems(pair->value)) {
    return YAMLEntry::FlowList{std::move(items), line, {}};
  }
  if (pair->value.empty()) {
    return blockItems(entry, line);
  }
  if (std::string_view("[&*!|>{").find(pair->value.front()) != std::string_view::npos) {
    return Unexpected(YAMLSwitch::valueRefusal(pair->value, pair->key, line));
  }
  return Unexpected(refusalAt(RefusalKind::notAList, pair->key, line));
}

/// The `tools:` block of an entry, with what settingExclude needs besides its lists.
struct ToolsBlock {
  YAMLEntry::ToolsField field;
  std::optional<std::size_t> line;
  Children children;
  std::optional<EditRefusal> listRepeated; ///< `include` or `exclude` written more than once
  std::optional<std::size_t> includeLine;  ///< the line of the `include` list read
  bool onlyChildOfEntry = false;           ///< the entry holds nothing but `tools:`
};

Expected<ToolsBlock, EditRefusal> toolsBlock(const YAMLEntry& entry) {
  const Expected<Children, EditRefusal> kids = children(entry.view, entry.line, entry.indent);
  if (!kids) {
    return Unexpected(kids.error());
  }
  const auto tools = childWithKey(entry.view, *kids, "tools");
  if (!tools) {
    return Unexpected(tools.error());
  }
  ToolsBlock block;
  block.line = *tools;
  if (!block.line) {
    return block;
  }
  block.onlyChildOfEntry = kids->lines.size() == 1;
  if (const std::string value = split(entry.view[*block.line])->value; !value.empty()) {
    // A value on the line that should open the block.
    return Unexpected(YAMLSwitch::valueRefusal(value, "tools", *block.line));
  }
  const Expected<Children, EditRefusal> toolsChildren = children(entry.view, *block.line, entry.childIndent);
  if (!toolsChildren) {
    return Unexpected(toolsChildren.error());
  }
  block.children = *toolsChildren;
  for (const std::size_t i : block.children.lines) {
    const std::optional<KeyValue> pair = split(entry.view[i]);
    if (!pair || (pair->key != "include" && pair->key != "exclude")) {
      continue;
    }
    Expected<YAMLEntry::FlowList, EditRefusal> found = list(entry, i);
    if (!found) {
      return Unexpected(found.error());
    }
    const bool repeated =
        pair->key == "include" ? block.field.include.has_value() : block.field.exclude.has_value();
    if (repeated && !block.listRepeated) {
      block.listRepeated = refusalAt(RefusalKind::duplicateKey, pair->key, i);
    }
    if (pair->key == "include") {
      block.field.include = found->items;
      block.includeLine = i;
    } else {
      block.field.exclude = std::move(*found);
    }
  }
  return block;
}

void eraseLines(std::vector<std::string>& lines, std::set<std::size_t, std::greater<>> indices) {
  ConfigLines::erase(lines, std::vector<std::size_t>(indices.begin(), indices.end()));
}

std::string spaces(std::size_t count) {
  return std::string(count, ' ');
}

/// True when every line the edit left as it was still reads as it did: inside a value begun above
/// it, or not. Lines taken out from under a block scalar's header would otherwise hand the lines
/// after them (a comment, say) to that scalar as its text.
bool readsAsBefore(const YAMLEntry& entry, const std::string& edited) {
  const std::vector<std::string> lines = ConfigLines::split(edited);
  const std::vector<bool> inside = YAMLSwitch::insideValues(lines);
  const ConfigLines::ChangedLines changed = ConfigLines::changedLines(ConfigLines::join(entry.lines), edited);
  for (std::size_t i = 0; i < changed.prefix; ++i) {
    if (inside[i] != entry.inside[i]) {
      return false;
    }
  }
  for (std::size_t i = 1; i <= changed.suffix; ++i) {
    if (inside[inside.size() - i] != entry.inside[entry.inside.size() - i]) {
      return false;
    }
  }
  return true;
}

/// The text with the entry's `exclude` list set, before it is read back.
Expected<std::string, EditRefusal> excludeSet(const YAMLEntry& entry, const std::vector<std::string>& names) {
  const Expected<ToolsBlock, EditRefusal> block = toolsBlock(entry);
  if (!block) {
    return Unexpected(block.error());
  }
  if (block->listRepeated) {
    return Unexpected(*block->listRepeated);
  }
  if (block->field.include) {
    // An include list cannot be combined with hiding by exclusion.
    return Unexpected(refusalAt(RefusalKind::includeList, "include", *block->includeLine));
  }
  std::vector<std::string> out = entry.lines;
  const std::string_view lineEnd = ConfigLines::carriageReturn(entry.lines[entry.line]);
  if (const auto& exclude = block->field.exclude) {
    const std::size_t excludeLine = *exclude->line;
    std::set<std::size_t, std::greater<>> erased(exclude->itemLines.begin(), exclude->itemLines.end());
    if (!names.empty()) {
      out[excludeLine] = YAMLEntry::keepingComment(entry.lines[excludeLine],
                                                   spaces(YAMLBlock::indent(entry.view[excludeLine])) +
                                                       "exclude: " + YAMLEntry::flow(names));
    } else {
      erased.insert(excludeLine);
      const bool onlyChild = std::all_of(block->children.lines.begin(), block->children.lines.end(),
                                         [&](std::size_t i) { return erased.count(i) > 0; });
      // An emptied `tools:` goes, unless it is all the entry holds (without it the entry would be
      // no mapping at all) or the lines below it would join a value above it. An empty `tools:`
      // hides nothing.
      if (onlyChild && !block->onlyChildOfEntry) {
        std::vector<std::string> without = out;
        std::set<std::size_t, std::greater<>> withTools = erased;
        withTools.insert(*block->line);
        eraseLines(without, std::move(withTools));
        std::string text = ConfigLines::join(without);
        if (readsAsBefore(entry, text)) {
          return text;
        }
      }
    }
    eraseLines(out, std::move(erased));
    return ConfigLines::join(out);
  }
  if (names.empty()) {
    return ConfigLines::join(entry.lines);
  }
  const std::size_t step = std::max<std::size_t>(entry.childIndent - entry.indent, 2);
  const std::string excludeText = "exclude: " + YAMLEntry::flow(names) + std::string(lineEnd);
  if (block->line) {
    const std::size_t level = block->children.level.value_or(entry.childIndent + step);
    ConfigLines::insert(out, *block->line, {spaces(level) + excludeText});
  } else {
    ConfigLines::insert(out, entry.line,
                        {spaces(entry.childIndent) + "tools:" + std::string(lineEnd),
                         spaces(entry.childIndent + step) + excludeText});
  }
  return ConfigLines::join(out);
}

/// The text with the list under the key set, before it is read back.
Expected<std::string, EditRefusal>
flowListSet(const YAMLEntry& entry, std::string_view key, const std::vector<std::string>& items) {
  const Expected<Children, EditRefusal> kids = children(entry.view, entry.line, entry.indent);
  if (!kids) {
    return Unexpected(kids.error());
  }
  const auto fieldLine = childWithKey(entry.view, *kids, key);
  if (!fieldLine) {
    return Unexpected(fieldLine.error());
  }
  std::optional<YAMLEntry::FlowList> field;
  if (*fieldLine) {
    Expected<YAMLEntry::FlowList, EditRefusal> read = list(entry, **fieldLine);
    if (!read) {
      return Unexpected(read.error());
    }
    field = std::move(*read);
  }
  const std::string newLine = spaces(entry.childIndent) + std::string(key) + ": " + YAMLEntry::flow(items);
  std::vector<std::string> out = entry.lines;
  if (!field) {
    if (items.empty()) {
      return ConfigLines::join(entry.lines);
    }
    ConfigLines::insert(out, entry.line,
                        {newLine + std::string(ConfigLines::carriageReturn(entry.lines[entry.line]))});
    return ConfigLines::join(out);
  }
  out[*field->line] = YAMLEntry::keepingComment(entry.lines[*field->line], newLine);
  eraseLines(out, {field->itemLines.begin(), field->itemLines.end()});
  return ConfigLines::join(out);
}

/// The edited text, when the entry found again in it reads as the edit meant (`check`) and the
/// lines around the edit read as they did; refused otherwise. A layout the editor misjudged must
/// never reach the file as a different list, or with other lines read differently.
template <class Check>
Expected<std::string, EditRefusal>
readingBack(const YAMLEntry& entry, Expected<std::string, EditRefusal> edited, const Check& check) {
  if (!edited) {
    return edited;
  }
  if (readsAsBefore(entry, *edited)) {
    const Expected<YAMLEntry, EditRefusal> again = YAMLEntry::make(*edited, entry.section, entry.name);
    if (again && check(*again)) {
      return edited;
    }
  }
  return Unexpected(refusalAt(RefusalKind::readsDifferently, entry.name, entry.line));
}

} // namespace

Expected<YAMLEntry, EditRefusal>
YAMLEntry::make(std::string_view text, std::string_view section, std::string_view entry) {
  if (std::optional<EditRefusal> refusal = YAMLSwitch::lineBreakRefusal(text)) {
    return Unexpected(std::move(*refusal));
  }
  YAMLEntry located;
  located.lines = ConfigLines::split(text);
  located.inside = YAMLSwitch::insideValues(located.lines);
  located.view = YAMLSwitch::readable(located.lines);
  const Expected<YAMLSwitch::EntryLine, EditRefusal> found =
      YAMLSwitch::findEntry(located.view, section, entry);
  if (!found) {
    return Unexpected(found.error());
  }
  if (std::optional<EditRefusal> refusal =
          YAMLSwitch::keysOnlyRefusal(located.view, entry, found->line, found->indent)) {
    return Unexpected(std::move(*refusal));
  }
  located.section = std::string(section);
  located.name = std::string(entry);
  located.line = found->line;
  located.indent = found->indent;
  // A tab anywhere in the entry's block refuses it, as it does the enabled switch: were only the
  // first line below the entry looked at, taking that line out (an emptied `tools:`) would make
  // the entry one the editors no longer take back.
  for (std::size_t i = found->line + 1; i < located.view.size(); ++i) {
    const std::string& line = located.view[i];
    if (!YAMLSwitch::isContentLine(line)) {
      continue;
    }
    const std::size_t indent = YAMLBlock::indent(line);
    if (indent <= located.indent) {
      break;
    }
    if (line.find('\t') != std::string::npos) {
      return Unexpected(refusalAt(RefusalKind::tab, {}, i));
    }
    if (located.childIndent == 0) {
      located.childIndent = indent;
    }
  }
  if (located.childIndent == 0) {
    return Unexpected(refusalAt(RefusalKind::nothingUnder, entry, found->line));
  }
  return located;
}

Expected<YAMLEntry::ToolsField, EditRefusal> YAMLEntry::toolsField() const {
  Expected<ToolsBlock, EditRefusal> block = toolsBlock(*this);
  if (!block) {
    return Unexpected(std::move(block).error());
  }
  return std::move(block->field);
}

Expected<YAMLEntry::FlowList, EditRefusal> YAMLEntry::flowListField(std::string_view key) const {
  const Expected<Children, EditRefusal> kids = children(view, line, indent);
  if (!kids) {
    return Unexpected(kids.error());
  }
  const auto field = childWithKey(view, *kids, key);
  if (!field) {
    return Unexpected(field.error());
  }
  return *field ? list(*this, **field) : FlowList{};
}

Expected<std::string, EditRefusal> YAMLEntry::settingExclude(const std::vector<std::string>& names) const {
  return readingBack(*this, excludeSet(*this, names), [&](const YAMLEntry& again) {
    const auto tools = again.toolsField();
    return tools && (names.empty() ? !tools->exclude : tools->exclude && tools->exclude->items == names);
  });
}

Expected<std::string, EditRefusal> YAMLEntry::settingFlowList(std::string_view key,
                                                              const std::vector<std::string>& items) const {
  return readingBack(*this, flowListSet(*this, key, items), [&](const YAMLEntry& again) {
    const auto field = again.flowListField(key);
    return field && field->items.value_or(std::vector<std::string>()) == items;
  });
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
