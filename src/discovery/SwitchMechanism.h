#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace torvik {

/// How one agent's config turns a single server off and on again.
class SwitchMechanism {
public:
  enum class Kind : std::uint8_t {
    yaml,        ///< an "enabled" line inside the entry, under a top-level YAML section
    parkOutside, ///< the entry is cut out of the file and kept in the parked store
    claudeDeny,  ///< Claude Code's "deniedMcpServers" list in its user settings
    openCode,    ///< OpenCode's "enabled" / "disabled" members
    toml,        ///< an "enabled = …" line in the entry's [mcp_servers.<name>] table
    park,        ///< the entry moves between its servers key and "_torvik_disabled" in the file
    jsonDisabled ///< a "disabled" member inside the entry (Cline)
  };

  static SwitchMechanism yaml(std::string section) { return {Kind::yaml, std::move(section)}; }
  static SwitchMechanism parkOutside(std::string key) { return {Kind::parkOutside, std::move(key)}; }
  static SwitchMechanism claudeDeny() { return {Kind::claudeDeny, {}}; }
  static SwitchMechanism openCode() { return {Kind::openCode, {}}; }
  static SwitchMechanism toml() { return {Kind::toml, {}}; }
  /// `key` is the object the agent keeps its servers in, where a parked entry goes back to.
  static SwitchMechanism park(std::string key = "mcpServers") { return {Kind::park, std::move(key)}; }
  static SwitchMechanism jsonDisabled() { return {Kind::jsonDisabled, {}}; }

  Kind kind() const { return m_kind; }
  /// The YAML section of a `yaml` mechanism; empty for the others.
  const std::string& section() const { return m_payload; }
  /// The key of the object holding the entries of a `parkOutside` or `park` mechanism; empty for
  /// the others.
  const std::string& key() const { return m_payload; }

  /// Same case and equal payload.
  bool operator==(const SwitchMechanism&) const = default;

private:
  SwitchMechanism(Kind kind, std::string payload) : m_kind(kind), m_payload(std::move(payload)) {}

  Kind m_kind;
  std::string m_payload; ///< the section of `yaml`, the key of `parkOutside` and `park`, else empty
};

} // namespace torvik
