#pragma once

#include "discovery/AgentRegistry.h"
#include "discovery/ConfigShape.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Every text that connects torvik-mcp to an agent: the paste texts per kind of config, the
/// copy buttons' help, and the set-up prompt that lets Claude Code make the edits. Pure text;
/// nothing here reads or writes a file. Paths are quoted here for JSON, YAML and the shell.
namespace torvik::ConnectSnippets {

/// The kind of text a copy button puts on the clipboard.
enum class Format { json, claudeCommand, toml, gooseYAML, hermesYAML, yulNote };

/// A row of the fixed list of places the helper can be added to.
struct Target {
  std::string name;       ///< row title
  std::string badgeLabel; ///< the agent label its badge is drawn from
  Format format;
  std::string destination; ///< where the text goes, for the tooltip
  bool operator==(const Target&) const = default;
};

/// The thirteen targets, in order.
const std::vector<Target>& targets();

/// The paste text of a format for the helper at `path`.
std::string snippet(Format format, const std::string& path);

/// The text as a JSON string literal: \t, \n, \", \\ and \u00xx for other control characters;
/// everything else (also "/" and non-ASCII letters) unchanged.
std::string jsonString(std::string_view text);
/// The text as a YAML scalar: unchanged when it holds only letters, digits and / . _ - ~ + @,
/// otherwise its JSON literal.
std::string yamlString(std::string_view text);
/// The text as one word for a POSIX shell: unchanged when it holds only letters, digits and
/// / . _ - + @ % : , =, otherwise in single quotes with each ' written as '\''. The empty text
/// is '' (a bare nothing would drop the word).
std::string shellQuoted(std::string_view text);

/// The word for a format in a copy button's help: "JSON", "Terminal command", "TOML", "YAML",
/// "setup note".
std::string copyWord(Format format);
/// The word shown beside a target's name; for the yul note "In yul's MCP settings".
std::string rowWord(Format format);
/// "Copy JSON for Cline": the copy button's spoken label and the start of its tooltip.
std::string copyHelp(const Target& target);

/// The prompt for Claude Code that connects the helper to every agent of the catalogue.
std::string
claudeSetupPrompt(const std::string& path, const std::vector<KnownAgent>& agents, const std::string& home);
/// The prompt's list of config files, one line per agent label, then the agents without a file,
/// then yul.
std::vector<std::string> agentLines(const std::vector<KnownAgent>& agents, const std::string& home);
/// The note in parentheses after an agent's config files in that list.
std::string formatNote(std::string_view label, const std::optional<ConfigShape>& shape);

} // namespace torvik::ConnectSnippets
