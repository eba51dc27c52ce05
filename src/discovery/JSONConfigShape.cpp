/*
 * Collects server entries from the several places a JSON config may keep them. parse reads the
 * text, visits the known top-level keys in a fixed order and appends what extract makes of each;
 * extract copies every server object, marks it when it is switched off and lets normalize bring
 * its command and environment to one form. Each entry records the key it came from, and those
 * under "projects" also their folder.
 */
#include "discovery/JSONConfigShape.h"

#include "discovery/JSONC.h"

#include <set>

namespace torvik::JSONConfigShape {

namespace {

using nlohmann::json;

const json* member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const json* objectMember(const json& object, const char* key) {
  const json* value = member(object, key);
  return value && value->is_object() ? value : nullptr;
}

// An empty array passes, so a caller that needs a first element must test for emptiness itself.
bool isTextList(const json& value) {
  if (!value.is_array()) {
    return false;
  }
  for (const json& item : value) {
    if (!item.is_string()) {
      return false;
    }
  }
  return true;
}

void normalize(RawEntry& entry) {
  // A command written as one list of words: the program first, then its arguments.
  const json* command = member(entry, "command");
  if (command && isTextList(*command) && !command->empty()) {
    // A copy is needed because `command` points into the entry, and the assignment to "command"
    // below replaces the list it refers to. ["npx", "-y", "srv"] becomes the command "npx" with
    // the arguments ["-y", "srv"].
    json words = *command;
    entry[std::string(commandListMarkerKey)] = true;
    entry["command"] = words.front();
    if (!entry.contains("args")) {
      words.erase(words.begin());
      entry["args"] = std::move(words);
    }
  }
  // An `env` of the entry's own takes precedence; "environment" is only used in its absence.
  if (!entry.contains("env")) {
    if (const json* environment = objectMember(entry, "environment")) {
      entry["env"] = *environment;
    }
  }
}

std::vector<DiscoveredEntry>
extract(const json& servers, const std::optional<std::string>& projectPath, const std::string& key) {
  std::vector<DiscoveredEntry> entries;
  for (const auto& [name, value] : servers.items()) {
    if (!value.is_object()) {
      continue;
    }
    RawEntry entry = value;
    const json* enabled = member(entry, "enabled");
    const json* disabled = member(entry, "disabled");
    // Either key is enough to switch the server off, and an entry with neither stays on.
    if ((enabled && rawBool(*enabled) == false) || (disabled && rawBool(*disabled) == true)) {
      entry[std::string(offMarkerKey)] = true;
    }
    normalize(entry);
    entries.push_back({name, std::move(entry), projectPath, key});
  }
  return entries;
}

void append(std::vector<DiscoveredEntry>& to, std::vector<DiscoveredEntry> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Claude Code's user file: per-project servers, minus those the project switched off.
void appendProjects(std::vector<DiscoveredEntry>& entries, const json& projects) {
  for (const auto& [folder, project] : projects.items()) {
    if (!project.is_object()) {
      continue;
    }
    const json* servers = objectMember(project, "mcpServers");
    if (!servers) {
      continue;
    }
    std::set<std::string> disabledNames;
    // The list counts only if all its items are strings; otherwise no name is held back.
    if (const json* disabled = member(project, "disabledMcpServers"); disabled && isTextList(*disabled)) {
      for (const json& name : *disabled) {
        disabledNames.insert(name.get<std::string>());
      }
    }
    for (DiscoveredEntry& entry : extract(*servers, folder, "projects")) {
      if (!disabledNames.contains(entry.name)) {
        entries.push_back(std::move(entry));
      }
    }
  }
}

} // namespace

std::optional<std::vector<DiscoveredEntry>> parse(std::string_view text, bool genericKeys) {
  const std::optional<json> root = JSONC::container(text);
  if (!root || !root->is_object()) {
    return std::nullopt;
  }
  std::vector<DiscoveredEntry> entries;
  if (const json* servers = objectMember(*root, "mcpServers")) {
    append(entries, extract(*servers, std::nullopt, "mcpServers"));
  }
  if (const json* parked = objectMember(*root, "_torvik_disabled")) {
    for (DiscoveredEntry& entry : extract(*parked, std::nullopt, "_torvik_disabled")) {
      // Servers under this key are off whatever their own "enabled" says.
      entry.entry[std::string(offMarkerKey)] = true;
      entries.push_back(std::move(entry));
    }
  }
  if (const json* projects = objectMember(*root, "projects")) {
    appendProjects(entries, *projects);
  }
  if (genericKeys) {
    if (const json* servers = objectMember(*root, "servers")) {
      append(entries, extract(*servers, std::nullopt, "servers"));
    }
    if (const json* mcp = objectMember(*root, "mcp")) {
      // The servers may sit one level deeper: {"mcp": {"servers": {"a": {}}}} is read from the
      // inner object and recorded as "mcp.servers", {"mcp": {"a": {}}} as "mcp".
      const json* nested = mcp->empty() ? nullptr : objectMember(*mcp, "servers");
      append(entries, extract(nested ? *nested : *mcp, std::nullopt, nested ? "mcp.servers" : "mcp"));
    }
  }
  // One entry with an endpoint is enough to return the whole list, including those without; if
  // there is none, the text is not taken for a server config.
  for (const DiscoveredEntry& entry : entries) {
    if (entry.hasEndpoint()) {
      return entries;
    }
  }
  return std::nullopt;
}

} // namespace torvik::JSONConfigShape
