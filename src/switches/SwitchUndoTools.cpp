// The opposite of a tool switch step, and what hiding tools and showing them again may leave.
#include "discovery/ServerSwitch.h"
#include "switches/ConfigLines.h"
#include "switches/JSONSpanEditor.h"
#include "switches/SwitchUndo.h"
#include "switches/TOMLList.h"
#include "switches/YAMLEntry.h"
#include "switches/YAMLSwitch.h"

#include <algorithm>

namespace torvik::SwitchUndo {

namespace {

using ToolSwitch::Names;

template <class T> std::optional<T> valueOf(Expected<T, EditRefusal> found) {
  return found ? std::optional<T>(std::move(*found)) : std::nullopt;
}

/// The text as the mechanism's editor writes the entry's list with these names.
std::optional<std::string> listWritten(const std::string& text,
                                       ToolMechanism mechanism,
                                       std::string_view server,
                                       const std::vector<std::string>& names) {
  switch (mechanism) {
  case ToolMechanism::codex:
    return valueOf(TOMLList::set(names, text, {"mcp_servers", std::string(server)}, "disabled_tools", false));
  case ToolMechanism::grok:
    return valueOf(TOMLList::set(names, text, {"disabled_mcp_tools"}, server, true));
  case ToolMechanism::hermes: {
    const auto entry = YAMLEntry::make(text, "mcp_servers", server);
    return entry ? valueOf(entry->settingExclude(names)) : std::nullopt;
  }
  case ToolMechanism::goose: {
    const auto entry = YAMLEntry::make(text, "extensions", server);
    return entry ? valueOf(entry->settingFlowList("available_tools", names)) : std::nullopt;
  }
  default:
    return std::nullopt;
  }
}

/// The text with what the mechanism adds to hold a list nobody wrote, and leaves there when the
/// list is emptied again: Grok's table at the end, Goose's empty list under the entry.
std::optional<std::string>
listLeftBehind(const std::string& text, ToolMechanism mechanism, std::string_view server) {
  if (mechanism == ToolMechanism::grok) {
    const auto found = TOMLList::find(text, {"disabled_mcp_tools"}, server, true);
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
    const auto entry = YAMLEntry::make(text, "extensions", server);
    const auto field = entry ? valueOf(entry->flowListField("available_tools")) : std::nullopt;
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
bool emptyToolsTakenOut(const std::string& text,
                        const std::string& back,
                        ToolMechanism mechanism,
                        std::string_view server) {
  const auto entry = mechanism == ToolMechanism::hermes
                         ? valueOf(YAMLEntry::make(text, "mcp_servers", server))
                         : std::nullopt;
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
std::vector<std::string> gooseAvailableAgain(const std::string& text,
                                             std::string_view server,
                                             const Names& names,
                                             const std::vector<std::string>& allTools) {
  const auto entry = YAMLEntry::make(text, "extensions", server);
  const auto field = entry ? valueOf(entry->flowListField("available_tools")) : std::nullopt;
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

/// Codex's entry with an allow list, after `names` (all on it) were taken off it and put back: the
/// others keep their order and the shown ones come back at its end in the server's order, as
/// `codexEdit` writes them. Nothing for an entry without an allow list.
std::optional<std::string> codexAllowedAgain(const std::string& text,
                                             std::string_view server,
                                             const Names& names,
                                             const std::vector<std::string>& allTools) {
  const auto lists = ToolSwitch::codexLists(text, server);
  if (!lists || !lists->enabled) {
    return std::nullopt;
  }
  std::vector<std::string> allowed;
  for (const std::string& name : *lists->enabled) {
    if (!names.contains(name)) {
      allowed.push_back(name);
    }
  }
  for (const std::string& name : ToolSwitch::ordered(names, allTools)) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      allowed.push_back(name);
    }
  }
  return valueOf(
      TOMLList::setKeepingEmpty(allowed, text, {"mcp_servers", std::string(server)}, "enabled_tools"));
}

/// The text without an empty deny list the rules went into: Claude Code's `permissions.deny`
/// (and a `permissions` that held nothing else), OpenCode's `permissions`.
std::optional<std::string> emptiedRulesTakenOut(const std::string& text, ToolMechanism mechanism) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  const bool claude = mechanism == ToolMechanism::claudeDeny;
  const JSONSpan* list = root ? root->value(claude ? JSONSpanEditor::Path{"permissions", "deny"}
                                                   : JSONSpanEditor::Path{"permissions"})
                              : nullptr;
  if (list == nullptr || !list->isArray() || !list->elements.empty()) {
    return std::nullopt;
  }
  const bool alone = !claude || root->value({"permissions"})->members.size() == 1;
  auto removal = alone ? JSONSpanEditor::removeMember(text, *root, {}, "permissions")
                       : JSONSpanEditor::removeMember(text, *root, {"permissions"}, "deny");
  return removal ? std::optional(std::move(removal->text)) : std::nullopt;
}

/// The names of the universe the edit reads hidden tools against: the server's tools, then the
/// asked-for ones it lacks.
std::vector<std::string>
readAgainst(const std::vector<std::string>& allTools, const Names& hide, const Names& show) {
  std::vector<std::string> tools = allTools;
  for (const Names* names : {&hide, &show}) {
    for (const std::string& name : *names) {
      if (std::find(tools.begin(), tools.end(), name) == tools.end()) {
        tools.push_back(name);
      }
    }
  }
  return tools;
}

Names namesWithout(const Names& names, const Names& taken) {
  Names rest;
  std::set_difference(names.begin(), names.end(), taken.begin(), taken.end(),
                      std::inserter(rest, rest.end()));
  return rest;
}

} // namespace

bool shownAgain(const std::string& before,
                const std::string& back,
                ToolMechanism mechanism,
                std::string_view server,
                const Names& wasHidden,
                const Names& names,
                const std::vector<std::string>& allTools) {
  if (back == before || back == listLeftBehind(before, mechanism, server) ||
      emptyToolsTakenOut(before, back, mechanism, server)) {
    return true;
  }
  switch (mechanism) {
  case ToolMechanism::claudeDeny:
  case ToolMechanism::openCode:
    return back == emptiedRulesTakenOut(before, mechanism);
  case ToolMechanism::filter:
    return ToolSwitch::hidden(back, mechanism, server, allTools) ==
           wasHidden; // torvik's own file, written whole
  case ToolMechanism::goose:
    return back ==
           listWritten(before, mechanism, server, gooseAvailableAgain(before, server, names, allTools));
  case ToolMechanism::codex:
    if (const std::optional<std::string> allowed = codexAllowedAgain(before, server, names, allTools)) {
      return back == *allowed;
    }
    return back == listWritten(before, mechanism, server, ToolSwitch::ordered(wasHidden, allTools));
  default:
    // The list was there, and comes back as its editor writes it.
    return back == listWritten(before, mechanism, server, ToolSwitch::ordered(wasHidden, allTools));
  }
}

std::optional<std::string> toolStepNote(const std::optional<std::string>& before,
                                        ToolMechanism mechanism,
                                        std::string_view server,
                                        const Names& show,
                                        const std::vector<std::string>& allTools) {
  if (mechanism != ToolMechanism::codex || !before) {
    return std::nullopt;
  }
  // With an allow list, hiding takes a tool off it: one that the deny list hid does not go back
  // there.
  const auto lists = ToolSwitch::codexLists(*before, server);
  if (!lists || !lists->enabled) {
    return std::nullopt;
  }
  Names denied;
  for (const std::string& name : lists->disabled) {
    if (show.contains(name)) {
      denied.insert(name);
    }
  }
  if (denied.empty()) {
    return std::nullopt;
  }
  const std::vector<std::string> names = ToolSwitch::ordered(denied, allTools);
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    listed += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  const bool one = names.size() == 1;
  return "Hiding " + listed + " again takes " + (one ? "it" : "them") +
         " off `enabled_tools` instead of putting " + (one ? "it" : "them") +
         " back on `disabled_tools`; Codex hides " + (one ? "it" : "them") + " either way.";
}

std::optional<EditRefusal> toolStep(const std::optional<std::string>& before,
                                    std::string_view after,
                                    ToolMechanism mechanism,
                                    std::string_view server,
                                    const Names& hide,
                                    const Names& show,
                                    const std::vector<std::string>& allTools) {
  // What the edit started from: a missing or blank Claude Code settings file is no settings.
  const bool fromNothing =
      !before || (mechanism == ToolMechanism::claudeDeny && ServerSwitch::isBlank(*before));
  const std::string start = fromNothing ? std::string("{}\n") : *before;
  if ((before && *before == after) || start == after) {
    return std::nullopt;
  }
  const std::vector<std::string> tools = readAgainst(allTools, hide, show);
  const std::optional<Names> was = ToolSwitch::hidden(start, mechanism, server, tools);
  if (!was) {
    return notUndone(start, after, server);
  }
  // The step hid what was asked and not hidden yet, and showed what was asked and hidden (a name
  // asked both ways is shown); its own check read them so in `after`.
  const Names hidBy = namesWithout(namesWithout(hide, show), *was);
  Names shownBy;
  std::set_intersection(show.begin(), show.end(), was->begin(), was->end(),
                        std::inserter(shownBy, shownBy.end()));
  // The opposite shows what the step hid and hides what it showed again.
  const ToolSwitch::Edit back =
      ToolSwitch::edited(std::string(after), mechanism, server, shownBy, hidBy, allTools);
  if (!back) {
    return notUndone(start, after, server);
  }
  // Tools shown and hidden again come back in the list as its editor writes it, which the
  // opposite's own check holds to: exactly those hidden, nothing else changed.
  if (!shownBy.empty() || shownAgain(start, *back, mechanism, server, *was, hidBy, allTools)) {
    return std::nullopt;
  }
  return notUndone(start, after, server);
}

} // namespace torvik::SwitchUndo
