/*
 * Gives a connector its short row text and converts it to JSON and back. The JSON spelling of the
 * states comes from one switch, which the reverse lookup also goes through, so writing and reading
 * cannot drift apart. Reading is all or nothing: one bad member or project entry yields no
 * connector rather than a half-filled one.
 */
#include "probe/ClaudeConnector.h"

namespace torvik {

// A failing connector or one that needs a sign-in shows just that, even when projects switch it
// off. Otherwise one project is named, as in "Off in web", while three give "Off in 3 projects".
std::optional<std::string> ClaudeConnector::word() const {
  switch (state) {
  case State::failing:
    return std::string("Not answering");
  case State::needsSignIn:
    return std::string("Needs sign-in");
  case State::connected:
  case State::unknown:
    break;
  }
  if (offProjects.empty()) {
    return std::nullopt;
  }
  if (offProjects.size() == 1) {
    return "Off in " + offProjects.front();
  }
  return "Off in " + std::to_string(offProjects.size()) + " projects";
}

std::string_view ClaudeConnector::stateText(State state) {
  switch (state) {
  case State::connected:
    return "connected";
  case State::failing:
    return "failing";
  case State::needsSignIn:
    return "needsSignIn";
  case State::unknown:
    return "unknown";
  }
  return "unknown";
}

// A new state must join this list as well as the switch above, or fromJSON would refuse what
// toJSON wrote.
std::optional<ClaudeConnector::State> ClaudeConnector::stateFromText(std::string_view text) {
  for (const State state : {State::connected, State::failing, State::needsSignIn, State::unknown}) {
    if (stateText(state) == text) {
      return state;
    }
  }
  return std::nullopt;
}

nlohmann::json ClaudeConnector::toJSON() const {
  return nlohmann::json{
      {"name", name}, {"host", host}, {"state", std::string(stateText(state))}, {"offProjects", offProjects}};
}

std::optional<ClaudeConnector> ClaudeConnector::fromJSON(const nlohmann::json& value) {
  if (!value.is_object()) {
    return std::nullopt;
  }
  const auto name = value.find("name");
  const auto host = value.find("host");
  const auto state = value.find("state");
  const auto projects = value.find("offProjects");
  // The types are checked first because get<std::string>() throws on a value of another type.
  if (name == value.end() || !name->is_string() || host == value.end() || !host->is_string() ||
      state == value.end() || !state->is_string() || projects == value.end() || !projects->is_array()) {
    return std::nullopt;
  }
  ClaudeConnector connector;
  connector.name = name->get<std::string>();
  connector.host = host->get<std::string>();
  const auto parsed = stateFromText(state->get<std::string>());
  if (!parsed) {
    return std::nullopt;
  }
  connector.state = *parsed;
  for (const auto& project : *projects) {
    if (!project.is_string()) {
      return std::nullopt;
    }
    connector.offProjects.push_back(project.get<std::string>());
  }
  return connector;
}

} // namespace torvik
