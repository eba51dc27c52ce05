#pragma once

#include "switches/EditRefusal.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// The last check of a planned edit of an agent's YAML config, made with a strict, well-kept YAML
/// reader (libyaml) rather than the editors' own line reading: the text before and the text
/// after must both read as one document in which no mapping holds a key twice (a quoted key is
/// the same key as the plain one), the switched value must read as the plan says, and every
/// other value must be equal. The editors' own reading keeps everything else; this only vouches
/// for it.
namespace torvik::StrictYAML {

/// True when the text reads as one YAML document without a key written twice in a mapping.
bool reads(std::string_view text);

/// Why the text does not read so (a key written twice, a second document, what libyaml refuses),
/// with the line; nothing when it reads.
std::optional<EditRefusal> refusal(std::string_view text);

/// True when both texts read and `after` is `before` with only the `enabled` of the entry
/// (section → entry, a mapping) changed: false to turn it off, true or absent to turn it on.
bool switchedEntry(std::string_view before,
                   std::string_view after,
                   std::string_view section,
                   std::string_view entry,
                   bool turnOn);

/// Where an entry keeps the tools it hides.
enum class ToolList : std::uint8_t {
  excluded, ///< `tools:` with `exclude` (hidden) or `include` (all others hidden)
  available ///< `available_tools`: the tools kept; an empty or missing list keeps them all
};

/// The tools the entry hides, of `allTools` where the list names the ones kept; nothing when the
/// text does not read, the entry is not a mapping, or the list holds anything but strings.
std::optional<std::set<std::string>> hidden(std::string_view text,
                                            ToolList list,
                                            std::string_view section,
                                            std::string_view entry,
                                            const std::vector<std::string>& allTools);

/// True when both texts read, the entry hides `wasHidden` before and `nowHidden` after (as
/// `hidden` reads them), and nothing else differs: of the entry's tool list only the list itself
/// may change, and a `tools:` left empty counts as absent.
bool setTools(std::string_view before,
              std::string_view after,
              ToolList list,
              std::string_view section,
              std::string_view entry,
              const std::vector<std::string>& allTools,
              const std::set<std::string>& wasHidden,
              const std::set<std::string>& nowHidden);

} // namespace torvik::StrictYAML
