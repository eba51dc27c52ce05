#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik {

/// How an agent is shown: its bare name, a logo from the application's images, or a monogram.
///
/// Agents are identified by labels such as "Code", "Cursor" or "Grok Bot"; a label may carry a
/// detail after " · " (a scanned file in the agent's folder) or after " (" (a project).
struct AgentBadge {
  std::string agent;                   ///< the bare agent name taken from the label
  std::string monogram;                ///< one or two characters drawn when there is no logo
  std::optional<std::string> logoName; ///< the logo image name, when the agent has one

  /// The badge of a label: its bare agent, monogram and logo.
  static AgentBadge forLabel(std::string_view label);
  /// The label as shown to the user: "Code" reads "Claude Code", details kept ("Code · x" →
  /// "Claude Code · x"); a label without a display name is returned unchanged.
  static std::string displayLabel(std::string_view label);
  /// The logo image name of a bare agent name: exact name, then alias, then caseless name.
  static std::optional<std::string> logoNameForAgent(std::string_view agent);
  /// The label cut before its first " · " and its first " (", trimmed of spaces and tabs.
  static std::string bareAgent(std::string_view label);

  /// Label to logo image name (exact keys).
  static const std::map<std::string, std::string>& logoNames();
  /// Lower-case alias to logo image name.
  static const std::map<std::string, std::string>& logoAliases();
  /// Label to monogram.
  static const std::map<std::string, std::string>& monograms();
  /// Label to the name shown to the user (exact, case-sensitive keys).
  static const std::vector<std::pair<std::string, std::string>>& displayNames();

  bool operator==(const AgentBadge&) const = default;
};

} // namespace torvik
