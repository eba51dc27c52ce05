// Fuzzes the YAML enabled switch and the YAML list editors: an edit changes only lines of the
// entry's own block, a repeated edit changes nothing more, and a written list reads back. And
// whatever they write from a file a strict YAML reader (libyaml, a key twice refused) reads, that
// reader reads too, with only the switched value changed. And torvik refuses rather than strands:
// a switch its planner offers is undone by an opposite the planner offers too, which gives the
// text back (support/SwitchRoundTrip.h says what may differ).
// Each input runs the share of these checks that its budget holds (FuzzBudget.h).
#include "FuzzBudget.h"
#include "FuzzEdits.h"
#include "formats/YAMLBlock.h"
#include "support/EditResult.h"
#include "support/SwitchRoundTrip.h"
#include "switches/StrictYAML.h"
#include "switches/ToolSwitch.h"
#include "switches/YAMLEntry.h"
#include "switches/YAMLSwitch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace {

using namespace torvik;

/// The lines [entry line + 1, end of its block) that an edit of the entry may touch.
std::pair<std::size_t, std::size_t> block(const YAMLEntry& entry) {
  std::size_t end = entry.line + 1;
  while (end < entry.view.size() &&
         (!YAMLSwitch::isContentLine(entry.view[end]) || YAMLBlock::indent(entry.view[end]) > entry.indent)) {
    ++end;
  }
  return {entry.line + 1, end};
}

void expectWithinEntry(const YAMLEntry& entry, std::string_view after) {
  const auto [from, to] = block(entry);
  fuzz::expectChangedOnlyWithin(entry.lines, fuzz::lines(after), from, to);
}

/// Every tool name the fuzz target writes: the universe the lists of kept tools are read against.
std::vector<std::string> allTools() {
  std::vector<std::string> names;
  for (const auto& items : fuzz::toolLists()) {
    names.insert(names.end(), items.begin(), items.end());
  }
  return names;
}

/// The tools hidden when `kept` is the list of available ones.
std::set<std::string> hiddenBesides(const std::vector<std::string>& kept) {
  std::set<std::string> hidden;
  for (const std::string& name : kept.empty() ? std::vector<std::string>{} : allTools()) {
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) {
      hidden.insert(name);
    }
  }
  return hidden;
}

/// Whatever the list editors write from a text a strict reader reads, it reads too: the entry
/// hides just the tools asked for (`was` hidden before) and nothing else changed.
void expectStrictlySet(std::string_view text,
                       std::string_view after,
                       StrictYAML::ToolList list,
                       const std::string& section,
                       const std::string& name,
                       const std::optional<std::set<std::string>>& was,
                       const std::set<std::string>& nowHidden) {
  if (was && after != text &&
      !StrictYAML::setTools(text, after, list, section, name, allTools(), *was, nowHidden)) {
    fuzz::fail();
  }
}

/// The enabled switch in both directions: one line changed, the same edit again changes nothing,
/// and a strict reader reads only the switched value changed.
void editEnabled(std::string_view text, bool strict, const std::string& section, const std::string& name) {
  const auto entry = YAMLEntry::make(text, section, name);
  for (const bool enabled : {false, true}) {
    if (const auto result = YAMLSwitch::setEnabled(enabled, name, section, text)) {
      fuzz::expectAtMostOneLineChanged(text, *result);
      if (!entry || test::accepted(YAMLSwitch::setEnabled(enabled, name, section, *result)) != *result) {
        fuzz::fail();
      }
      expectWithinEntry(*entry, *result);
      if (strict && *result != text && !StrictYAML::switchedEntry(text, *result, section, name, enabled)) {
        fuzz::fail();
      }
    }
  }
}

/// Both list editors writing `items` under the entry: the edit stays in the entry's block, reads
/// back, and a strict reader reads just those tools hidden.
void editLists(std::string_view text,
               bool strict,
               const std::string& section,
               const std::string& name,
               const std::vector<std::string>& items) {
  const auto entry = YAMLEntry::make(text, section, name);
  if (!entry) {
    return;
  }
  using List = StrictYAML::ToolList;
  if (const auto excluded = entry->settingExclude(items)) {
    expectWithinEntry(*entry, *excluded);
    const auto again = YAMLEntry::make(*excluded, section, name);
    const auto tools = again ? test::accepted(again->toolsField()) : std::nullopt;
    if (!tools ||
        (items.empty() ? tools->exclude.has_value() : !tools->exclude || tools->exclude->items != items)) {
      fuzz::fail();
    }
    const auto was =
        strict ? StrictYAML::hidden(text, List::excluded, section, name, allTools()) : std::nullopt;
    expectStrictlySet(text, *excluded, List::excluded, section, name, was, {items.begin(), items.end()});
  }
  if (const auto listed = entry->settingFlowList("available_tools", items)) {
    expectWithinEntry(*entry, *listed);
    const auto again = YAMLEntry::make(*listed, section, name);
    const auto field = again ? test::accepted(again->flowListField("available_tools")) : std::nullopt;
    if (!field || (field->items.value_or(std::vector<std::string>{}) != items)) {
      fuzz::fail();
    }
    const auto was =
        strict ? StrictYAML::hidden(text, List::available, section, name, allTools()) : std::nullopt;
    expectStrictlySet(text, *listed, List::available, section, name, was, hiddenBesides(items));
  }
}

/// What each check costs, in readings of the whole text (measured under the sanitizers): a round
/// trip plans twice, and each plan edits, checks and undoes.
constexpr std::size_t kEditCost = 1;
constexpr std::size_t kListCost = 2;
constexpr std::size_t kEnabledTripCost = 2;
constexpr std::size_t kToolsTripCost = 5;

/// What one input may cost, in bytes read: some 0.3 s of work under the sanitizers (a single
/// round trip of the largest inputs takes up to twice that), so that an input stays near a second
/// on a core shared with another busy process.
constexpr std::size_t kBudget = 12 * 1024;

/// The checks of one entry: both edits, the list editors with each list of names, off and on
/// again, on and off again, and each list of names hidden and shown again.
void addChecks(std::vector<fuzz::CostlyCheck>& checks,
               const std::string& text,
               bool strict,
               const std::string& section,
               const std::string& name) {
  // Each check also costs about as much as reading half a kilobyte, however short the text.
  const std::size_t size = text.size() + 512;
  checks.push_back(
      {kEditCost * size, [&text, strict, section, name] { editEnabled(text, strict, section, name); }});
  if (!YAMLEntry::make(text, section, name)) {
    return; // no entry: the list editors and the planners refuse the text at once
  }
  for (const auto& items : fuzz::toolLists()) {
    checks.push_back({kListCost * size, [&text, strict, section, name, &items] {
                        editLists(text, strict, section, name, items);
                      }});
  }
  for (const bool first : {false, true}) {
    checks.push_back({kEnabledTripCost * size, [&text, section, name, first] {
                        if (!test::yamlEnabledRoundTrip(text, section, name, first).fault.empty()) {
                          fuzz::fail();
                        }
                      }});
  }
  const ToolMechanism mechanism = section == "mcp_servers" ? ToolMechanism::hermes : ToolMechanism::goose;
  for (std::size_t i = 1; i < fuzz::toolLists().size(); ++i) {
    const auto& items = fuzz::toolLists()[i];
    checks.push_back(
        {kToolsTripCost * size, [&text, mechanism, name, &items] {
           if (!test::toolsRoundTrip(text, mechanism, name, {items.begin(), items.end()}, allTools())
                    .fault.empty()) {
             fuzz::fail();
           }
         }});
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool strict = StrictYAML::reads(text);
  std::vector<fuzz::CostlyCheck> checks;
  for (const std::string section : {"mcp_servers", "extensions"}) {
    std::vector<std::string> names{"docs"};
    for (const auto& [name, values] : YAMLBlock::entries(text, section)) {
      if (names.size() < 4 && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
      }
    }
    for (const std::string& name : names) {
      addChecks(checks, text, strict, section, name);
    }
  }
  fuzz::runWithin(text, checks, kBudget);
  for (const char* list : {"[a, \"b\\\"c\", 'd''e']", "[]", "x"}) {
    (void)YAMLEntry::flowItems(list);
  }
  (void)YAMLEntry::flowItems(text);
  return 0;
}
