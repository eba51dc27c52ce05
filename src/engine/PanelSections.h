#pragma once

#include "model/PanelFilter.h"
#include "model/ServerGroup.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// One section of the panel's Servers tab: its kind and its servers in display order.
struct PanelSection {
  /// The sections, in the order the list shows them.
  enum class Kind { needsYou, pinned, everythingElse, turnedOff };

  Kind kind = Kind::needsYou;
  std::vector<ServerGroup> groups; ///< never empty in a built list

  bool operator==(const PanelSection&) const = default;
};

/// "needsYou", "pinned", "everythingElse" or "turnedOff".
std::string_view rawValue(PanelSection::Kind kind);

/// How the Servers tab sorts the engine's groups into sections, which servers need the user (the
/// needs-you rank) and how the search field matches. Pure; the panel state and the status file
/// call it on every read, and the agent sections share its rank and search rules.
namespace PanelSections {

/// A degraded group whose trouble only its agent can settle (the agent holds the sign-in, or
/// fills in a variable at launch): shown, but never as needing the user.
bool isQuiet(const ServerGroup& group);

/// 0 broken, 1 degraded unless quiet, 2 healthy with launch differences or session drops; none
/// for every other group. Lower is more urgent.
std::optional<int> needsYouRank(const ServerGroup& group);

/// Whether the search query finds the group: a query that is blank once trimmed finds every
/// group; otherwise the server's name, an agent's label or a tool's name must contain it, letter
/// case and accents ignored.
bool matches(const ServerGroup& group, std::string_view query);

/// The non-empty sections in kind order. With `problems` only the needs-you section is built.
/// `pinned` holds normalized names.
std::vector<PanelSection> build(const std::vector<ServerGroup>& groups,
                                const std::set<std::string>& pinned,
                                PanelFilter filter,
                                std::string_view query);

/// The lowest needs-you rank of the groups; none when no group has one.
std::optional<int> worstNeedsYouRank(const std::vector<ServerGroup>& groups);

/// Whether `a` sorts before `b` by the user's language, letter case ignored.
bool namedBefore(std::string_view a, std::string_view b);

} // namespace PanelSections

} // namespace torvik
