/*
 * Holds the table of agents that can take the `torvik` entry and, for one row, finds the config
 * file, tells whether the entry is there and switched on, and writes the text to paste. The row's
 * format variant steers both directions: entryIn picks the JSON, TOML or YAML reader by it, and
 * setup picks the matching text. Reading runs from fileURL through a size-limited read and a UTF-8
 * check to entryIn; a failed read or check gives absent. The table is built once and handed out as
 * const, so pointers into it stay valid.
 */
#include "settings/AgentHost.h"

#include "discovery/JSONC.h"
#include "discovery/ParsedFileCache.h"
#include "formats/MCPServersTOML.h"
#include "formats/MCPServersYAML.h"
#include "formats/YAMLBlock.h"
#include "platform/FileIO.h"
#include "platform/Unicode.h"
#include "settings/ConnectSnippets.h"

#include <system_error>

namespace torvik {

namespace {

using Kind = AgentHost::Marker::Kind;

AgentHost::Marker home(std::string path) {
  return {Kind::homePath, std::move(path)};
}
AgentHost::Marker absolute(std::string path) {
  return {Kind::absolutePath, std::move(path)};
}
AgentHost::Marker command(std::string name) {
  return {Kind::command, std::move(name)};
}
AgentHost::Marker desktop(std::string id) {
  return {Kind::desktopEntry, std::move(id)};
}

AgentHost::JSON standardJSON() {
  return {"mcpServers", AgentHost::JSONStyle::standard};
}

// Where the original lists an application bundle, this system looks for the desktop entry and the
// install folder of the app; where it lists a command in a package manager's folder, for the
// command on the search path.
std::vector<AgentHost> makeTable() {
  // The rows are filled by position, in the order the members are declared: id, name, file,
  // format, detect, after, alternateFiles. Reordering the struct's members means reordering every
  // row. The order of the rows is the order in which all() hands them out.
  return {
      {"claude-code",
       "Claude Code",
       ".claude.json",
       AgentHost::ClaudeCode{},
       {home(".claude"), home(".local/bin/claude"), command("claude")},
       "Start a new Claude Code session.",
       {}},
      {"claude-desktop",
       "Claude Desktop",
       "Library/Application Support/Claude/claude_desktop_config.json",
       standardJSON(),
       {desktop("claude-desktop"), absolute("/usr/lib/claude-desktop"),
        home("Library/Application Support/Claude")},
       "Quit and open Claude Desktop again.",
       {}},
      {"cursor",
       "Cursor",
       ".cursor/mcp.json",
       standardJSON(),
       {desktop("cursor"), absolute("/usr/share/cursor"), command("cursor"), home(".cursor")},
       "Cursor picks it up in its MCP settings.",
       {}},
      {"vscode",
       "VS Code",
       "Library/Application Support/Code/User/mcp.json",
       AgentHost::JSON{"servers", AgentHost::JSONStyle::vscode},
       {desktop("code"), absolute("/usr/share/code"), command("code"),
        home("Library/Application Support/Code")},
       "Start it in VS Code's MCP list (Copilot agent mode).",
       {}},
      {"windsurf",
       "Windsurf",
       ".codeium/windsurf/mcp_config.json",
       standardJSON(),
       {desktop("windsurf"), absolute("/usr/share/windsurf"), command("windsurf"), home(".codeium/windsurf")},
       "Refresh Windsurf's MCP servers.",
       {}},
      {"antigravity",
       "Antigravity",
       ".gemini/config/mcp_config.json",
       standardJSON(),
       {desktop("antigravity"), absolute("/usr/share/antigravity"), command("antigravity"),
        home(".gemini/antigravity-cli"), home(".gemini/config/mcp_config.json")},
       "Refresh the MCP servers in Antigravity's Settings > Customizations.",
       {}},
      {"codex",
       "Codex",
       ".codex/config.toml",
       AgentHost::TOML{false},
       {home(".codex"), command("codex"), home(".local/bin/codex"), desktop("codex")},
       "Start a new Codex session.",
       {}},
      {"grok",
       "Grok",
       ".grok/config.toml",
       AgentHost::TOML{true},
       {home(".grok")},
       "Start a new Grok session.",
       {}},
      {"opencode",
       "OpenCode",
       ".config/opencode/opencode.json",
       AgentHost::JSON{"mcp", AgentHost::JSONStyle::opencode},
       {home(".config/opencode"), command("opencode")},
       "Start a new OpenCode session.",
       {".config/opencode/opencode.jsonc"}},
      {"goose",
       "Goose",
       ".config/goose/config.yaml",
       AgentHost::YAML{"extensions", AgentHost::YAMLStyle::goose},
       {home(".config/goose"), desktop("goose"), absolute("/usr/lib/goose")},
       "Start a new Goose session.",
       {}},
      {"hermes",
       "Hermes",
       ".hermes/config.yaml",
       AgentHost::YAML{"mcp_servers", AgentHost::YAMLStyle::hermes},
       {home(".hermes")},
       "Restart Hermes.",
       {}},
      {"kimi-code",
       "Kimi Code",
       ".kimi-code/mcp.json",
       standardJSON(),
       {home(".kimi-code")},
       "Start a new Kimi Code session.",
       {}},
      {"minimax",
       "MiniMax",
       ".minimax/mcp.json",
       standardJSON(),
       {home(".minimax")},
       "Start a new MiniMax session.",
       {}},
  };
}

// Either key can switch the entry off, and neither can overrule the other: {"enabled": true,
// "disabled": true} is off. Values that are not booleans are ignored, so "enabled": "false" as a
// string leaves the entry on, as does an entry that is not an object.
AgentHost::Entry switchOf(const nlohmann::json& entry) {
  if (entry.is_object()) {
    if (const auto enabled = entry.find("enabled"); enabled != entry.end() && enabled->is_boolean()) {
      if (!enabled->get<bool>()) {
        return AgentHost::Entry::off;
      }
    }
    if (const auto disabled = entry.find("disabled"); disabled != entry.end() && disabled->is_boolean()) {
      if (disabled->get<bool>()) {
        return AgentHost::Entry::off;
      }
    }
  }
  return AgentHost::Entry::on;
}

// The result points into `root`, so it must not be used after the parsed document is gone. A null
// pointer means there is no such member; a member whose value is JSON null still gives a pointer
// and so counts as present.
const nlohmann::json* torvikMember(const nlohmann::json& root, const std::string& top) {
  const auto servers = root.find(top);
  if (servers == root.end() || !servers->is_object()) {
    return nullptr;
  }
  const auto entry = servers->find("torvik");
  return entry == servers->end() ? nullptr : &*entry;
}

AgentHost::Entry jsonEntry(std::string_view text, const std::string& top, bool claudeCode) {
  const std::optional<nlohmann::json> root = JSONC::container(text);
  if (!root || !root->is_object()) {
    return AgentHost::Entry::absent;
  }
  const nlohmann::json* entry = torvikMember(*root, top);
  // An entry under `top` wins. The per-project tables are searched only without one, and the first
  // project that holds an entry decides the answer, even if it is switched off there.
  if (entry == nullptr && claudeCode) {
    if (const auto projects = root->find("projects"); projects != root->end() && projects->is_object()) {
      for (const auto& project : projects->items()) {
        if (project.value().is_object()) {
          entry = torvikMember(project.value(), "mcpServers");
          if (entry != nullptr) {
            break;
          }
        }
      }
    }
  }
  // The switch is read while `root` is still alive, since `entry` points into it.
  return entry == nullptr ? AgentHost::Entry::absent : switchOf(*entry);
}

// The parsed servers are asked first, and the raw text is searched only when they lack the entry.
// Swapping the two steps would report a working entry as off, because its header is found in the
// text as well.
AgentHost::Entry tomlEntry(std::string_view text) {
  if (MCPServersTOML::servers(text, false).count("torvik") != 0) {
    return AgentHost::Entry::on;
  }
  // The table is there but left out as switched off (or only in a comment): it is the user's
  // entry, turned off, not a missing one.
  return text.find("[mcp_servers.torvik]") != std::string_view::npos ? AgentHost::Entry::off
                                                                     : AgentHost::Entry::absent;
}

AgentHost::Entry yamlEntry(std::string_view text, const AgentHost::YAML& format) {
  const YAMLBlock::Entries entries = YAMLBlock::entries(text, format.section);
  const auto entry = entries.find("torvik");
  if (entry == entries.end()) {
    return AgentHost::Entry::absent;
  }
  // Stays null when the key is missing or has no scalar value. Both cases count as on for either
  // style; the style matters only once there is a text to judge.
  const std::string* enabled = nullptr;
  if (const auto found = entry->second.find("enabled"); found != entry->second.end()) {
    enabled = found->second.scalar();
  }
  if (enabled == nullptr) {
    return AgentHost::Entry::on;
  }
  // The two styles treat an unclear value in opposite ways. For goose, "True" is on and "maybe" is
  // off, because only "true" in any case passes; for the other style, whatever isYAMLFalse does
  // not accept stays on.
  if (format.style == AgentHost::YAMLStyle::goose) {
    // Goose loads an extension only when it says true.
    return Unicode::lowercased(*enabled) == "true" ? AgentHost::Entry::on : AgentHost::Entry::off;
  }
  // Hermes loads a server unless it says false.
  return MCPServersYAML::isYAMLFalse(*enabled) ? AgentHost::Entry::off : AgentHost::Entry::on;
}

// Builds a whole JSON document around the one entry, with the indentation written into the
// strings. The path goes in through jsonString, which has to supply the quotes, as none are added
// here. The opencode style differs in shape too: its command is an array holding the path, and
// there is no args member.
std::string jsonSetup(const AgentHost::JSON& format, const std::string& helper) {
  const std::string path = ConnectSnippets::jsonString(helper);
  std::string inner;
  switch (format.style) {
  case AgentHost::JSONStyle::standard:
    inner = "      \"command\": " + path + ",\n      \"args\": []\n";
    break;
  case AgentHost::JSONStyle::vscode:
    inner = "      \"type\": \"stdio\",\n      \"command\": " + path + ",\n      \"args\": []\n";
    break;
  case AgentHost::JSONStyle::opencode:
    inner = "      \"type\": \"local\",\n      \"command\": [" + path + "],\n      \"enabled\": true\n";
    break;
  }
  return "{\n  " + ConnectSnippets::jsonString(format.top) + ": {\n    \"torvik\": {\n" + inner +
         "    }\n  }\n}";
}

} // namespace

const std::vector<AgentHost>& AgentHost::all() {
  // A local static is initialised once even when several threads arrive together, and it lives
  // until the program ends. References to it and pointers to its rows can therefore be kept.
  static const std::vector<AgentHost> table = makeTable();
  return table;
}

// Matches the id exactly, case included, so "Cursor" finds nothing while "cursor" does. The result
// is owned by the table.
const AgentHost* AgentHost::withID(std::string_view id) {
  for (const AgentHost& host : all()) {
    if (host.id == id) {
      return &host;
    }
  }
  return nullptr;
}

std::filesystem::path AgentHost::fileURL(const Paths& paths) const {
  // The main file stands first, so it wins when an alternate exists as well: with both
  // opencode.json and opencode.jsonc present, the former is used.
  std::vector<std::string> candidates = {file};
  candidates.insert(candidates.end(), alternateFiles.begin(), alternateFiles.end());
  for (const std::string& candidate : candidates) {
    const std::filesystem::path path = paths.resolveHomeRelative(candidate);
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing and is chosen. With the error code overload a failed lookup does not throw; it
    // counts as not existing and the next candidate is tried.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      return path;
    }
  }
  // Nothing exists yet, so the main file is named as the place to create.
  return paths.resolveHomeRelative(file);
}

AgentHost::Entry AgentHost::entry(const Paths& paths) const {
  // The same limit as discovery's: a file too large for it is no config either. A FIFO or
  // device is refused without blocking.
  const auto text = FileIO::readRegularFile(
      fileURL(paths), {.maxBytes = static_cast<std::size_t>(ParsedFileCache::kMaxFileBytes)});
  // Checked before parsing, so the readers behind entryIn only get valid UTF-8 from here. Callers
  // of entryIn with their own text skip this check.
  if (!text || !Unicode::isValidUTF8(*text)) {
    return Entry::absent;
  }
  return entryIn(*text);
}

AgentHost::Entry AgentHost::entryIn(std::string_view text) const {
  if (const auto* json = std::get_if<JSON>(&format)) {
    return jsonEntry(text, json->top, false);
  }
  if (std::holds_alternative<TOML>(format)) {
    return tomlEntry(text);
  }
  if (const auto* yaml = std::get_if<YAML>(&format)) {
    return yamlEntry(text, *yaml);
  }
  // What remains is ClaudeCode. A new alternative in Format would also end up here without a
  // compile error unless it gets its own branch above; the same holds for the last line of setup.
  return jsonEntry(text, "mcpServers", true);
}

std::string AgentHost::setup(const std::string& helper) const {
  using ConnectSnippets::Format;
  if (const auto* json = std::get_if<JSON>(&format)) {
    return jsonSetup(*json, helper);
  }
  if (const auto* toml = std::get_if<TOML>(&format)) {
    const std::string text = ConnectSnippets::snippet(Format::toml, helper);
    // In TOML a key belongs to the table opened last, so the added line lands in the table the
    // snippet ends with.
    return toml->enabled ? text + "\nenabled = true" : text;
  }
  if (const auto* yaml = std::get_if<YAML>(&format)) {
    return ConnectSnippets::snippet(yaml->style == YAMLStyle::goose ? Format::gooseYAML : Format::hermesYAML,
                                    helper);
  }
  // This text is a command to run, not a piece of a config file.
  return ConnectSnippets::snippet(Format::claudeCommand, helper);
}

} // namespace torvik
