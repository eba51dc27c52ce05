#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// One connector of the user's Claude account, as Claude Code lists it among its servers.
struct ClaudeConnector {
  /// How the connector is doing, read from Claude Code's wording.
  enum class State { connected, failing, needsSignIn, unknown };

  std::string name;                     ///< as Claude Code prints it
  std::string host;                     ///< lower-cased host of its address, or empty
  State state = State::unknown;         ///<
  std::vector<std::string> offProjects; ///< short names of the projects it is switched off in

  /// The short state text of the connector's row, if any.
  std::optional<std::string> word() const;

  /// The JSON form kept by the panel.
  nlohmann::json toJSON() const;
  /// Reads the JSON form; nothing when a member is missing, of the wrong type or an unknown state.
  static std::optional<ClaudeConnector> fromJSON(const nlohmann::json& value);

  /// The JSON text of a state.
  static std::string_view stateText(State state);
  static std::optional<State> stateFromText(std::string_view text);

  bool operator==(const ClaudeConnector&) const = default;
};

} // namespace torvik
