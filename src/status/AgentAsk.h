#pragma once

#include "platform/Date.h"
#include "status/Decoded.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// One agent's request that the user hide or show a tool, or turn a server off or on.
struct AgentAsk {
  /// What the agent asks for; the raw values ("hide_tool", …) are what request files hold.
  enum class Action { hideTool, showTool, turnOff, turnOn };

  std::string id;                  ///< names the request file; a random upper-case UUID
  std::string server;              ///< the server's name as the status file spells it
  std::optional<std::string> tool; ///< set exactly when the action needs a tool
  Action action = Action::turnOff;
  std::string reason; ///< the agent's reason, one line, 1 to 200 characters
  std::string agent;  ///< display name of the asking agent, at most 40 characters
  Date asked;

  bool operator==(const AgentAsk&) const = default;

  /// The raw value of an action as files hold it.
  static std::string_view rawValue(Action action);
  /// The action of a raw value (case-sensitive), or nothing.
  static std::optional<Action> actionFromRaw(std::string_view raw);
  /// True for hiding and showing a tool.
  static bool needsTool(Action action);
  /// "hide <tool> in <server>", "show <tool> in <server> again", "turn <server> off|on";
  /// a missing tool reads "a tool".
  static std::string words(Action action, std::string_view server, const std::optional<std::string>& tool);

  /// The text on one line: control and line/paragraph separators become spaces, runs of spaces
  /// and tabs collapse, ends are trimmed, and at most `limit` characters are kept.
  static std::string oneLine(std::string_view text, std::size_t limit);
  /// The display name of the asking agent from the name its MCP client gave (if any).
  static std::string agentLabel(const std::optional<std::string>& clientName);

  /// The JSON object of this request (tool left out when not set).
  nlohmann::json toJson() const;
  /// Strict decoding: required keys present with their types, unknown keys ignored.
  static Decoded<AgentAsk> fromJson(const nlohmann::json& value);
};

} // namespace torvik
