#pragma once

#include "model/DiscoveredEntry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace torvik {

/// One agent config layout together with its reader.
///
/// A shape is a small comparable value; the readers are fixed per kind. A shape reads either
/// text (`parse`) or bytes (`parseData`, when `readsData()` is true): the caller reads the file
/// as UTF-8 text or as bytes accordingly. Both readers give nothing when the file is not in the
/// layout or holds no server in it; they never give an empty list and never fail otherwise.
class ConfigShape {
public:
  /// Every layout the system reads.
  enum class Kind : std::uint8_t {
    json,               ///< "mcpServers", the off store, "projects", "servers" and "mcp"
    jsonMCPServersOnly, ///< the same without the generic "servers" and "mcp" keys
    mcpServersTOML,     ///< [mcp_servers.<name>] tables
    gooseYAML,          ///< Goose's "extensions" section
    mcpServersYAML,     ///< a YAML "mcp_servers" section
    grokBotSettings,    ///< the Grok Bot settings file (bytes)
    tinycastDefaults,   ///< the Tinycast preferences property list (bytes)
  };

  /// The entries of one file, or nothing (never an empty list).
  using Entries = std::optional<std::vector<DiscoveredEntry>>;

  constexpr explicit ConfigShape(Kind kind) : m_kind(kind) {}

  static const ConfigShape json;
  static const ConfigShape jsonMCPServersOnly;
  static const ConfigShape mcpServersTOML;
  static const ConfigShape gooseYAML;
  static const ConfigShape mcpServersYAML;
  static const ConfigShape grokBotSettings;
  static const ConfigShape tinycastDefaults;
  /// The shapes tried on a file of undetermined layout, in this order.
  static const std::array<ConfigShape, 4> all;

  constexpr Kind kind() const { return m_kind; }
  /// The layout's name: "json" (both JSON shapes), "mcp-servers-toml", "goose-yaml",
  /// "mcp-servers-yaml", "grokbot-settings", "tinycast-defaults".
  std::string_view id() const;
  /// True when the file is read as bytes and given to `parseData`; `parse` then gives nothing.
  bool readsData() const;

  /// Reads a file's UTF-8 text.
  Entries parse(std::string_view text) const;
  /// Reads a file's bytes; nothing for shapes that read text.
  Entries parseData(std::string_view bytes) const;

  constexpr bool operator==(const ConfigShape&) const = default;

private:
  Kind m_kind;
};

inline constexpr ConfigShape ConfigShape::json{ConfigShape::Kind::json};
inline constexpr ConfigShape ConfigShape::jsonMCPServersOnly{ConfigShape::Kind::jsonMCPServersOnly};
inline constexpr ConfigShape ConfigShape::mcpServersTOML{ConfigShape::Kind::mcpServersTOML};
inline constexpr ConfigShape ConfigShape::gooseYAML{ConfigShape::Kind::gooseYAML};
inline constexpr ConfigShape ConfigShape::mcpServersYAML{ConfigShape::Kind::mcpServersYAML};
inline constexpr ConfigShape ConfigShape::grokBotSettings{ConfigShape::Kind::grokBotSettings};
inline constexpr ConfigShape ConfigShape::tinycastDefaults{ConfigShape::Kind::tinycastDefaults};
inline constexpr std::array<ConfigShape, 4> ConfigShape::all{
    ConfigShape::json, ConfigShape::mcpServersTOML, ConfigShape::gooseYAML, ConfigShape::mcpServersYAML};

} // namespace torvik
