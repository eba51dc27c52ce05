// Codex reads two tool lists in a server's table: `enabled_tools`, where there is one, names the
// only tools it shows (an empty one shows none), and `disabled_tools` hides the tools it names
// even when they are allowed.
#include "switches/TOMLList.h"
#include "switches/ToolSwitch.h"

#include <algorithm>

namespace torvik::ToolSwitch {

namespace {

constexpr std::string_view kAllowKey = "enabled_tools";
constexpr std::string_view kDenyKey = "disabled_tools";

std::vector<std::string> serverTable(std::string_view server) {
  return {"mcp_servers", std::string(server)};
}

bool listed(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

Expected<CodexLists, EditRefusal> codexLists(std::string_view text, std::string_view server) {
  const std::vector<std::string> table = serverTable(server);
  Expected<TOMLList::Found, EditRefusal> allowed = TOMLList::find(text, table, kAllowKey, false);
  if (!allowed) {
    return Unexpected(std::move(allowed).error());
  }
  Expected<TOMLList::Found, EditRefusal> denied = TOMLList::find(text, table, kDenyKey, false);
  if (!denied) {
    return Unexpected(std::move(denied).error());
  }
  CodexLists lists;
  if (allowed->line) {
    lists.enabled = std::move(allowed->items);
  }
  lists.disabled = std::move(denied->items);
  return lists;
}

Expected<Names, EditRefusal>
codexHidden(std::string_view text, std::string_view server, const std::vector<std::string>& allTools) {
  Expected<CodexLists, EditRefusal> lists = codexLists(text, server);
  if (!lists) {
    return Unexpected(std::move(lists).error());
  }
  Names hidden(lists->disabled.begin(), lists->disabled.end());
  for (const std::string& tool : allTools) {
    if (lists->enabled && !listed(*lists->enabled, tool)) {
      hidden.insert(tool);
    }
  }
  return hidden;
}

Expected<std::string, EditRefusal> codexEdit(std::string_view text,
                                             std::string_view server,
                                             const Names& hide,
                                             const Names& show,
                                             const Names& wanted,
                                             const std::vector<std::string>& allTools) {
  Expected<CodexLists, EditRefusal> lists = codexLists(text, server);
  if (!lists) {
    return Unexpected(std::move(lists).error());
  }
  const std::vector<std::string> table = serverTable(server);
  if (!lists->enabled) {
    return TOMLList::set(ordered(wanted, allTools), text, table, kDenyKey, false);
  }
  // With an allow list, a tool is hidden by taking it off that list and shown by putting it on
  // (at its end, in the server's order) and off the deny list; the allow list stays even when it
  // empties, since without it Codex would show every tool.
  std::vector<std::string> enabled;
  for (const std::string& name : *lists->enabled) {
    if (!hide.contains(name) || show.contains(name)) {
      enabled.push_back(name);
    }
  }
  for (const std::string& name : ordered(show, allTools)) {
    if (!listed(enabled, name)) {
      enabled.push_back(name);
    }
  }
  std::vector<std::string> disabled;
  for (const std::string& name : lists->disabled) {
    if (!show.contains(name)) {
      disabled.push_back(name);
    }
  }
  Expected<std::string, EditRefusal> result = std::string(text);
  if (enabled != *lists->enabled) {
    result = TOMLList::setKeepingEmpty(enabled, *result, table, kAllowKey);
  }
  if (result && disabled != lists->disabled) {
    result = TOMLList::set(disabled, *result, table, kDenyKey, false);
  }
  return result;
}

} // namespace torvik::ToolSwitch
