/*
 * Chooses how a server of an agent can be switched off, and reads which servers Claude Code's
 * settings deny. The choice depends on the agent label, the start of the config id and whether the
 * server is built in; no result means that there is no switch for it. The settings pass through
 * one gate, which refuses a text with a field that makes the whole file ignored, before names are
 * taken from the deny list. Nothing is kept between calls.
 */
#include "discovery/ServerSwitch.h"

#include "discovery/JSONC.h"
#include "platform/Json.h"

#include <algorithm>

namespace torvik::ServerSwitch {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool holds(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

} // namespace

// Both the label and the id must fit, as in "Hermes · work" with
// "scan:/home/u/.hermes/profiles/work/config.yaml:web".
bool isHermesProfile(std::string_view agent, std::string_view configID) {
  return startsWith(agent, "Hermes \u00b7 ") && startsWith(configID, "scan:") &&
         holds(configID, "/.hermes/profiles/") && holds(configID, "/config.yaml:");
}

std::optional<SwitchMechanism> mechanism(std::string_view agent, std::string_view configID, bool builtin) {
  if (builtin) {
    return std::nullopt;
  }
  // Tested before the prefix of the id, so this label gets its mechanism whatever the id is.
  if (agent == "Code") {
    return SwitchMechanism::claudeDeny();
  }
  // Profiles have ids that start with "scan:", so they must be recognised before the next test
  // turns away ids without "reg:".
  if (isHermesProfile(agent, configID)) {
    return SwitchMechanism::yaml("mcp_servers");
  }
  if (!startsWith(configID, "reg:")) {
    return std::nullopt;
  }
  if (agent == "Codex" || agent == "Grok") {
    return SwitchMechanism::toml();
  }
  if (agent == "Goose") {
    return SwitchMechanism::yaml("extensions");
  }
  if (agent == "Hermes") {
    return SwitchMechanism::yaml("mcp_servers");
  }
  if (agent == "OpenCode") {
    return SwitchMechanism::openCode();
  }
  if (agent == "Claude Desktop" || agent == "Cursor" || agent == "Windsurf") {
    return SwitchMechanism::parkOutside("mcpServers");
  }
  if (agent == "VS Code") {
    return SwitchMechanism::parkOutside("servers");
  }
  if (agent == "Cline") {
    return SwitchMechanism::jsonDisabled();
  }
  return std::nullopt;
}

std::optional<nlohmann::json> jsonObject(std::string_view text) {
  return JSONC::container(text);
}

std::optional<UnreadField> ignoredField(const nlohmann::json& settings) {
  if (!settings.is_object()) {
    return std::nullopt;
  }
  // Judged with Claude Code's own command line: each of these makes it ignore the whole file,
  // while a "deniedMcpServers" of another shape only drops that list.
  if (const auto permissions = settings.find("permissions"); permissions != settings.end()) {
    // A null is refused here as well, since it is no object; of the lists inside only the type is
    // checked, not their elements.
    if (!permissions->is_object()) {
      return UnreadField{"permissions", "an object"};
    }
    for (const char* list : {"allow", "deny", "ask"}) {
      if (const auto rules = permissions->find(list); rules != permissions->end() && !rules->is_array()) {
        return UnreadField{std::string("permissions.") + list, "a list"};
      }
    }
  }
  for (const char* key : {"enabledMcpjsonServers", "disabledMcpjsonServers"}) {
    const auto names = settings.find(key);
    // A single text is accepted in place of a list, and an empty list passes the test below too.
    if (names == settings.end() || names->is_string()) {
      continue;
    }
    if (!names->is_array() || !std::all_of(names->begin(), names->end(),
                                           [](const nlohmann::json& name) { return name.is_string(); })) {
      return UnreadField{key, "a list of names"};
    }
  }
  if (const auto all = settings.find("enableAllProjectMcpServers");
      all != settings.end() && !all->is_boolean() && !all->is_null()) {
    return UnreadField{"enableAllProjectMcpServers", "true or false"};
  }
  return std::nullopt;
}

std::optional<nlohmann::json> claudeSettings(std::string_view text) {
  std::optional<nlohmann::json> root = Json::parseAsJavaScript(text);
  // Callers get the same empty result for a text that is no JSON object and for one with an
  // ignored field.
  if (!root || !root->is_object() || ignoredField(*root)) {
    return std::nullopt;
  }
  return root;
}

bool needsCommentsTakenOut(std::string_view text) {
  // True only when taking the comments out makes the difference: a text that parses as it stands
  // gives false, and so does one that parses neither way.
  return !Json::parseContainer(text) && Json::parseContainer(JSONC::plainJSON(text));
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::optional<std::string> deniedName(const nlohmann::json& element) {
  // An element that also names a command or an address is passed over even when it has a server
  // name: {"serverName": "web"} gives "web", and adding "serverUrl" gives nothing.
  if (!element.is_object() || element.contains("serverCommand") || element.contains("serverUrl")) {
    return std::nullopt;
  }
  const auto name = element.find("serverName");
  if (name == element.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return name->get<std::string>();
}

std::set<std::string> deniedNames(std::string_view settings) {
  const std::optional<nlohmann::json> root = claudeSettings(settings);
  // An empty set can mean that the settings were unusable, not just that they deny nothing; a
  // caller that must tell these apart has to check claudeSettings itself.
  if (!root) {
    return {};
  }
  const auto list = root->find("deniedMcpServers");
  if (list == root->end() || !list->is_array()) {
    return {};
  }
  std::set<std::string> names;
  for (const nlohmann::json& element : *list) {
    // Elements that give no name are skipped one by one and do not spoil the rest; repeated names
    // merge in the set.
    if (std::optional<std::string> name = deniedName(element)) {
      names.insert(std::move(*name));
    }
  }
  return names;
}

} // namespace torvik::ServerSwitch
