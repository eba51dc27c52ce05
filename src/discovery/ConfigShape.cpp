#include "discovery/ConfigShape.h"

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
  return "json";
}

bool ConfigShape::readsData() const {
  return m_kind == Kind::grokBotSettings || m_kind == Kind::tinycastDefaults;
}

// The readers of each layout follow in their own files; until they are wired in, no shape
// accepts a file.
ConfigShape::Entries ConfigShape::parse(std::string_view) const {
  return std::nullopt;
}

ConfigShape::Entries ConfigShape::parseData(std::string_view) const {
  return std::nullopt;
}

} // namespace torvik
