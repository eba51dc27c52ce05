#pragma once

// Every switch of a TOML or YAML config is undone by its opposite: a server turned off and on
// again (or on and off), and tools hidden and shown again, give back the text that was there,
// but for the differences the switches are meant to leave:
//
// - The server switch rewrites the one `enabled` line of the entry as it writes any (the word,
//   one space after the separator, two before a kept comment). Where there was none, "off" added
//   `enabled = false` under the table's header (TOML) or `enabled: false` under the entry (YAML),
//   and "on" sets that line to true rather than taking it out again: an entry says "on" either
//   way, and an "on" that removes lines would have to guess which ones the user wrote.
// - The tool hiding rewrites the entry's list as its editor writes any list: one line, each name
//   quoted only where it must be, in the server's order; a list left empty goes, and with it a
//   Hermes `tools:` that holds nothing else, even one the text had written empty (unless it is
//   all the entry holds, or the lines below it would join a value above it). A list the text did
//   not have never appears, except that Grok's `[disabled_mcp_tools]` table, added at the end to
//   hold the list, stays there empty, and Goose keeps the `available_tools: []` that showing the
//   last tool leaves (every tool available). Goose's list names the tools that stay available:
//   the ones shown again return at its end, in the server's order; so do the ones shown again on
//   a Codex `enabled_tools` list (the only tools Codex shows), which stays even when emptied.
//
// And torvik never refuses a file it wrote itself: where the first switch passed its checks, the
// second one passes them too. Shared by the editors' fuzz targets and their property tests.

#include "discovery/SwitchMechanism.h"
#include "formats/MCPServersTOML.h"
#include "formats/TOMLSyntax.h"
#include "formats/YAMLBlock.h"
#include "switches/ConfigLines.h"
#include "switches/ServerSwitchCheck.h"
#include "switches/TOMLList.h"
#include "switches/TOMLSwitch.h"
#include "switches/ToolSwitch.h"
#include "switches/YAMLEntry.h"
#include "switches/YAMLSwitch.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvik::test {

/// One switch and its opposite, and what breaks the round trip ("" when it holds).
struct RoundTrip {
  std::optional<std::string> there; ///< after the first switch; nothing when it refused the text
  std::optional<std::string> back;  ///< after the opposite one
  std::string fault;
};

namespace round_trip_detail {

/// The line a switch inserted into `there` (one line more than `text`), if that is all it did.
inline std::optional<std::size_t> insertedLine(const std::string& text, const std::string& there) {
  const std::vector<std::string> before = ConfigLines::split(text);
  std::vector<std::string> after = ConfigLines::split(there);
  if (after.size() != before.size() + 1) {
    return std::nullopt;
  }
  std::size_t at = 0;
  while (at < before.size() && before[at] == after[at]) {
    ++at;
  }
  after.erase(after.begin() + static_cast<std::ptrdiff_t>(at));
  return after == before ? std::optional(at) : std::nullopt;
}

/// The common part of both enabled switches. `set` switches the text; `separator` and `strip` are
/// the format's, `insertedAfter` the line under which "off" adds a missing `enabled` line.
template <class Set, class InsertedAfter>
RoundTrip enabledRoundTrip(const std::string& text,
                           bool first,
                           const Set& set,
                           char separator,
                           ConfigLines::CommentStripper strip,
                           const InsertedAfter& insertedAfter,
                           const SwitchMechanism& mechanism,
                           const std::string& server) {
  RoundTrip trip;
  trip.there = set(first, text);
  if (!trip.there) {
    return trip;
  }
  trip.back = set(!first, *trip.there);
  if (!trip.back) {
    trip.fault = "the opposite switch refused the text the first one wrote";
    return trip;
  }
  std::string expected;
  if (const std::optional<std::size_t> added = insertedLine(text, *trip.there)) {
    std::vector<std::string> lines = ConfigLines::split(*trip.there);
    const std::optional<std::size_t> under = insertedAfter(text);
    if (first || !under || *added != *under + 1) {
      trip.fault = "the first switch added a line other than a missing `enabled` under the entry";
      return trip;
    }
    lines[*added] = ConfigLines::replacingValue(lines[*added], separator, "true", strip);
    expected = ConfigLines::join(lines);
  } else if (const std::optional<std::string> direct = set(!first, text)) {
    expected = *direct;
  } else {
    trip.fault = "the switch refused the text in one direction only";
    return trip;
  }
  if (*trip.back != expected) {
    trip.fault = "the opposite switch did not give back the text as it was";
  } else if (ServerSwitch::verify(text, *trip.there, mechanism, server, first, std::nullopt) &&
             !ServerSwitch::verify(*trip.there, *trip.back, mechanism, server, !first, std::nullopt)) {
    trip.fault = "the check refused the opposite switch of a text the switch wrote";
  }
  return trip;
}

} // namespace round_trip_detail

/// `enabled` of the YAML entry set to `first` and then to the opposite.
inline RoundTrip yamlEnabledRoundTrip(const std::string& text,
                                      const std::string& section,
                                      const std::string& entry,
                                      bool first) {
  return round_trip_detail::enabledRoundTrip(
      text, first,
      [&](bool enabled, const std::string& from) {
        return YAMLSwitch::setEnabled(enabled, entry, section, from);
      },
      ':', YAMLSwitch::stripComment,
      [&](const std::string& from) -> std::optional<std::size_t> {
        const std::optional<YAMLEntry> found = YAMLEntry::make(from, section, entry);
        return found ? std::optional(found->line) : std::nullopt;
      },
      SwitchMechanism::yaml(section), entry);
}

/// `enabled` of the server's TOML table set to `first` and then to the opposite.
inline RoundTrip tomlEnabledRoundTrip(const std::string& text, const std::string& server, bool first) {
  return round_trip_detail::enabledRoundTrip(
      text, first,
      [&](bool enabled, const std::string& from) { return TOMLSwitch::setEnabled(enabled, server, from); },
      '=', MCPServersTOML::stripComment,
      [&](const std::string& from) -> std::optional<std::size_t> {
        const std::vector<TOMLSyntax::Line> lines = TOMLSyntax::lines(from);
        const std::vector<std::string> table{"mcp_servers", server};
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (lines[i].kind == TOMLSyntax::LineKind::header && !lines[i].arrayOfTables &&
              lines[i].key == table) {
            return i;
          }
        }
        return std::nullopt;
      },
      SwitchMechanism::toml(), server);
}

/// The text as the mechanism's editor writes the entry's list with these names.
inline std::optional<std::string> listWritten(const std::string& text,
                                              ToolMechanism mechanism,
                                              const std::string& server,
                                              const std::vector<std::string>& names) {
  switch (mechanism) {
  case ToolMechanism::codex:
    return TOMLList::set(names, text, {"mcp_servers", server}, "disabled_tools", false);
  case ToolMechanism::grok:
    return TOMLList::set(names, text, {"disabled_mcp_tools"}, server, true);
  case ToolMechanism::hermes: {
    const std::optional<YAMLEntry> entry = YAMLEntry::make(text, "mcp_servers", server);
    return entry ? entry->settingExclude(names) : std::nullopt;
  }
  case ToolMechanism::goose: {
    const std::optional<YAMLEntry> entry = YAMLEntry::make(text, "extensions", server);
    return entry ? entry->settingFlowList("available_tools", names) : std::nullopt;
  }
  default:
    return std::nullopt;
  }
}

/// The text with the line added in the place the mechanism adds a list nobody wrote, and left
/// there when the list is emptied again: Grok's table at the end, Goose's empty list under the
/// entry. Nothing for the others, which take an emptied list out.
inline std::optional<std::string>
listLeftBehind(const std::string& text, ToolMechanism mechanism, const std::string& server) {
  if (mechanism == ToolMechanism::grok) {
    const std::optional<TOMLList::Found> found = TOMLList::find(text, {"disabled_mcp_tools"}, server, true);
    if (!found || found->header) {
      return std::nullopt;
    }
    const std::string lineBreak = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string expected = text;
    expected += !text.empty() && text.back() != '\n' ? lineBreak : "";
    expected += !text.empty() ? lineBreak : "";
    return expected + "[disabled_mcp_tools]" + lineBreak;
  }
  if (mechanism == ToolMechanism::goose) {
    const std::optional<YAMLEntry> entry = YAMLEntry::make(text, "extensions", server);
    const auto field = entry ? entry->flowListField("available_tools") : std::nullopt;
    if (!field || field->items) {
      return std::nullopt;
    }
    std::vector<std::string> lines = entry->lines;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(entry->line) + 1,
                 std::string(entry->childIndent, ' ') + "available_tools: []" +
                     std::string(ConfigLines::carriageReturn(lines[entry->line])));
    return ConfigLines::join(lines);
  }
  return std::nullopt;
}

/// True when `back` is the text without the Hermes entry's `tools:` line, which held nothing: the
/// list that hiding put under it took it along when it was emptied.
inline bool emptyToolsTakenOut(const std::string& text,
                               const std::string& back,
                               ToolMechanism mechanism,
                               const std::string& server) {
  const std::optional<YAMLEntry> entry =
      mechanism == ToolMechanism::hermes ? YAMLEntry::make(text, "mcp_servers", server) : std::nullopt;
  for (std::size_t i = entry ? entry->line + 1 : 0; entry && i < entry->view.size(); ++i) {
    if (YAMLSwitch::isContentLine(entry->view[i]) && YAMLBlock::indent(entry->view[i]) <= entry->indent) {
      break;
    }
    if (YAMLBlock::indent(entry->view[i]) == entry->childIndent &&
        YAMLSwitch::blockKey(entry->view[i]) == "tools") {
      std::vector<std::string> lines = entry->lines;
      ConfigLines::erase(lines, i);
      return back == ConfigLines::join(lines);
    }
  }
  return false;
}

/// Goose's list of the tools that stay available, after `names` (all on it) were hidden and shown
/// again: the others keep their order, the shown ones come back at the end in the server's order,
/// and a list that names every tool of the server is written empty (every tool available).
inline std::vector<std::string> gooseAvailableAgain(const std::string& text,
                                                    const std::string& server,
                                                    const ToolSwitch::Names& names,
                                                    const std::vector<std::string>& allTools) {
  const std::optional<YAMLEntry> entry = YAMLEntry::make(text, "extensions", server);
  const auto field = entry ? entry->flowListField("available_tools") : std::nullopt;
  std::vector<std::string> available;
  if (!field || !field->items || field->items->empty()) {
    return available;
  }
  for (const std::string& name : *field->items) {
    if (!names.contains(name)) {
      available.push_back(name);
    }
  }
  for (const std::string& name : allTools) {
    if (names.contains(name) && std::find(available.begin(), available.end(), name) == available.end()) {
      available.push_back(name);
    }
  }
  const bool everyTool = std::all_of(allTools.begin(), allTools.end(), [&](const std::string& name) {
    return std::find(available.begin(), available.end(), name) != available.end();
  });
  return everyTool ? std::vector<std::string>{} : available;
}

/// Codex's allow list after `names` (all on it) were hidden and shown again: the others keep
/// their order and the shown ones come back at the end, in the server's order. Nothing when the
/// server's table has no allow list.
inline std::optional<std::string> codexAllowedAgain(const std::string& text,
                                                    const std::string& server,
                                                    const ToolSwitch::Names& names,
                                                    const std::vector<std::string>& allTools) {
  const std::optional<ToolSwitch::CodexLists> lists = ToolSwitch::codexLists(text, server);
  if (!lists || !lists->enabled) {
    return std::nullopt;
  }
  std::vector<std::string> allowed;
  for (const std::string& name : *lists->enabled) {
    if (!names.contains(name)) {
      allowed.push_back(name);
    }
  }
  const std::vector<std::string> shown = ToolSwitch::ordered(names, allTools);
  allowed.insert(allowed.end(), shown.begin(), shown.end());
  return TOMLList::setKeepingEmpty(allowed, text, {"mcp_servers", server}, "enabled_tools");
}

/// `names` hidden and shown again through the mechanism's edit. Nothing is tried (`there` stays
/// empty) when one of the names is hidden already: showing it would then change the text.
inline RoundTrip toolsRoundTrip(const std::string& text,
                                ToolMechanism mechanism,
                                const std::string& server,
                                const ToolSwitch::Names& names,
                                const std::vector<std::string>& allTools) {
  RoundTrip trip;
  std::vector<std::string> universe = allTools;
  universe.insert(universe.end(), names.begin(), names.end());
  const std::optional<ToolSwitch::Names> before = ToolSwitch::hidden(text, mechanism, server, universe);
  if (before && std::any_of(names.begin(), names.end(),
                            [&](const std::string& name) { return before->contains(name); })) {
    return trip;
  }
  const ToolSwitch::Edit hidden = ToolSwitch::edited(text, mechanism, server, names, {}, allTools);
  if (!hidden) {
    return trip;
  }
  trip.there = *hidden;
  const ToolSwitch::Edit shown = ToolSwitch::edited(*trip.there, mechanism, server, {}, names, allTools);
  if (!shown) {
    trip.fault = "showing the tools again was refused on the text hiding wrote";
    return trip;
  }
  trip.back = *shown;
  if (!before || before != ToolSwitch::hidden(*trip.back, mechanism, server, universe)) {
    trip.fault = "the tools hidden after the round trip are not the ones hidden before";
    return trip;
  }
  if (*trip.back == text || trip.back == listLeftBehind(text, mechanism, server) ||
      emptyToolsTakenOut(text, *trip.back, mechanism, server)) {
    return trip;
  }
  if (mechanism == ToolMechanism::codex && trip.back == codexAllowedAgain(text, server, names, allTools)) {
    return trip;
  }
  // Otherwise the list was there, and comes back as its editor writes it.
  std::vector<std::string> written = ToolSwitch::ordered(*before, allTools);
  if (mechanism == ToolMechanism::goose) {
    written = gooseAvailableAgain(text, server, names, allTools);
  }
  if (*trip.back != listWritten(text, mechanism, server, written)) {
    trip.fault = "showing the tools again did not give back the text as it was";
  }
  return trip;
}

} // namespace torvik::test
