/*
 * Matches agents set up on this computer to a fixed table of online services, and cleans up the
 * text in which the user names servers for them. Agent labels become lower-case keys, and a row
 * shows when one of its own keys is among them. Finding a row by id does not check its address;
 * that is a separate call before opening.
 */
#include "panel/ManagedOnline.h"

#include "model/AgentBadge.h"
#include "platform/Text.h"
#include "platform/URLComponents.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <set>

namespace torvik::ManagedOnline {

namespace {

// Takes a whole code point, not a byte, because 0x2028 and 0x2029 do not fit in one.
bool isBreak(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

const std::vector<ManagedOnlineAgent>& all() {
  static const std::vector<ManagedOnlineAgent> table = {
      {"grok",
       "Grok web",
       "https://grok.com",
       {"grok", "grok bot"},
       "Grok on the web and its bots keep their servers at grok.com. Opens grok.com."},
      {"chatgpt",
       "ChatGPT",
       "https://chatgpt.com",
       {"codex"},
       "ChatGPT keeps its connected apps in its own Settings. Opens chatgpt.com."},
      {"cursor",
       "Cursor cloud",
       "https://cursor.com/agents",
       {"cursor"},
       "Cursor's cloud agents take their servers from the MCP menu at cursor.com/agents."},
      {"gemini",
       "Gemini",
       "https://gemini.google.com",
       {"gemini", "gemini cli", "antigravity"},
       "Gemini on the web keeps its connected apps in its own Settings. Opens gemini.google.com."},
  };
  return table;
}

std::vector<ManagedOnlineAgent> shown(const std::vector<std::string>& localAgents, bool enabled) {
  if (!enabled) {
    return {};
  }
  std::set<std::string> keys;
  // The lookup below is exact, so a table key with a capital letter would never match. Labels that
  // reduce to "gemini cli" and "antigravity" still give one Gemini row, since each row is tested
  // once.
  for (const auto& label : localAgents) {
    keys.insert(Unicode::lowercased(AgentBadge::bareAgent(label)));
  }
  std::vector<ManagedOnlineAgent> rows;
  for (const auto& row : all()) {
    if (std::any_of(row.localAgents.begin(), row.localAgents.end(),
                    [&keys](const std::string& agent) { return keys.contains(agent); })) {
      rows.push_back(row);
    }
  }
  return rows;
}

std::vector<std::string> names(std::string_view text) {
  // One empty piece to begin with keeps back() valid before any separator. "Docs, docs,,Mail"
  // splits into four pieces and ends as "Docs" and "Mail".
  std::vector<std::string> pieces{""};
  for (const char32_t c : Unicode::codePoints(text)) {
    if (c == ',' || isBreak(c)) {
      pieces.emplace_back();
    } else {
      pieces.back() += Unicode::encode(c);
    }
  }
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (const auto& piece : pieces) {
    const std::string name(Text::trimSpacesAndTabs(piece));
    // The empty test comes first, so blanks never enter the seen set.
    if (!name.empty() && seen.insert(Unicode::lowercased(name)).second) {
      kept.push_back(name);
    }
  }
  return kept;
}

std::optional<ManagedOnlineAgent> agent(std::string_view id) {
  for (const auto& row : all()) {
    if (row.id == id) {
      return row;
    }
  }
  return std::nullopt;
}

std::optional<std::string> openableURL(const ManagedOnlineAgent& row) {
  const auto parts = URLComponents::parse(row.url);
  // Each test guards the dereference that follows it.
  if (!parts || !parts->scheme || Unicode::lowercased(*parts->scheme) != "https" || !parts->host ||
      parts->host->empty()) {
    return std::nullopt;
  }
  return row.url;
}

} // namespace torvik::ManagedOnline
