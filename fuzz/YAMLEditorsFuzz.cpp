// Fuzzes the YAML enabled switch and the YAML list editors: an edit changes only lines of the
// entry's own block, a repeated edit changes nothing more, and a written list reads back.
#include "FuzzEdits.h"
#include "formats/YAMLBlock.h"
#include "switches/YAMLEntry.h"
#include "switches/YAMLSwitch.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace torvik;

/// The lines [entry line + 1, end of its block) that an edit of the entry may touch.
std::pair<std::size_t, std::size_t> block(const YAMLEntry& entry) {
  std::size_t end = entry.line + 1;
  while (end < entry.lines.size() && (!YAMLSwitch::isContentLine(entry.lines[end]) ||
                                      YAMLBlock::indent(entry.lines[end]) > entry.indent)) {
    ++end;
  }
  return {entry.line + 1, end};
}

void expectWithinEntry(const YAMLEntry& entry, std::string_view after) {
  const auto [from, to] = block(entry);
  fuzz::expectChangedOnlyWithin(entry.lines, fuzz::lines(after), from, to);
}

void editLists(std::string_view text, const std::string& section, const std::string& name) {
  const auto entry = YAMLEntry::make(text, section, name);
  if (!entry) {
    return;
  }
  for (const auto& items : fuzz::toolLists()) {
    if (const auto excluded = entry->settingExclude(items)) {
      expectWithinEntry(*entry, *excluded);
      const auto again = YAMLEntry::make(*excluded, section, name);
      const auto tools = again ? again->toolsField() : std::nullopt;
      if (!tools ||
          (items.empty() ? tools->exclude.has_value() : !tools->exclude || tools->exclude->items != items)) {
        fuzz::fail();
      }
    }
    if (const auto listed = entry->settingFlowList("available_tools", items)) {
      expectWithinEntry(*entry, *listed);
      const auto again = YAMLEntry::make(*listed, section, name);
      const auto field = again ? again->flowListField("available_tools") : std::nullopt;
      if (!field || (field->items.value_or(std::vector<std::string>{}) != items)) {
        fuzz::fail();
      }
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string section : {"mcp_servers", "extensions"}) {
    std::vector<std::string> names{"docs"};
    for (const auto& [name, values] : YAMLBlock::entries(text, section)) {
      if (names.size() < 4) {
        names.push_back(name);
      }
    }
    for (const std::string& name : names) {
      const auto entry = YAMLEntry::make(text, section, name);
      for (const bool enabled : {false, true}) {
        if (const auto result = YAMLSwitch::setEnabled(enabled, name, section, text)) {
          fuzz::expectAtMostOneLineChanged(text, *result);
          if (!entry || YAMLSwitch::setEnabled(enabled, name, section, *result) != *result) {
            fuzz::fail();
          }
          expectWithinEntry(*entry, *result);
        }
      }
      editLists(text, section, name);
    }
  }
  for (const char* list : {"[a, \"b\\\"c\", 'd''e']", "[]", "x"}) {
    (void)YAMLEntry::flowItems(list);
  }
  (void)YAMLEntry::flowItems(text);
  return 0;
}
