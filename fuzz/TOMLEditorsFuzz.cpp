// Fuzzes the TOML enabled switch and the TOML list editor: an edit changes one line (or appends
// a table), a repeated edit changes nothing more, and a written list reads back as written. And
// whatever they write from a file a strict TOML reader (toml++) reads, that reader reads too, with
// only the switched value changed. And torvik refuses rather than strands: a switch its planner
// offers is undone by an opposite the planner offers too, which gives the text back
// (support/SwitchRoundTrip.h says what may differ).
// Each input runs the share of these checks that its budget holds (FuzzBudget.h).
#include "FuzzBudget.h"
#include "FuzzEdits.h"
#include "formats/MCPServersTOML.h"
#include "support/EditResult.h"
#include "support/SwitchRoundTrip.h"
#include "switches/StrictTOML.h"
#include "switches/TOMLList.h"
#include "switches/TOMLSwitch.h"
#include "switches/ToolSwitch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace torvik;

/// The enabled switch in both directions: one line changed, the same edit again changes nothing,
/// and a strict reader reads only the switched value changed.
void editEnabled(std::string_view text, bool strict, const std::string& name) {
  for (const bool enabled : {false, true}) {
    if (const auto result = TOMLSwitch::setEnabled(enabled, name, text)) {
      fuzz::expectAtMostOneLineChanged(text, *result);
      if (test::accepted(TOMLSwitch::setEnabled(enabled, name, *result)) != *result) {
        fuzz::fail();
      }
      if (strict && *result != text && !StrictTOML::switchedServer(text, *result, name, enabled)) {
        fuzz::fail();
      }
    }
  }
}

/// The list editor writing `items` as the key's list in the table: one line changed (or a table
/// appended), the list reads back, and a strict reader reads just that list changed.
void editTable(std::string_view text,
               bool strict,
               const std::vector<std::string>& table,
               const std::string& key,
               bool mayBeMissing,
               const std::vector<std::string>& items) {
  const auto found = TOMLList::find(text, table, key, mayBeMissing);
  const auto result = TOMLList::set(items, text, table, key, mayBeMissing);
  if (!result) {
    return; // a layout it cannot edit safely, or one whose result would not read back
  }
  if (!found) {
    fuzz::fail();
  }
  std::vector<std::string> path = table;
  path.push_back(key);
  const auto wasListed = strict ? StrictTOML::list(text, path) : std::nullopt;
  if (wasListed && *result != text &&
      !StrictTOML::setList(text, *result, path, *wasListed, {items.begin(), items.end()})) {
    fuzz::fail();
  }
  if (!found->header) {
    if (result->compare(0, text.size(), text) != 0) {
      fuzz::fail(); // a new table only ever goes at the end
    }
    return;
  }
  fuzz::expectAtMostOneLineChanged(text, *result);
  const auto again = TOMLList::find(*result, table, key, mayBeMissing);
  if (!again || again->items != items) {
    fuzz::fail();
  }
}

/// What each check costs, in readings of the whole text (measured under the sanitizers): a round
/// trip plans twice, and each plan edits, checks and undoes.
constexpr std::size_t kEditCost = 1;
constexpr std::size_t kListCost = 1;
constexpr std::size_t kEnabledTripCost = 3;
constexpr std::size_t kCodexTripCost = 8; ///< Codex's two lists are read and checked together
constexpr std::size_t kGrokTripCost = 4;

/// What one input may cost, in bytes read: some 0.3 s of work under the sanitizers (a single
/// round trip of the largest inputs takes up to twice that), so that an input stays near a second
/// on a core shared with another busy process.
constexpr std::size_t kBudget = 12 * 1024;

/// The checks of one server: both edits, both list editors with each list of names, off and on
/// again, on and off again, and each list of names hidden and shown again in both tool lists.
void addChecks(std::vector<fuzz::CostlyCheck>& checks,
               const std::string& text,
               bool strict,
               const std::string& name) {
  // Each check also costs about as much as reading half a kilobyte, however short the text.
  const std::size_t size = text.size() + 512;
  checks.push_back({kEditCost * size, [&text, strict, name] { editEnabled(text, strict, name); }});
  for (const auto& items : fuzz::toolLists()) {
    checks.push_back({kListCost * size, [&text, strict, name, &items] {
                        editTable(text, strict, {"mcp_servers", name}, "disabled_tools", false, items);
                      }});
    checks.push_back({kListCost * size, [&text, strict, name, &items] {
                        editTable(text, strict, {"disabled_mcp_tools"}, name, true, items);
                      }});
  }
  for (const bool first : {false, true}) {
    checks.push_back({kEnabledTripCost * size, [&text, name, first] {
                        if (!test::tomlEnabledRoundTrip(text, name, first).fault.empty()) {
                          fuzz::fail();
                        }
                      }});
  }
  for (const ToolMechanism mechanism : {ToolMechanism::codex, ToolMechanism::grok}) {
    for (std::size_t i = 1; i < fuzz::toolLists().size(); ++i) {
      const auto& items = fuzz::toolLists()[i];
      const std::size_t cost = mechanism == ToolMechanism::codex ? kCodexTripCost : kGrokTripCost;
      checks.push_back(
          {cost * size, [&text, mechanism, name, &items] {
             const std::vector<std::string>& tools = fuzz::toolLists().back();
             if (!test::toolsRoundTrip(text, mechanism, name, {items.begin(), items.end()}, tools)
                      .fault.empty()) {
               fuzz::fail();
             }
           }});
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names{"docs", "my server"};
  for (const auto& [name, entry] : MCPServersTOML::servers(text, true)) {
    if (names.size() < 5 && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  const bool strict = StrictTOML::reads(text);
  std::vector<fuzz::CostlyCheck> checks;
  for (const std::string& name : names) {
    addChecks(checks, text, strict, name);
  }
  fuzz::runWithin(text, checks, kBudget);
  return 0;
}
