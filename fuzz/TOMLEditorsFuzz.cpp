// Fuzzes the TOML enabled switch and the TOML list editor: an edit changes one line (or appends
// a table), a repeated edit changes nothing more, and a written list reads back as written. And
// whatever they write from a file a strict TOML reader (toml++) reads, that reader reads too, with
// only the switched value changed. And torvik refuses rather than strands: a switch its planner
// offers is undone by an opposite the planner offers too, which gives the text back
// (support/SwitchRoundTrip.h says what may differ).
#include "FuzzEdits.h"
#include "formats/MCPServersTOML.h"
#include "support/EditResult.h"
#include "support/SwitchRoundTrip.h"
#include "switches/StrictTOML.h"
#include "switches/TOMLList.h"
#include "switches/TOMLSwitch.h"
#include "switches/ToolSwitch.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace torvik;

void editTable(std::string_view text,
               bool strict,
               const std::vector<std::string>& table,
               const std::string& key,
               bool mayBeMissing) {
  const auto found = TOMLList::find(text, table, key, mayBeMissing);
  std::vector<std::string> path = table;
  path.push_back(key);
  const auto wasListed = strict && found ? StrictTOML::list(text, path) : std::nullopt;
  for (const auto& items : fuzz::toolLists()) {
    const auto result = TOMLList::set(items, text, table, key, mayBeMissing);
    if (!result) {
      continue; // a layout it cannot edit safely, or one whose result would not read back
    }
    if (!found) {
      fuzz::fail();
    }
    if (wasListed && *result != text &&
        !StrictTOML::setList(text, *result, path, *wasListed, {items.begin(), items.end()})) {
      fuzz::fail();
    }
    if (!found->header) {
      if (result->compare(0, text.size(), text) != 0) {
        fuzz::fail(); // a new table only ever goes at the end
      }
      continue;
    }
    fuzz::expectAtMostOneLineChanged(text, *result);
    const auto again = TOMLList::find(*result, table, key, mayBeMissing);
    if (!again || again->items != items) {
      fuzz::fail();
    }
  }
}

/// Off and on again, on and off again, and tools hidden and shown again in both tool lists (one
/// list of names, which the input picks: each round trip reads and checks the whole text many
/// times over).
void roundTrips(const std::string& text, const std::string& name) {
  for (const bool first : {false, true}) {
    if (!test::tomlEnabledRoundTrip(text, name, first).fault.empty()) {
      fuzz::fail();
    }
  }
  const std::vector<std::string> tools = fuzz::toolLists().back();
  const auto& items = fuzz::toolLists()[1 + text.size() % (fuzz::toolLists().size() - 1)];
  for (const ToolMechanism mechanism : {ToolMechanism::codex, ToolMechanism::grok}) {
    if (!test::toolsRoundTrip(text, mechanism, name, {items.begin(), items.end()}, tools).fault.empty()) {
      fuzz::fail();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names{"docs", "my server"};
  for (const auto& [name, entry] : MCPServersTOML::servers(text, true)) {
    if (names.size() < 5) {
      names.push_back(name);
    }
  }
  const bool strict = StrictTOML::reads(text);
  for (const std::string& name : names) {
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
    editTable(text, strict, {"mcp_servers", name}, "disabled_tools", false);
    editTable(text, strict, {"disabled_mcp_tools"}, name, true);
    roundTrips(std::string(text), name);
  }
  return 0;
}
