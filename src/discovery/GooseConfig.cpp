/*
 * Translates the extensions of a YAML text into raw entries with the keys command, args, url,
 * type, headers and env. servers walks the parsed extensions and entry builds each one, using
 * small lookups that return null for a missing key; an extension that entry turns down is left out
 * of the table.
 */
#include "discovery/GooseConfig.h"

#include "formats/YAMLBlock.h"
#include "platform/Unicode.h"

namespace torvik::GooseConfig {

namespace {

using Fields = std::map<std::string, YAMLBlock::Value>;

const std::string* scalar(const Fields& fields, const char* key) {
  const auto it = fields.find(key);
  return it == fields.end() ? nullptr : it->second.scalar();
}

const std::string* nonEmptyScalar(const Fields& fields, const char* key) {
  const std::string* text = scalar(fields, key);
  return text && !text->empty() ? text : nullptr;
}

const TextMap* nonEmptyMap(const Fields& fields, const char* key) {
  const auto it = fields.find(key);
  const TextMap* map = it == fields.end() ? nullptr : it->second.map();
  return map && !map->empty() ? map : nullptr;
}

std::optional<RawEntry> entry(const Fields& fields) {
  const std::string* enabled = scalar(fields, "enabled");
  // A missing `enabled` leaves the extension on; "TRUE" does too, while "no" or an empty text
  // switches it off.
  const bool switchedOff = enabled && Unicode::lowercased(*enabled) != "true";
  const std::string* type = scalar(fields, "type");
  if (!type || (*type != "stdio" && *type != "sse" && *type != "streamable_http")) {
    return std::nullopt;
  }
  RawEntry entry = RawEntry::object();
  if (switchedOff) {
    entry[std::string(offMarkerKey)] = true;
  }
  if (*type == "stdio") {
    const std::string* command = nonEmptyScalar(fields, "cmd");
    if (!command) {
      return std::nullopt;
    }
    entry["command"] = *command;
    const auto args = fields.find("args");
    const std::vector<std::string>* list = args == fields.end() ? nullptr : args->second.list();
    // The key is written even without a list in the source, then as an empty list.
    entry["args"] = list ? *list : std::vector<std::string>();
    entry["type"] = "stdio";
  } else {
    const std::string* uri = nonEmptyScalar(fields, "uri");
    if (!uri) {
      return std::nullopt;
    }
    entry["url"] = *uri;
    // "streamable_http" becomes "http"; "sse" keeps its name.
    entry["type"] = *type == "sse" ? "sse" : "http";
    if (const TextMap* headers = nonEmptyMap(fields, "headers")) {
      entry["headers"] = *headers;
    }
  }
  // An empty map adds no key, so the entry looks the same as one without `envs`.
  if (const TextMap* envs = nonEmptyMap(fields, "envs")) {
    entry["env"] = *envs;
  }
  return entry;
}

} // namespace

MCPServersTOML::ServerTable servers(std::string_view yaml) {
  MCPServersTOML::ServerTable result;
  for (const auto& [name, fields] : YAMLBlock::entries(yaml, "extensions")) {
    if (auto made = entry(fields)) {
      // Should a name come twice, the later extension replaces the earlier one.
      result.insert_or_assign(name, std::move(*made));
    }
  }
  return result;
}

} // namespace torvik::GooseConfig
