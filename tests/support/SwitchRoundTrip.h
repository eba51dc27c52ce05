#pragma once

// Every switch of a TOML or YAML config is undone by its opposite: a server turned off and on
// again (or on and off), and tools hidden and shown again, give back the text that was there,
// but for the differences the switches are meant to leave (switches/SwitchUndo.h lists them):
//
// - The server switch rewrites the one `enabled` line of the entry as it writes any (the word,
//   one space after the separator, two before a kept comment). Where there was none, "off" added
//   `enabled = false` under the table's header (TOML) or `enabled: false` under the entry (YAML),
//   and "on" sets that line to true rather than taking it out again: an entry says "on" either
//   way, and an "on" that removes lines would have to guess which ones the user wrote.
// - The tool hiding rewrites the entry's list as its editor writes any list; a list left empty
//   goes, Grok's added table and Goose's `available_tools: []` stay; Goose's shown tools, and
//   those shown again on a Codex `enabled_tools` list (which stays even when emptied), return at
//   the end of that list (`SwitchUndo::shownAgain`).
//
// Both switches go through torvik's planners, which refuse a switch whose opposite would not give
// the text back: so torvik refuses rather than strands. The preview of "off" says the file comes
// back as it was exactly when its bytes do. The first plan may refuse the text; once
// it offers a change, the opposite plan of what it wrote must be offered too, and give the text
// back. Shared by the editors' fuzz targets and their property tests.

#include "discovery/SwitchMechanism.h"
#include "formats/MCPServersTOML.h"
#include "switches/ConfigLines.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchUndo.h"
#include "switches/TOMLSwitch.h"
#include "switches/ToolPlanner.h"
#include "switches/ToolSwitch.h"
#include "switches/YAMLSwitch.h"

#include <algorithm>
#include <optional>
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

/// A registered entry of the agent's file, in the state the plan switches it from.
inline ServerConfig entry(const std::string& agent, const std::string& server, bool turnedOff) {
  ServerConfig config;
  config.id = "reg:" + agent + ":" + server;
  config.name = server;
  config.source.label = agent;
  config.source.path = "/config";
  config.turnedOff = turnedOff;
  return config;
}

/// The file's text after the plan: its one change, the text itself when it changes nothing, and
/// nothing when the plan refuses the file.
inline std::optional<std::string> planned(const SwitchPlan& plan, const std::string& text) {
  if (!plan.problems.empty()) {
    return std::nullopt;
  }
  return plan.changes.empty() ? text : plan.changes.front().after;
}

inline SwitchPlanner::FileReader reading(const std::string& text) {
  return [text](const std::string&) { return std::optional(text); };
}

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

/// The common part of both enabled switches. `set` is the editor, `separator` and `strip` are the
/// format's: what the round trip must give back is made from the text with them, apart from the
/// planners.
template <class Set>
RoundTrip enabledRoundTrip(const std::string& text,
                           const std::string& agent,
                           const std::string& server,
                           bool first,
                           const Set& set,
                           char separator,
                           ConfigLines::CommentStripper strip) {
  SwitchPlan firstPlan;
  const auto plan = [&](const std::string& from, bool turnOn) {
    SwitchPlan made = SwitchPlanner::plan(server, {entry(agent, server, turnOn)}, turnOn, "/settings.json",
                                          {}, "/parked", reading(from));
    std::optional<std::string> result = planned(made, from);
    if (turnOn == first) {
      firstPlan = std::move(made);
    }
    return result;
  };
  RoundTrip trip;
  trip.there = plan(text, first);
  if (!trip.there) {
    return trip;
  }
  trip.back = plan(*trip.there, !first);
  if (!trip.back) {
    trip.fault = "the opposite switch was refused on the text the first one wrote";
    return trip;
  }
  std::string expected;
  if (const std::optional<std::size_t> added = insertedLine(text, *trip.there)) {
    if (first) {
      trip.fault = "turning on added a line";
      return trip;
    }
    std::vector<std::string> lines = ConfigLines::split(*trip.there);
    lines[*added] = ConfigLines::replacingValue(lines[*added], separator, "true", strip);
    expected = ConfigLines::join(lines);
  } else if (const auto direct = set(!first, text)) {
    expected = *direct;
  } else {
    trip.fault = "the switch refused the text in one direction only";
    return trip;
  }
  if (*trip.back != expected) {
    trip.fault = "the opposite switch did not give back the text as it was";
  } else if (!first && !firstPlan.changes.empty() &&
             firstPlan.changes.front().backAsItWas != (*trip.back == text)) {
    // The preview of "off" promises the bytes back exactly when they come back, and otherwise
    // says what stays.
    trip.fault = "the preview said the file comes back as it was where it does not, or the reverse";
  }
  return trip;
}

} // namespace round_trip_detail

/// `enabled` of the YAML entry set to `first` and then to the opposite, each as planned for
/// Hermes (section `mcp_servers`) or Goose (`extensions`).
inline RoundTrip yamlEnabledRoundTrip(const std::string& text,
                                      const std::string& section,
                                      const std::string& entry,
                                      bool first) {
  return round_trip_detail::enabledRoundTrip(
      text, section == "mcp_servers" ? "Hermes" : "Goose", entry, first,
      [&](bool enabled, const std::string& from) {
        return YAMLSwitch::setEnabled(enabled, entry, section, from);
      },
      ':', YAMLSwitch::stripComment);
}

/// `enabled` of the server's TOML table set to `first` and then to the opposite, as planned for
/// Codex.
inline RoundTrip tomlEnabledRoundTrip(const std::string& text, const std::string& server, bool first) {
  return round_trip_detail::enabledRoundTrip(
      text, "Codex", server, first,
      [&](bool enabled, const std::string& from) { return TOMLSwitch::setEnabled(enabled, server, from); },
      '=', MCPServersTOML::stripComment);
}

/// The agent whose file the tool mechanism edits.
inline std::string toolAgent(ToolMechanism mechanism) {
  switch (mechanism) {
  case ToolMechanism::codex:
    return "Codex";
  case ToolMechanism::grok:
    return "Grok";
  case ToolMechanism::hermes:
    return "Hermes";
  case ToolMechanism::goose:
    return "Goose";
  case ToolMechanism::openCode:
    return "OpenCode";
  default:
    return "Code";
  }
}

/// `names` hidden and shown again, each as planned. Nothing is tried (`there` stays empty) when
/// one of the names is hidden already: showing it would then change the text.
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
  const std::vector<std::string> listed(names.begin(), names.end());
  const auto plan = [&](const std::string& from, bool hide) {
    const std::vector<ServerConfig> configs{round_trip_detail::entry(toolAgent(mechanism), server, false)};
    return round_trip_detail::planned(
        ToolPlanner::plan(server, configs, hide ? listed : std::vector<std::string>{},
                          hide ? std::vector<std::string>{} : listed, allTools, {}, "/settings.json",
                          round_trip_detail::reading(from)),
        from);
  };
  trip.there = plan(text, true);
  if (!trip.there) {
    return trip;
  }
  trip.back = plan(*trip.there, false);
  if (!trip.back) {
    trip.fault = "showing the tools again was refused on the text hiding wrote";
    return trip;
  }
  if (!before || before != ToolSwitch::hidden(*trip.back, mechanism, server, universe)) {
    trip.fault = "the tools hidden after the round trip are not the ones hidden before";
  } else if (!SwitchUndo::shownAgain(text, *trip.back, mechanism, server, *before, names, allTools)) {
    trip.fault = "showing the tools again did not give back the text as it was";
  }
  return trip;
}

} // namespace torvik::test
