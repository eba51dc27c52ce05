#pragma once

#include "platform/Date.h"
#include "status/AgentAsk.h"
#include "status/Decoded.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// An agent's request with its outcome, as the application publishes and keeps it. The agent's
/// reason is not part of it: that text stays in the request file only.
struct AskRecord {
  /// Where the request stands; raw values equal the case names.
  enum class State { waiting, done, no, expired };

  std::string id;
  std::string server;
  std::optional<std::string> tool;
  AgentAsk::Action action = AgentAsk::Action::turnOff;
  std::string agent;
  Date asked;
  State state = State::waiting;
  std::optional<Date> answered; ///< when the outcome was recorded; not set while waiting

  bool operator==(const AskRecord&) const = default;

  static std::string_view rawValue(State state);
  /// The state of a raw value (case-sensitive), or nothing.
  static std::optional<State> stateFromRaw(std::string_view raw);

  /// The JSON object of this record (unset optional keys left out).
  nlohmann::json toJson() const;
  /// Strict decoding: required keys present with their types, unknown keys ignored.
  static Decoded<AskRecord> fromJson(const nlohmann::json& value);
};

} // namespace torvik
