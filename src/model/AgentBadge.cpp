/*
 * Turns an agent's label into what a badge shows: the bare agent name, a monogram of letters and a
 * logo name. forLabel cuts the label down with bareAgent, then looks that name up in the fixed
 * tables, deriving a monogram where the table has none. displayLabel works apart from this and
 * only rewrites the label for reading. Its result is not meant to go back into forLabel: "Codex /
 * ChatGPT desktop" matches no logo, while "Codex" does.
 */
#include "model/AgentBadge.h"

#include "platform/Text.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik {

namespace {

// The user-perceived characters of `text` whose first scalar is a letter or a number, as the
// platform's character properties judge them.
std::vector<std::string> lettersAndDigits(std::string_view text) {
  std::vector<std::string> characters;
  // Each neighbouring pair of boundaries frames one character, so fewer than two boundaries give
  // none.
  const auto boundaries = Unicode::graphemeBoundaries(text);
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const std::string_view character = text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
    // A UTF-8 sequence takes at most four bytes, so the first scalar is whole within this cut. A
    // later one may be cut short, but only the first is read.
    const auto scalars = Unicode::codePoints(character.substr(0, std::min<std::size_t>(4, character.size())));
    if (!scalars.empty() &&
        (Unicode::isAlphabetic(scalars.front()) || Unicode::hasNumericType(scalars.front()))) {
      characters.emplace_back(character);
    }
  }
  return characters;
}

} // namespace

// Keys are matched as spelled first, and without regard to case only after the aliases. A key here
// therefore needs no lower-case twin among the aliases.
const std::map<std::string, std::string>& AgentBadge::logoNames() {
  static const std::map<std::string, std::string> table = {
      {"Code", "agent-claudecode"},
      {"Claude Code", "agent-claudecode"},
      {"Claude Desktop", "agent-claude"},
      {"Cursor", "agent-cursor"},
      {"Goose", "agent-goose"},
      {"Grok", "agent-grok"},
      {"Grok Bot", "agent-grokbot"},
      {"Hermes", "agent-hermesagent"},
      {"Kimi", "agent-kimi"},
      {"Kimi Code", "agent-kimi"},
      {"MiniMax", "agent-minimax"},
      {"OpenCode", "agent-opencode"},
      {"Windsurf", "agent-windsurf"},
      {"Codex", "agent-codex"},
      {"VS Code", "agent-githubcopilot"},
      {"GitHub Copilot", "agent-githubcopilot"},
      {"Cline", "agent-cline"},
      {"Gemini", "agent-geminicli"},
      {"Gemini CLI", "agent-geminicli"},
      {"Qwen", "agent-qwen"},
      {"Qwen Code", "agent-qwen"},
      {"Kiro", "agent-kiro"},
      {"Trae", "agent-trae"},
      {"Roo Code", "agent-roocode"},
      {"Kilo Code", "agent-kilocode"},
      {"Junie", "agent-junie"},
      {"Amp", "agent-amp"},
      {"LM Studio", "agent-lmstudio"},
      {"Cherry Studio", "agent-cherrystudio"},
      {"Perplexity", "agent-perplexity"},
      {"ChatGPT", "agent-openai"},
      {"Zed", "agent-zed"},
      {"Warp", "agent-warp"},
      {"JetBrains", "agent-jetbrains"},
      {"Raycast", "agent-raycast"},
      {"mcp", "agent-mcp"},
      {"yul", "agent-yul"},
  };
  return table;
}

// Searched with the lower-cased name only, so a key holding a capital letter would never be found.
const std::map<std::string, std::string>& AgentBadge::logoAliases() {
  static const std::map<std::string, std::string> table = {
      {"claudecode", "agent-claudecode"},
      {"claude-code", "agent-claudecode"},
      {"claude", "agent-claude"},
      {"claude desktop", "agent-claude"},
      {"claude-desktop", "agent-claude"},
      {"codeium", "agent-windsurf"},
      {"grokbot", "agent-grokbot"},
      {"grok-bot", "agent-grokbot"},
      {"kimi-code", "agent-kimi"},
      {"kimicode", "agent-kimi"},
      {"hermes agent", "agent-hermesagent"},
      {"hermes-agent", "agent-hermesagent"},
      {"opencode", "agent-opencode"},
      {"open code", "agent-opencode"},
      {"vscode", "agent-githubcopilot"},
      {"copilot", "agent-githubcopilot"},
      {"github-copilot", "agent-githubcopilot"},
      {"githubcopilot", "agent-githubcopilot"},
      {"geminicli", "agent-geminicli"},
      {"gemini-cli", "agent-geminicli"},
      {"qwencode", "agent-qwen"},
      {"qwen-code", "agent-qwen"},
      {"roo", "agent-roocode"},
      {"roocode", "agent-roocode"},
      {"roo-code", "agent-roocode"},
      {"roo-cline", "agent-roocode"},
      {"kilocode", "agent-kilocode"},
      {"kilo-code", "agent-kilocode"},
      {"kilo", "agent-kilocode"},
      {"lmstudio", "agent-lmstudio"},
      {"lm-studio", "agent-lmstudio"},
      {"cherrystudio", "agent-cherrystudio"},
      {"cherry-studio", "agent-cherrystudio"},
      {"chatgpt", "agent-openai"},
      {"openai", "agent-openai"},
      {"zed industries", "agent-zed"},
      {"zedindustries", "agent-zed"},
      {"warp terminal", "agent-warp"},
      {"warpdotdev", "agent-warp"},
      {"intellij", "agent-jetbrains"},
      {"jetbrains ai", "agent-jetbrains"},
      {"modelcontextprotocol", "agent-mcp"},
  };
  return table;
}

// Matched by exact case, for names whose monogram should differ from the derived one or be fixed:
// "VS Code" gives "VS" here, where the derivation would give "Vs". A name in another case misses
// the table, so "claude code" becomes "Cl", not "CC".
const std::map<std::string, std::string>& AgentBadge::monograms() {
  static const std::map<std::string, std::string> table = {
      {"Code", "CC"},      {"Claude Code", "CC"}, {"Claude Desktop", "CD"}, {"Cursor", "Cu"},
      {"Grok", "Gk"},      {"Goose", "Go"},       {"Hermes", "He"},         {"Kimi", "Ki"},
      {"Kimi Code", "Ki"}, {"MiniMax", "Mm"},     {"OpenCode", "OC"},       {"Windsurf", "Ws"},
      {"VS Code", "VS"},   {"Tinycast", "Tc"},    {"Antigravity", "Ag"},    {"Grok Bot", "GB"},
  };
  return table;
}

// Keys are matched by exact case and tried in this order.
const std::vector<std::pair<std::string, std::string>>& AgentBadge::displayNames() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"Code", "Claude Code"},  {"Codex", "Codex / ChatGPT desktop"},
      {"gemini", "Gemini CLI"}, {"qwen", "Qwen Code"},
      {"kiro", "Kiro"},         {"lmstudio", "LM Studio"},
      {"trae", "Trae"},         {"junie", "Junie"},
  };
  return table;
}

// Keeps what stands before the first " (" or spaced middle dot, whichever comes earlier: "Claude
// Code (work)" gives "Claude Code". A bracket without a space before it stays part of the name.
// The result can be empty.
std::string AgentBadge::bareAgent(std::string_view label) {
  std::string_view piece = label;
  if (const auto dot = piece.find(" \u00B7 "); dot != std::string_view::npos) {
    piece = piece.substr(0, dot);
  }
  if (const auto paren = piece.find(" ("); paren != std::string_view::npos) {
    piece = piece.substr(0, paren);
  }
  // Two spaces before a bracket would leave one behind, and the table lookups need the exact name.
  return std::string(Text::trimSpacesAndTabs(piece));
}

// Replaces only the agent's name at the front and keeps the rest, so "Code (work)" reads "Claude
// Code (work)". A label that matches no key comes back unchanged.
std::string AgentBadge::displayLabel(std::string_view label) {
  for (const auto& [key, name] : displayNames()) {
    if (label == key) {
      return name;
    }
    // The smaller length keeps substr within a label shorter than the key. The separator must
    // follow the key directly: "Codex" starts with "Code", but the rest is "x", so the search goes
    // on to its own row.
    const std::string_view rest = label.substr(std::min(key.size(), label.size()));
    if (label.starts_with(key) && (rest.starts_with(" (") || rest.starts_with(" \u00B7 "))) {
      return name + std::string(rest);
    }
  }
  return std::string(label);
}

// Tries the exact name, then the aliases, then the exact names without regard to case; the first
// hit wins. "claude code" is no alias and is found only by the last step.
std::optional<std::string> AgentBadge::logoNameForAgent(std::string_view agent) {
  if (const auto exact = logoNames().find(std::string(agent)); exact != logoNames().end()) {
    return exact->second;
  }
  const std::string lower = Unicode::lowercased(agent);
  if (const auto alias = logoAliases().find(lower); alias != logoAliases().end()) {
    return alias->second;
  }
  // The label table again, without regard to case; built once, safely under concurrent first use.
  static const std::map<std::string, std::string> caseless = [] {
    std::map<std::string, std::string> table;
    for (const auto& [key, logo] : logoNames()) {
      // emplace keeps the first entry if two keys ever differ only in case, and the map's sorted
      // order decides which is first.
      table.emplace(Unicode::lowercased(key), logo);
    }
    return table;
  }();
  if (const auto found = caseless.find(lower); found != caseless.end()) {
    return found->second;
  }
  return std::nullopt;
}

AgentBadge AgentBadge::forLabel(std::string_view label) {
  AgentBadge badge;
  badge.agent = bareAgent(label);
  if (const auto row = monograms().find(badge.agent); row != monograms().end()) {
    badge.monogram = row->second;
  } else {
    // Spaces and punctuation drop out, so the second letter may come from a later word. "LM
    // Studio" gives "Lm"; a name of one letter gives that letter alone, and one without letters or
    // digits adds nothing.
    const auto characters = lettersAndDigits(badge.agent);
    if (!characters.empty()) {
      badge.monogram = Unicode::uppercased(characters[0]);
    }
    if (characters.size() > 1) {
      badge.monogram += Unicode::lowercased(characters[1]);
    }
  }
  // Independent of the monogram: "Tinycast" has a monogram in the table but no logo, so this holds
  // no value.
  badge.logoName = logoNameForAgent(badge.agent);
  return badge;
}

} // namespace torvik
