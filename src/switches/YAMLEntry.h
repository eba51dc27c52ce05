#pragma once

#include "platform/Expected.h"
#include "switches/EditRefusal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// One entry under a top-level section of an agent's YAML config, located line by line, and the
/// reading and rewriting of list fields below it (a `tools:` block with `include` / `exclude`, or
/// a list such as `available_tools`). Only the lines of the list change; comments elsewhere stay.
/// Every layout it does not handle is refused, with what it met and where: tabs in the entry,
/// inconsistent indentation, a value on a line that should open a block, nested or mapping items,
/// unterminated quotes.
struct YAMLEntry {
  /// One list-valued field.
  struct FlowList {
    std::optional<std::vector<std::string>> items; ///< absent when the field is not there
    std::optional<std::size_t> line;               ///< the field's key line
    std::vector<std::size_t> itemLines;            ///< the `- x` lines of a block list

    bool operator==(const FlowList&) const = default;
  };

  /// The lists of a `tools:` block.
  struct ToolsField {
    std::optional<std::vector<std::string>> include;
    std::optional<FlowList> exclude;

    bool operator==(const ToolsField&) const = default;
  };

  std::string section;            ///< the top-level section it was found under
  std::string name;               ///< the entry's key
  std::vector<std::string> lines; ///< the whole text's lines
  std::vector<std::string> view;  ///< the same lines as read (`YAMLSwitch::readable`)
  std::vector<bool> inside;       ///< the lines inside a value begun above (`YAMLSwitch::insideValues`)
  std::size_t line = 0;           ///< the entry's key line
  std::size_t indent = 0;         ///< the entry line's indentation
  std::size_t childIndent = 0;    ///< the indentation of the first content line below it

  /// The entry `entry:` at the first level under the top-level `section:`, with something
  /// indented below it; refused otherwise.
  static Expected<YAMLEntry, EditRefusal>
  make(std::string_view text, std::string_view section, std::string_view entry);

  /// The `include` items and the `exclude` list of the entry's `tools:` block (both absent when
  /// there is none); refused when the block cannot be read.
  Expected<ToolsField, EditRefusal> toolsField() const;

  /// The list under the key (a field with no items when the key is not there); refused when it
  /// cannot be read.
  Expected<FlowList, EditRefusal> flowListField(std::string_view key) const;

  /// The text with the `tools:` block's `exclude` list set to the names (removed, with an empty
  /// `tools:`, for none). Refused when an `include` list is there, the block cannot be read, or
  /// the entry in the new text would not read back with exactly these names.
  Expected<std::string, EditRefusal> settingExclude(const std::vector<std::string>& names) const;

  /// The text with the list under the key set to the items as one flow-list line (a block list
  /// becomes one line; comments on its item lines go). Refused when the list cannot be read or
  /// the entry in the new text would not read back with exactly these items.
  Expected<std::string, EditRefusal> settingFlowList(std::string_view key,
                                                     const std::vector<std::string>& items) const;

  /// The items of a one-line flow list (`[a, "b c", 'd']`); nothing for anything else, nested
  /// collections or an unterminated quote. Double-quoted items have their escapes decoded and
  /// single-quoted ones their doubled quotes undone, so that every `flow` text reads back.
  static std::optional<std::vector<std::string>> flowItems(std::string_view text);

  /// A one-line flow list; an item stays plain only when YAML reads it back as the same text.
  static std::string flow(const std::vector<std::string>& items);

  /// The new line carrying the old line's comment and carriage return.
  static std::string keepingComment(std::string_view oldLine, std::string_view newLine);
};

} // namespace torvik
