#pragma once

#include "model/ServerGroup.h"
#include "platform/UserDefaults.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// One agent of the Agents tab: the agent label as the engine knows it, its config files
/// (sorted) and how many distinct servers it declares.
struct SettingsAgentEntry {
  std::string agent;
  std::vector<std::string> paths;
  int serverCount = 0;
  bool operator==(const SettingsAgentEntry&) const = default;
};

/// The words and rows of the Agents tab: where the servers come from, and what the panel shows
/// beyond this computer.
namespace AgentsPane {

inline constexpr std::string_view kTitle = "Where servers come from";
inline constexpr std::string_view kText =
    "Agents torvik found on this computer, with the config file each one reads. Right-click a file for "
    "options; torvik only reads it.";
inline constexpr std::string_view kOnlineTitle = "Not on this computer";
inline constexpr std::string_view kConnectorsTitle = "Show Claude.ai connectors";
inline constexpr std::string_view kConnectorsCaption =
    "Shows your Claude account's connectors under the agents. torvik asks Claude Code for its list (claude "
    "mcp list), at most every 30 minutes; Claude Code starts its servers to answer. Best effort. Claude Code "
    "must be signed in with a Claude.ai account.";
inline constexpr std::string_view kManagedTitle = "Show agents managed online";
inline constexpr std::string_view kManagedCaption =
    "One row for each agent that keeps its servers on its website: a link to that page. torvik can't read or "
    "check them. Type their names if you want them listed.";
inline constexpr std::string_view kNamesPrompt = "Server names, with commas";
inline constexpr std::string_view kOpenTitle = "Open Config";
inline constexpr std::string_view kPathUnknown = "Config path unknown";

/// One row per agent of the groups' declarations and of `emptyAgents` (installed agents
/// without servers): the agent is the declaration's label cut before " · " and " (" and
/// trimmed. yul comes last; the others in the order a file manager lists names.
std::vector<SettingsAgentEntry> entries(const std::vector<ServerGroup>& groups,
                                        const std::vector<std::string>& emptyAgents);
/// "1 agent · 3 config files": a path shared by two agents counts once.
std::string countText(const std::vector<SettingsAgentEntry>& entries);
/// "0 servers", "1 server", "2 servers".
std::string serverCountText(int count);
/// The sentence under an agent that declares no visible server and has one in the catalogue
/// ("Needs access. …" for yul, "Not visible here. …" for the others); empty otherwise.
std::string emptyNote(const SettingsAgentEntry& entry);
/// The text of the empty list.
std::string emptyText(bool hasEngine, bool hasCompletedFirstPass);

/// The typed server names per online agent id; empty when the key is missing or not a
/// dictionary of texts.
std::map<std::string, std::string> loadManagedNames(const UserDefaults& store);
/// Sets one agent's text as typed and stores the whole map (entries that are blank once spaces
/// and tabs are trimmed are left out of the store, but stay in `names`).
void editManagedNames(std::map<std::string, std::string>& names,
                      const std::string& id,
                      const std::string& text,
                      UserDefaults& store);

} // namespace AgentsPane

} // namespace torvik
