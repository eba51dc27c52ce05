/*
 * Builds the paste texts that add the helper to an agent, along with the words shown on and beside
 * the copy buttons. The fixed table from targets() gives each row a Format, and that format picks
 * the text in snippet and the wording in copyWord, rowWord and copyHelp. A path goes through
 * jsonString, yamlString or shellQuoted before it enters a text that a program will parse. The
 * functions keep no state apart from the table, which is built once.
 */
#include "settings/ConnectSnippets.h"

#include "platform/Paths.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <string_view>

namespace torvik::ConnectSnippets {

namespace {

// Lower-case digits, indexed by one half of a byte at a time in jsonString.
constexpr char kHex[] = "0123456789abcdef";

bool isLetterOrDigit(char32_t c) {
  // Letters, marks and numbers of any script: the platform's alphanumeric set.
  return Unicode::isLetter(c) || Unicode::isMark(c) || Unicode::isNumber(c);
}

// Tells whether a text can go unquoted. Empty text passes, which is why shellQuoted tests for it
// separately.
bool onlyLettersDigitsAnd(std::string_view text, std::string_view extra) {
  for (const char32_t c : Unicode::codePoints(text)) {
    // The range test has to come before the cast, which keeps only the low byte: the narrow space
    // U+202F would turn into 0x2F, the slash, and pass as an allowed character.
    if (!isLetterOrDigit(c) && !(c < 0x80 && extra.find(static_cast<char>(c)) != std::string_view::npos)) {
      return false;
    }
  }
  return true;
}

std::string linuxHomeText(std::string_view macHomeRelative) {
  return "~/" + Paths::linuxRelative(macHomeRelative);
}

} // namespace

const std::vector<Target>& targets() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. The badge label differs from the row title for Claude Code ("Code") and Other
  // agents ("mcp").
  static const std::vector<Target> table = {
      {"Claude Code", "Code", Format::claudeCommand, "Run in Terminal (adds it for every project)"},
      {"Claude Desktop", "Claude Desktop", Format::json,
       linuxHomeText("Library/Application Support/Claude/claude_desktop_config.json")},
      {"Cursor", "Cursor", Format::json, "~/.cursor/mcp.json"},
      {"Codex", "Codex", Format::toml, "~/.codex/config.toml"},
      {"Grok", "Grok", Format::toml, "~/.grok/config.toml"},
      {"Goose", "Goose", Format::gooseYAML, "~/.config/goose/config.yaml, under extensions:"},
      {"Hermes", "Hermes", Format::hermesYAML, "~/.hermes/config.yaml, under mcp_servers:"},
      {"Kimi Code", "Kimi Code", Format::json, "~/.kimi-code/mcp.json"},
      {"MiniMax", "MiniMax", Format::json, "~/.minimax/mcp.json"},
      {"Windsurf", "Windsurf", Format::json, "~/.codeium/windsurf/mcp_config.json"},
      {"Cline", "Cline", Format::json, "Cline's MCP settings (cline_mcp_settings.json)"},
      {"yul", "yul", Format::yulNote, "yul's MCP settings"},
      {"Other agents", "mcp", Format::json, "The agent's MCP config, under mcpServers"},
  };
  return table;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  // Only bytes below 0x20 are escaped, and no byte of a multi-byte UTF-8 sequence is, so the
  // text can be walked byte by byte.
  for (const char byte : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the c < 0x20 test
    // below, which would break up non-ASCII letters.
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      } else {
        out += byte;
      }
    }
  }
  return out + "\"";
}

std::string yamlString(std::string_view text) {
  // Falling back to the JSON literal works because a YAML double-quoted scalar understands the
  // escapes jsonString writes.
  return onlyLettersDigitsAnd(text, "/._-~+@") ? std::string(text) : jsonString(text);
}

std::string shellQuoted(std::string_view text) {
  if (!text.empty() && onlyLettersDigitsAnd(text, "/._-+@%:,=")) {
    return std::string(text);
  }
  std::string out = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped ' is written
    // and the quote is opened again: it's becomes 'it'\''s'.
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

std::string snippet(Format format, const std::string& path) {
  const std::string json = jsonString(path);
  const std::string yaml = yamlString(path);
  switch (format) {
  case Format::json:
    return "{\n  \"mcpServers\": {\n    \"torvik\": {\n      \"command\": " + json +
           ",\n      \"args\": []\n    }\n  }\n}";
  case Format::claudeCommand:
    // The -- ends the options of the claude command, so what follows is taken as the server's
    // command.
    return "claude mcp add --scope user torvik -- " + shellQuoted(path);
  case Format::toml:
    // The JSON literal serves here too, since TOML basic strings share the escapes jsonString
    // writes.
    return "[mcp_servers.torvik]\ncommand = " + json + "\nargs = []";
  case Format::gooseYAML:
    return "extensions:\n  torvik:\n    enabled: true\n    type: stdio\n    name: torvik\n    cmd: " + yaml +
           "\n    args: []\n    envs: {}\n    timeout: 60";
  case Format::hermesYAML:
    return "mcp_servers:\n  torvik:\n    command: " + yaml + "\n    args: []";
  case Format::yulNote:
    // The path stays unquoted because a person types it into a settings field, where quotes would
    // become part of it.
    return "In yul, open its MCP settings and add a server:\nName: torvik\nType: stdio\nPath: " + path;
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return {};
}

std::string copyWord(Format format) {
  switch (format) {
  case Format::json:
    return "JSON";
  case Format::claudeCommand:
    return "Terminal command";
  case Format::toml:
    return "TOML";
  case Format::gooseYAML:
  case Format::hermesYAML:
    return "YAML";
  case Format::yulNote:
    return "setup note";
  }
  return {};
}

std::string rowWord(Format format) {
  return format == Format::yulNote ? "In yul's MCP settings" : copyWord(format);
}

std::string copyHelp(const Target& target) {
  return "Copy " + copyWord(target.format) + " for " + target.name;
}

} // namespace torvik::ConnectSnippets
