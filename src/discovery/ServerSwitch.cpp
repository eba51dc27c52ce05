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

bool isHermesProfile(std::string_view agent, std::string_view configID) {
  return startsWith(agent, "Hermes \u00b7 ") && startsWith(configID, "scan:") &&
         holds(configID, "/.hermes/profiles/") && holds(configID, "/config.yaml:");
}

std::optional<SwitchMechanism> mechanism(std::string_view agent, std::string_view configID, bool builtin) {
  if (builtin) {
    return std::nullopt;
  }
  if (agent == "Code") {
    return SwitchMechanism::claudeDeny();
  }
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
  if (auto strict = Json::parseContainer(text)) {
    return strict;
  }
  return Json::parseContainer(JSONC::plainJSON(text));
}

std::optional<nlohmann::json> claudeSettings(std::string_view text) {
  return Json::parseObject(text);
}

bool needsCommentsTakenOut(std::string_view text) {
  return !Json::parseContainer(text) && Json::parseContainer(JSONC::plainJSON(text));
}

std::set<std::string> deniedNames(std::string_view settings) {
  const std::optional<nlohmann::json> root = claudeSettings(settings);
  if (!root || !root->is_object()) {
    return {};
  }
  const auto list = root->find("deniedMcpServers");
  if (list == root->end() || !list->is_array() ||
      !std::all_of(list->begin(), list->end(), [](const nlohmann::json& item) { return item.is_object(); })) {
    return {};
  }
  std::set<std::string> names;
  for (const nlohmann::json& item : *list) {
    const auto name = item.find("serverName");
    if (name != item.end() && name->is_string()) {
      names.insert(name->get<std::string>());
    }
  }
  return names;
}

} // namespace torvik::ServerSwitch
