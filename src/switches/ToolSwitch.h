#pragma once

#include "formats/YAMLBlock.h"
#include "model/ServerConfig.h"
#include "platform/Expected.h"
#include "switches/EditRefusal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// The way one config entry hides single tools.
enum class ToolMechanism : std::uint8_t {
  claudeDeny, ///< one deny rule per tool in `permissions.deny` of Claude Code's settings
  codex,      ///< `enabled_tools` and `disabled_tools` in the server's `[mcp_servers.<server>]` table
  grok,       ///< a key named after the server in `[disabled_mcp_tools]`
  hermes,     ///< `tools: exclude:` under the server's entry in `mcp_servers`
  goose,      ///< `available_tools` under the server's entry in `extensions`: the tools kept
  openCode,   ///< one deny rule object per tool in the top-level `permissions` array
  filter      ///< the `hide` list of the tool filter's hide file
};

/// Per agent, where hidden tools live, how to read them back and how to change them in place.
/// Pure functions; nothing here reads or writes a file.
namespace ToolSwitch {

using Names = std::set<std::string>;

/// Why an edit was not made.
enum class ToolErrorKind : std::uint8_t {
  cannotEdit,     ///< the file can't be read or changed safely in this mechanism
  failedCheck,    ///< an edit was produced but did not pass the check
  olderOpenCode,  ///< OpenCode's file uses the older layout, which has no setting for single tools
  unreadSettings, ///< Claude Code's settings have comments or trailing commas, so it ignores them
  unreadField     ///< a field of Claude Code's settings makes it ignore the file (`ignoredField`)
};

/// Why an edit was not made, with what the editor or the check met and where, when it can say.
struct ToolError : EditFailure<ToolErrorKind> {
  using enum ToolErrorKind;
  using EditFailure::EditFailure;
};

/// The new text, or why there is none.
using Edit = Expected<std::string, ToolError>;

/// The mechanism of one entry; none when its tools can't be hidden (never `filter`, which the
/// planner assigns to an entry that runs behind the tool filter).
std::optional<ToolMechanism> mechanism(std::string_view agent, std::string_view configID, bool builtin);

/// The tools the entry hides now; nothing when that can't be read. An absent text (a missing
/// file) hides nothing for `claudeDeny` and `filter` and can't be read for the others.
std::optional<Names> hidden(const std::optional<std::string>& text,
                            ToolMechanism mechanism,
                            std::string_view server,
                            const std::vector<std::string>& allTools);

/// The full new text with the tools hidden and shown (the same text when nothing changes); a
/// name in both sets ends up shown. Several entries of one file are edited one after another.
Edit edited(const std::optional<std::string>& text,
            ToolMechanism mechanism,
            std::string_view server,
            const Names& hide,
            const Names& show,
            const std::vector<std::string>& allTools);

/// True when `after` hides exactly `wanted` and differs from `before` in nothing else.
bool verify(std::string_view before,
            std::string_view after,
            ToolMechanism mechanism,
            std::string_view server,
            const Names& wanted,
            const std::vector<std::string>& allTools);

/// The names found in `order`, in that order and each once, then the rest in code point order.
std::vector<std::string> ordered(const Names& names, const std::vector<std::string>& order);

/// True when the edit touched at most `maxOld` lines of the old text and `maxNew` of the new.
bool changedLines(std::string_view before, std::string_view after, std::size_t maxOld, std::size_t maxNew);

/// The document without the field of the entry under the top-level section.
YAMLBlock::Node dropping(std::string_view field,
                         const YAMLBlock::Node& node,
                         std::string_view section,
                         std::string_view entry);

// Codex's two tool lists (ToolSwitchCodex.cpp).

/// The two lists of a server's table in Codex's config, as written.
struct CodexLists {
  std::optional<std::vector<std::string>> enabled; ///< the only tools shown; none without the key
  std::vector<std::string> disabled;               ///< tools hidden even when allowed
};

/// The server's lists; refused when its table is missing or a list can't be read.
Expected<CodexLists, EditRefusal> codexLists(std::string_view text, std::string_view server);

/// The tools Codex hides: those of `allTools` that an `enabled_tools` list leaves out (all of
/// them when it is empty), and those `disabled_tools` names. Refused when the lists can't be read.
Expected<Names, EditRefusal>
codexHidden(std::string_view text, std::string_view server, const std::vector<std::string>& allTools);

/// Codex's config hiding `wanted`. Without an `enabled_tools` list `disabled_tools` becomes the
/// wanted list; with one, `hide − show` leave the allow list and `show` go on it (at its end)
/// and off `disabled_tools`. Refused when the lists can't be read or changed in place.
Expected<std::string, EditRefusal> codexEdit(std::string_view text,
                                             std::string_view server,
                                             const Names& hide,
                                             const Names& show,
                                             const Names& wanted,
                                             const std::vector<std::string>& allTools);

// The deny rules of Claude Code and OpenCode (ToolSwitchDeny.cpp).

/// The name with every Unicode scalar that is not an ASCII letter or digit, "_" or "-" turned
/// into "_"; as many scalars as the name.
std::string safeName(std::string_view name);

/// Claude Code's rule of a tool: "mcp__" + safe server + "__" + safe tool.
std::string claudeRule(std::string_view server, std::string_view tool);

/// OpenCode's rule name of a tool: safe server + "_" + safe tool.
std::string openCodeRule(std::string_view server, std::string_view tool);

/// The tools' names, and the rules that name them under each entry's name (`claudeRule`,
/// `openCodeRule`): names a server gave, which every text shows as they are.
std::vector<std::string> namesAndRules(const std::vector<ServerConfig>& entries,
                                       const std::vector<std::string>& tools);

/// True when OpenCode's file declares the server as `mcp.<server>` (no `servers` level).
bool isOlderOpenCode(std::string_view text, std::string_view server);

/// Claude Code's settings with the rules of `show` removed and those of `hide − show` added.
Edit claudeDeny(std::string_view text, std::string_view server, const Names& hide, const Names& show);

/// OpenCode's config with the rule objects of `show` removed and those of `hide − show` added.
Edit openCode(std::string_view text, std::string_view server, const Names& hide, const Names& show);

/// A JSON array of the strings: one item per line under the indent, or on one line without one.
std::string list(const std::vector<std::string>& items,
                 const std::optional<std::string>& indent,
                 std::string_view unit,
                 std::string_view newline);

/// The tools whose deny rule is present; nothing when the text is not a JSON object (or, for
/// OpenCode, uses the older layout). Claude Code's settings are read as Claude Code reads them:
/// a file with comments or trailing commas, which it ignores, hides nothing.
std::optional<Names> deniedTools(std::string_view text,
                                 ToolMechanism mechanism,
                                 std::string_view server,
                                 const std::vector<std::string>& allTools);

/// True when the two documents are equal once this server's rules are taken out.
bool equalApartFromRules(std::string_view before,
                         std::string_view after,
                         ToolMechanism mechanism,
                         std::string_view server,
                         const std::vector<std::string>& allTools);

} // namespace ToolSwitch

} // namespace torvik
