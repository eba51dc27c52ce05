#pragma once

#include "switches/EditRefusal.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// The last check of a planned edit of an agent's TOML config, made with a strict, well-kept
/// TOML 1.0 reader (toml++) rather than the editors' own line reading: the text before and the
/// text after must both read (a key written twice, in any of its spellings, is an error there,
/// as it is to the agents), the switched value must read as the plan says, and every other value
/// must be equal. The editors' own reading keeps everything else; this only vouches for it.
namespace torvik::StrictTOML {

/// True when the text reads as TOML 1.0.
bool reads(std::string_view text);

/// Why the text does not read as TOML 1.0 (a key written twice, named, or where the reader
/// stops), with the line; nothing when it reads.
std::optional<EditRefusal> refusal(std::string_view text);

/// True when both texts read and `after` is `before` with only the `enabled` of the server's
/// table `[mcp_servers.<server>]` changed: false to turn it off, true or absent to turn it on.
bool switchedServer(std::string_view before, std::string_view after, std::string_view server, bool turnOn);

/// The strings of the array at `path` (a table's key parts, then the key): empty when the key
/// or its tables are absent; nothing when the text does not read or the value is no array of
/// strings.
std::optional<std::set<std::string>> list(std::string_view text, const std::vector<std::string>& path);

/// True when both texts read, the array at `path` holds `wasListed` before and `listed` after
/// (as `list` reads them), and nothing else differs; a table that only held that key counts as
/// absent once the key is taken out.
bool setList(std::string_view before,
             std::string_view after,
             const std::vector<std::string>& path,
             const std::set<std::string>& wasListed,
             const std::set<std::string>& listed);

/// The tools Codex hides of the server's table: of `allTools` those its `enabled_tools`, where
/// there is one, leaves out (an empty one leaves out all), and those its `disabled_tools` names.
/// Nothing when the text does not read or a list is no array of strings.
std::optional<std::set<std::string>>
codexHidden(std::string_view text, std::string_view server, const std::vector<std::string>& allTools);

/// True when both texts read, Codex hides `wasHidden` of the server before and `nowHidden` after
/// (as `codexHidden` reads them), the table has an `enabled_tools` in both or in neither, and
/// nothing but the two lists differs.
bool setCodexTools(std::string_view before,
                   std::string_view after,
                   std::string_view server,
                   const std::vector<std::string>& allTools,
                   const std::set<std::string>& wasHidden,
                   const std::set<std::string>& nowHidden);

} // namespace torvik::StrictTOML
