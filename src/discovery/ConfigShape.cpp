/*
 * Maps a shape's kind to its name and to the reader of its layout; the kind is the only state. A
 * caller checks readsData() first, then passes the content to parse() or parseData(). A new kind
 * therefore has to be placed consistently in all four switches and tests here.
 */
#include "discovery/ConfigShape.h"

#include "discovery/GooseConfig.h"
#include "discovery/GrokBotConfig.h"
#include "discovery/JSONConfigShape.h"
#include "discovery/TinycastConfig.h"
#include "formats/MCPServersTOML.h"
#include "formats/MCPServersYAML.h"

namespace torvik {

std::string_view ConfigShape::id() const {
  switch (m_kind) {
  case Kind::json:
  case Kind::jsonMCPServersOnly:
    return "json";
  case Kind::mcpServersTOML:
    return "mcp-servers-toml";
  case Kind::gooseYAML:
    return "goose-yaml";
  case Kind::mcpServersYAML:
    return "mcp-servers-yaml";
  case Kind::grokBotSettings:
    return "grokbot-settings";
  case Kind::tinycastDefaults:
    return "tinycast-defaults";
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // about a kind left out above.
  return "json";
}

bool ConfigShape::readsData() const {
  return m_kind == Kind::grokBotSettings || m_kind == Kind::tinycastDefaults;
}

namespace {

// Entries without project path from a name → raw entry table; nothing when it is empty.
ConfigShape::Entries fromTable(MCPServersTOML::ServerTable table) {
  if (table.empty()) {
    return std::nullopt;
  }
  std::vector<DiscoveredEntry> entries;
  entries.reserve(table.size());
  // The table is taken by value, so entries can be moved out; names are copied.
  for (auto& [name, entry] : table) {
    entries.push_back({name, std::move(entry), std::nullopt});
  }
  return entries;
}

} // namespace

ConfigShape::Entries ConfigShape::parse(std::string_view text) const {
  switch (m_kind) {
  case Kind::json:
    // The flag admits the generic "servers" and "mcp" keys.
    return JSONConfigShape::parse(text, true);
  case Kind::jsonMCPServersOnly:
    return JSONConfigShape::parse(text, false);
  case Kind::mcpServersTOML:
    return MCPServersTOML::shapeEntries(text);
  case Kind::gooseYAML:
    return fromTable(GooseConfig::servers(text));
  case Kind::mcpServersYAML:
    return fromTable(MCPServersYAML::servers(text));
  case Kind::grokBotSettings:
  case Kind::tinycastDefaults:
    return std::nullopt;
  }
  return std::nullopt;
}

ConfigShape::Entries ConfigShape::parseData(std::string_view bytes) const {
  switch (m_kind) {
  case Kind::grokBotSettings:
    return GrokBotConfig::parse(bytes);
  case Kind::tinycastDefaults:
    return TinycastConfig::parse(bytes);
  // This default hides a forgotten byte kind: it would compile and yield nothing.
  default:
    return std::nullopt;
  }
}

} // namespace torvik
