#include "switches/ToolSwitch.h"

#include "discovery/ServerSwitch.h"
#include "model/HideFileText.h"
#include "switches/CheckRefusal.h"
#include "switches/ConfigLines.h"
#include "switches/StrictTOML.h"
#include "switches/StrictYAML.h"
#include "switches/TOMLList.h"
#include "switches/YAMLEntry.h"

#include <algorithm>

namespace torvik::ToolSwitch {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

/// All tools, then every name of hide or show that is not among them, in code point order (the
/// byte order of UTF-8).
std::vector<std::string>
universe(const std::vector<std::string>& allTools, const Names& hide, const Names& show) {
  std::vector<std::string> tools = allTools;
  Names extra;
  for (const Names* names : {&hide, &show}) {
    for (const std::string& name : *names) {
      if (std::find(allTools.begin(), allTools.end(), name) == allTools.end()) {
        extra.insert(name);
      }
    }
  }
  tools.insert(tools.end(), extra.begin(), extra.end());
  return tools;
}

/// The tools minus the listed names.
Names allBut(const std::vector<std::string>& tools, const std::vector<std::string>& listed) {
  Names rest;
  for (const std::string& tool : tools) {
    if (std::find(listed.begin(), listed.end(), tool) == listed.end()) {
      rest.insert(tool);
    }
  }
  return rest;
}

/// A refusal passed on.
template <class T> Unexpected<EditRefusal> refusalOf(const Expected<T, EditRefusal>& failed) {
  return Unexpected(failed.error());
}

Expected<Names, EditRefusal> hiddenInYAML(std::string_view text,
                                          ToolMechanism mechanism,
                                          std::string_view server,
                                          const std::vector<std::string>& allTools) {
  if (mechanism == ToolMechanism::hermes) {
    const auto entry = YAMLEntry::make(text, "mcp_servers", server);
    if (!entry) {
      return refusalOf(entry);
    }
    const auto tools = entry->toolsField();
    if (!tools) {
      return refusalOf(tools);
    }
    if (tools->include) {
      return allBut(allTools, *tools->include);
    }
    if (tools->exclude && tools->exclude->items) {
      return Names(tools->exclude->items->begin(), tools->exclude->items->end());
    }
    return Names{};
  }
  const auto entry = YAMLEntry::make(text, "extensions", server);
  if (!entry) {
    return refusalOf(entry);
  }
  const auto available = entry->flowListField("available_tools");
  if (!available) {
    return refusalOf(available);
  }
  if (!available->items || available->items->empty()) {
    return Names{};
  }
  return allBut(allTools, *available->items);
}

/// How many lines left as they were between the lines an edit changed are looked for.
constexpr std::size_t kMaxKeptLines = 64;

/// Like `changedLines`, but a line left as it was between lines taken out (a blank line or a
/// comment between `tools:` and the list below it) counts as kept: of the stretch that changed,
/// only the lines outside the longest run both sides share in order are counted.
bool changesFewLines(std::string_view before,
                     std::string_view after,
                     std::size_t maxOld,
                     std::size_t maxNew) {
  const ConfigLines::ChangedLines changed = ConfigLines::changedLines(before, after);
  if (changed.removed <= maxOld && changed.added <= maxNew) {
    return true;
  }
  const std::vector<std::string_view> old = ConfigLines::views(before);
  const std::vector<std::string_view> now = ConfigLines::views(after);
  const std::size_t m = changed.removed;
  const std::size_t n = changed.added;
  if (m > maxOld + kMaxKeptLines || n > maxNew + kMaxKeptLines) {
    return false; // more lines changed than any kept ones between them could make up for
  }
  // shared[i][j]: the longest run shared by the first i changed old lines and the first j new.
  std::vector<std::vector<std::size_t>> shared(m + 1, std::vector<std::size_t>(n + 1, 0));
  for (std::size_t i = 1; i <= m; ++i) {
    for (std::size_t j = 1; j <= n; ++j) {
      shared[i][j] = old[changed.prefix + i - 1] == now[changed.prefix + j - 1]
                         ? shared[i - 1][j - 1] + 1
                         : std::max(shared[i - 1][j], shared[i][j - 1]);
    }
  }
  return m - shared[m][n] <= maxOld && n - shared[m][n] <= maxNew;
}

/// The block-item lines of the list the YAML mechanism edits, as the text before has it.
std::size_t blockItemLines(std::string_view text, ToolMechanism mechanism, std::string_view server) {
  if (mechanism == ToolMechanism::hermes) {
    const auto entry = YAMLEntry::make(text, "mcp_servers", server);
    const auto tools = entry ? entry->toolsField() : refusalOf(entry);
    return tools && tools->exclude ? tools->exclude->itemLines.size() : 0;
  }
  const auto entry = YAMLEntry::make(text, "extensions", server);
  const auto available = entry ? entry->flowListField("available_tools") : refusalOf(entry);
  return available ? available->itemLines.size() : 0;
}

/// Goose keeps the tools that stay available; this is that list for the wanted hidden set, or why
/// there is none.
Expected<std::vector<std::string>, EditRefusal> gooseAvailable(const YAMLEntry::FlowList& field,
                                                               const Names& wanted,
                                                               const Names& show,
                                                               const std::vector<std::string>& allTools) {
  if (wanted.empty()) {
    return std::vector<std::string>{};
  }
  if (allTools.empty()) {
    // The available list can't be derived.
    return Unexpected(EditRefusal{EditRefusal::Kind::layout, "available_tools", 0});
  }
  const std::vector<std::string>& base = field.items && !field.items->empty() ? *field.items : allTools;
  std::vector<std::string> available;
  for (const std::string& name : base) {
    if (!wanted.contains(name)) {
      available.push_back(name);
    }
  }
  for (const std::string& name : allTools) {
    if (show.contains(name) && std::find(available.begin(), available.end(), name) == available.end()) {
      available.push_back(name);
    }
  }
  if (available.empty()) {
    // Goose reads an empty list as every tool available: the last tool can't be hidden this way.
    return Unexpected(EditRefusal{EditRefusal::Kind::everyToolHidden, "available_tools", 0});
  }
  const bool everything = std::all_of(allTools.begin(), allTools.end(), [&](const std::string& name) {
    return std::find(available.begin(), available.end(), name) != available.end();
  });
  if (everything) {
    available.clear();
  }
  return available;
}

Expected<std::string, EditRefusal> newText(std::string_view text,
                                           ToolMechanism mechanism,
                                           std::string_view server,
                                           const Names& wanted,
                                           const Names& hide,
                                           const Names& show,
                                           const std::vector<std::string>& allTools) {
  const std::vector<std::string> wantedList = ordered(wanted, allTools);
  switch (mechanism) {
  case ToolMechanism::codex:
    return codexEdit(text, server, hide, show, wanted, allTools);
  case ToolMechanism::grok:
    return TOMLList::set(wantedList, text, {"disabled_mcp_tools"}, server, true);
  case ToolMechanism::hermes: {
    const auto entry = YAMLEntry::make(text, "mcp_servers", server);
    return entry ? entry->settingExclude(wantedList) : refusalOf(entry);
  }
  case ToolMechanism::goose: {
    const auto entry = YAMLEntry::make(text, "extensions", server);
    const auto field = entry ? entry->flowListField("available_tools") : refusalOf(entry);
    if (!field) {
      return refusalOf(field);
    }
    const auto available = gooseAvailable(*field, wanted, show, allTools);
    if (!available) {
      return refusalOf(available);
    }
    return entry->settingFlowList("available_tools", *available);
  }
  case ToolMechanism::filter:
    return HideFileText::fileText({wanted.begin(), wanted.end()});
  case ToolMechanism::claudeDeny:
  case ToolMechanism::openCode:
    break;
  }
  return Unexpected(EditRefusal{});
}

/// The tools the entry hides now, or why that can't be read. An absent text (a missing file) hides
/// nothing for `claudeDeny` and `filter` and can't be read for the others.
Expected<Names, EditRefusal> hiddenOrWhy(const std::optional<std::string>& text,
                                         ToolMechanism mechanism,
                                         std::string_view server,
                                         const std::vector<std::string>& allTools) {
  if (!text) {
    if (mechanism == ToolMechanism::claudeDeny || mechanism == ToolMechanism::filter) {
      return Names{};
    }
    return Unexpected(EditRefusal{EditRefusal::Kind::unreadFile, {}, 0});
  }
  switch (mechanism) {
  case ToolMechanism::claudeDeny:
  case ToolMechanism::openCode: {
    std::optional<Names> denied = deniedTools(*text, mechanism, server, allTools);
    if (!denied) {
      return Unexpected(
          CheckRefusal::jsonRefusal(*text).value_or(EditRefusal{EditRefusal::Kind::notObject, {}, 0}));
    }
    return std::move(*denied);
  }
  case ToolMechanism::codex:
    return codexHidden(*text, server, allTools);
  case ToolMechanism::grok: {
    const auto found = TOMLList::find(*text, {"disabled_mcp_tools"}, server, true);
    if (!found) {
      return refusalOf(found);
    }
    return Names(found->items.begin(), found->items.end());
  }
  case ToolMechanism::hermes:
  case ToolMechanism::goose:
    return hiddenInYAML(*text, mechanism, server, allTools);
  case ToolMechanism::filter: {
    const auto names = HideFileText::parsedHidden(*text);
    return names ? Names(names->begin(), names->end()) : Names{};
  }
  }
  return Unexpected(EditRefusal{});
}

CheckRefusal::Format listFormat(ToolMechanism mechanism) {
  switch (mechanism) {
  case ToolMechanism::codex:
  case ToolMechanism::grok:
    return CheckRefusal::Format::toml;
  case ToolMechanism::hermes:
  case ToolMechanism::goose:
    return CheckRefusal::Format::yaml;
  default:
    return CheckRefusal::Format::json;
  }
}

/// What the agent's own reader sees: a strict reader must read both texts, find the tools hidden
/// before as the line editor read them and exactly the wanted ones after, and nothing else
/// changed.
bool strictlySet(std::string_view before,
                 std::string_view after,
                 ToolMechanism mechanism,
                 std::string_view server,
                 const Names& wanted,
                 const std::vector<std::string>& allTools) {
  const std::optional<Names> was = hidden(std::string(before), mechanism, server, allTools);
  if (!was) {
    return false;
  }
  switch (mechanism) {
  case ToolMechanism::codex:
    return StrictTOML::setCodexTools(before, after, server, allTools, *was, wanted);
  case ToolMechanism::grok:
    return StrictTOML::setList(before, after, {"disabled_mcp_tools", std::string(server)}, *was, wanted);
  case ToolMechanism::hermes:
    return StrictYAML::setTools(before, after, StrictYAML::ToolList::excluded, "mcp_servers", server,
                                allTools, *was, wanted);
  case ToolMechanism::goose:
    return StrictYAML::setTools(before, after, StrictYAML::ToolList::available, "extensions", server,
                                allTools, *was, wanted);
  case ToolMechanism::claudeDeny:
  case ToolMechanism::openCode:
  case ToolMechanism::filter:
    break;
  }
  return false;
}

} // namespace

std::optional<ToolMechanism> mechanism(std::string_view agent, std::string_view configID, bool builtin) {
  if (builtin) {
    return std::nullopt;
  }
  if (agent == "Code") {
    return ToolMechanism::claudeDeny;
  }
  if (!startsWith(configID, "reg:")) {
    return std::nullopt;
  }
  if (agent == "Codex") {
    return ToolMechanism::codex;
  }
  if (agent == "Grok") {
    return ToolMechanism::grok;
  }
  if (agent == "Hermes") {
    return ToolMechanism::hermes;
  }
  if (agent == "Goose") {
    return ToolMechanism::goose;
  }
  if (agent == "OpenCode") {
    return ToolMechanism::openCode;
  }
  return std::nullopt;
}

std::optional<Names> hidden(const std::optional<std::string>& text,
                            ToolMechanism mechanism,
                            std::string_view server,
                            const std::vector<std::string>& allTools) {
  Expected<Names, EditRefusal> names = hiddenOrWhy(text, mechanism, server, allTools);
  return names ? std::optional<Names>(std::move(*names)) : std::nullopt;
}

Edit edited(const std::optional<std::string>& text,
            ToolMechanism mechanism,
            std::string_view server,
            const Names& hide,
            const Names& show,
            const std::vector<std::string>& allTools) {
  std::string current;
  if (text && !(mechanism == ToolMechanism::claudeDeny && ServerSwitch::isBlank(*text))) {
    current = *text;
  } else if (mechanism == ToolMechanism::claudeDeny || mechanism == ToolMechanism::filter) {
    // Claude Code reads a missing or blank settings file as no settings.
    current = "{}\n";
  } else {
    return Unexpected(ToolError(ToolError::cannotEdit, EditRefusal{EditRefusal::Kind::unreadFile, {}, 0}));
  }
  if (mechanism == ToolMechanism::openCode && isOlderOpenCode(current, server)) {
    return Unexpected(ToolError::olderOpenCode);
  }
  const std::vector<std::string> tools = universe(allTools, hide, show);
  const Expected<Names, EditRefusal> now = hiddenOrWhy(current, mechanism, server, tools);
  if (!now) {
    return Unexpected(ToolError(ToolError::cannotEdit, now.error()));
  }
  Names wanted = *now;
  wanted.insert(hide.begin(), hide.end());
  for (const std::string& name : show) {
    wanted.erase(name);
  }

  std::string after;
  if (mechanism == ToolMechanism::claudeDeny || mechanism == ToolMechanism::openCode) {
    Edit made = mechanism == ToolMechanism::claudeDeny ? claudeDeny(current, server, hide, show)
                                                       : openCode(current, server, hide, show);
    if (!made) {
      return made;
    }
    after = std::move(*made);
  } else {
    Expected<std::string, EditRefusal> made =
        newText(current, mechanism, server, wanted, hide, show, allTools);
    if (!made) {
      return Unexpected(ToolError(ToolError::cannotEdit, made.error()));
    }
    after = std::move(*made);
  }
  if (!verify(current, after, mechanism, server, wanted, tools)) {
    return Unexpected(
        ToolError(ToolError::failedCheck, CheckRefusal::of(current, after, listFormat(mechanism))));
  }
  if (text && after == current) {
    return *text; // nothing changed: a blank file stays as it is
  }
  return after;
}

bool verify(std::string_view before,
            std::string_view after,
            ToolMechanism mechanism,
            std::string_view server,
            const Names& wanted,
            const std::vector<std::string>& allTools) {
  const std::optional<Names> readBack = hidden(std::string(after), mechanism, server, allTools);
  if (!readBack || *readBack != wanted) {
    return false;
  }
  // In a text that ends without a line break, a table appended gives the last line a break, and
  // lines taken out at the end take the break before them: with CRLF line ends the carriage
  // return changes the line next to them, one line more on either side.
  const std::size_t unended = !before.empty() && before.back() != '\n' ? 1 : 0;
  switch (mechanism) {
  case ToolMechanism::codex:
    if (const auto lists = codexLists(before, server); lists && lists->enabled) {
      // Both lists may change: one line each, with the lines between them kept.
      return changesFewLines(before, after, 2 + unended, 2 + unended) &&
             strictlySet(before, after, mechanism, server, wanted, allTools);
    }
    [[fallthrough]];
  case ToolMechanism::grok:
    return changedLines(before, after, 1 + unended, 4 + unended) &&
           strictlySet(before, after, mechanism, server, wanted, allTools);
  case ToolMechanism::hermes:
  case ToolMechanism::goose: {
    const std::size_t items = blockItemLines(before, mechanism, server);
    if (!changesFewLines(before, after, items + 2 + unended, 2 + unended)) {
      return false;
    }
    const std::optional<YAMLBlock::Node> old = YAMLBlock::parse(before);
    const std::optional<YAMLBlock::Node> now = YAMLBlock::parse(after);
    if (!old || !now) {
      return false;
    }
    const bool hermes = mechanism == ToolMechanism::hermes;
    const std::string_view field = hermes ? "tools" : "available_tools";
    const std::string_view section = hermes ? "mcp_servers" : "extensions";
    return dropping(field, *old, section, server) == dropping(field, *now, section, server) &&
           strictlySet(before, after, mechanism, server, wanted, allTools);
  }
  case ToolMechanism::claudeDeny:
  case ToolMechanism::openCode:
    return equalApartFromRules(before, after, mechanism, server, allTools);
  case ToolMechanism::filter:
    return true;
  }
  return false;
}

std::vector<std::string> ordered(const Names& names, const std::vector<std::string>& order) {
  std::vector<std::string> result;
  for (const std::string& name : order) {
    if (names.contains(name) && std::find(result.begin(), result.end(), name) == result.end()) {
      result.push_back(name);
    }
  }
  for (const std::string& name : names) {
    if (std::find(order.begin(), order.end(), name) == order.end()) {
      result.push_back(name);
    }
  }
  return result;
}

bool changedLines(std::string_view before, std::string_view after, std::size_t maxOld, std::size_t maxNew) {
  const ConfigLines::ChangedLines changed = ConfigLines::changedLines(before, after);
  return changed.removed <= maxOld && changed.added <= maxNew;
}

YAMLBlock::Node dropping(std::string_view field,
                         const YAMLBlock::Node& node,
                         std::string_view section,
                         std::string_view entry) {
  if (!node.isMapping()) {
    return node;
  }
  YAMLBlock::Node result = node;
  for (YAMLBlock::Node::Pair& sectionPair : result.pairs) {
    if (sectionPair.key != section || !sectionPair.value.isMapping()) {
      continue;
    }
    for (YAMLBlock::Node::Pair& entryPair : sectionPair.value.pairs) {
      if (entryPair.key != entry || !entryPair.value.isMapping()) {
        continue;
      }
      std::erase_if(entryPair.value.pairs,
                    [&](const YAMLBlock::Node::Pair& pair) { return pair.key == field; });
    }
  }
  return result;
}

} // namespace torvik::ToolSwitch
