/*
 * Turns the `mcp_servers` section of a YAML text into the same kind of server table the TOML
 * reader gives. `YAMLBlock::entries` does the parsing; `servers` then copies the known fields of
 * each entry into a JSON object. `isYAMLFalse` decides whether an entry gets the off marker.
 */
#include "formats/MCPServersYAML.h"

#include "formats/MCPServersTOMLText.h"
#include "formats/YAMLBlock.h"
#include "platform/Unicode.h"

namespace torvik::MCPServersYAML {

namespace {

// One null result covers a missing key, a value that is no scalar and an empty text, so callers
// need a single test.
const std::string* nonEmptyScalar(const std::map<std::string, YAMLBlock::Value>& fields, const char* key) {
  const auto it = fields.find(key);
  if (it == fields.end()) {
    return nullptr;
  }
  const std::string* text = it->second.scalar();
  return text && !text->empty() ? text : nullptr;
}

} // namespace

MCPServersTOML::ServerTable servers(std::string_view yaml) {
  MCPServersTOML::ServerTable result;
  for (const auto& [name, fields] : YAMLBlock::entries(yaml, "mcp_servers")) {
    RawEntry entry = RawEntry::object();
    if (const auto enabled = fields.find("enabled"); enabled != fields.end()) {
      if (const std::string* text = enabled->second.scalar(); text && isYAMLFalse(*text)) {
        entry[std::string(offMarkerKey)] = true;
      }
    }
    for (const char* key : {"command", "url", "type"}) {
      if (const std::string* text = nonEmptyScalar(fields, key)) {
        entry[key] = *text;
      }
    }
    // Unlike the maps below, a list is not tested for being empty.
    if (const auto args = fields.find("args"); args != fields.end() && args->second.list()) {
      entry["args"] = *args->second.list();
    }
    for (const char* key : {"env", "headers"}) {
      if (const auto map = fields.find(key);
          map != fields.end() && map->second.map() && !map->second.map()->empty()) {
        entry[key] = *map->second.map();
      }
    }
    // Tested last, on what was really copied: an empty `command` does not keep a server, and
    // neither does the off marker alone.
    if (entry.contains("command") || entry.contains("url")) {
      result.insert_or_assign(name, std::move(entry));
    }
  }
  return result;
}

bool isYAMLFalse(std::string_view text) {
  // Lower-casing lets `False`, `NO` and `Off` match too.
  const std::string value = Unicode::lowercased(MCPServersTOML::detail::trim(text));
  return value == "false" || value == "no" || value == "off" || value == "n";
}

} // namespace torvik::MCPServersYAML
