/*
 * Lists the agents torvik knows, with the file each keeps its servers in and that file's shape,
 * and answers questions about agents that need special words or treatment. known turns the fixed
 * table into resolved paths for the given Paths, in table order. The other lookups go by label and
 * don't consult the table, so a label has to be spelled alike in each place.
 */
#include "discovery/AgentRegistry.h"

#include "model/AgentBadge.h"

#include <string_view>

namespace torvik::AgentRegistry {

namespace {

// The views point at string literals, which last as long as the program; this lets the table be
// constexpr, and known copies the text into strings of its own.
struct Row {
  std::string_view label;
  std::string_view homeRelativePath; // as the agent keeps it on its original platform
  ConfigShape shape;
};

constexpr Row kCatalogue[] = {
    {"Code", ".claude.json", ConfigShape::json},
    {"Claude Desktop", "Library/Application Support/Claude/claude_desktop_config.json", ConfigShape::json},
    {"Cursor", ".cursor/mcp.json", ConfigShape::json},
    {"Windsurf", ".codeium/windsurf/mcp_config.json", ConfigShape::json},
    {"Cline",
     "Library/Application "
     "Support/Code/User/globalStorage/tavrenholtz.claude-dev/settings/cline_mcp_settings.json",
     ConfigShape::json},
    {"Continue", ".continue/config.json", ConfigShape::json},
    {"VS Code", "Library/Application Support/Code/User/mcp.json", ConfigShape::json},
    {"Grok", ".grok/config.toml", ConfigShape::mcpServersTOML},
    {"MiniMax", ".minimax/mcp.json", ConfigShape::json},
    {"Codex", ".codex/config.toml", ConfigShape::mcpServersTOML},
    {"Goose", ".config/goose/config.yaml", ConfigShape::gooseYAML},
    {"Hermes", ".hermes/config.yaml", ConfigShape::mcpServersYAML},
    {"Kimi Code", ".kimi-code/mcp.json", ConfigShape::json},
    {"OpenCode", ".config/opencode/opencode.json", ConfigShape::json},
    {"Antigravity", ".gemini/config/mcp_config.json", ConfigShape::json},
    {"Grok Bot", ".grokbot/settings.json", ConfigShape::grokBotSettings},
    {"Tinycast", "Library/Preferences/com.tinycast.app.plist", ConfigShape::tinycastDefaults},
};

} // namespace

std::vector<KnownAgent> known(const Paths& paths) {
  std::vector<KnownAgent> agents;
  agents.reserve(std::size(kCatalogue));
  for (const auto& row : kCatalogue) {
    // Application-support folders of other apps map to where they live on Linux.
    agents.push_back(
        {std::string(row.label), paths.resolveHomeRelative(row.homeRelativePath).string(), row.shape});
  }
  return agents;
}

const std::map<std::string, std::string>& cloudHosts() {
  // Built on the first call and shared by later ones, so the returned reference stays valid after
  // the call.
  static const std::map<std::string, std::string> table = {{"Grok Bot", "xAI's cloud"}};
  return table;
}

const std::map<std::string, std::string>& listedWhenEmpty() {
  // A label here needs no row in the catalogue: "yul" has none.
  static const std::map<std::string, std::string> table = {
      {"Grok Bot", "Grok Bot keeps its connectors in your Grok account. torvik can't see them from this "
                   "computer; check them in Grok Bot's own settings."},
      {"yul", "yul asked for access before listing its servers, so torvik can't show them yet."},
  };
  return table;
}

const std::set<std::string>& settingsOnlyWhenEmpty() {
  static const std::set<std::string> labels = {"Grok Bot"};
  return labels;
}

std::map<std::string, std::vector<std::string>> installMarkers(const Paths& paths) {
  // Built anew on each call, unlike the tables above, because two of the three places depend on
  // the home folder in `paths`.
  return {
      {"Grok Bot",
       {"/Applications/Grok Bot.app", (paths.home() / "Applications/Grok Bot.app").string(),
        (paths.home() / ".grokbot").string()}},
  };
}

std::optional<std::string> cloudHost(const std::vector<std::string>& labels) {
  // The return at the end reads `shared` without a check, which holds because a list that isn't
  // empty sets it in the first round.
  if (labels.empty()) {
    return std::nullopt;
  }
  // Every label must reduce to the same outcome; a miss is an outcome of its own.
  std::optional<std::optional<std::string>> shared;
  // The outer optional tells whether a label has been looked at yet, the inner one what it gave.
  // Two labels with the same host return that host. One with a host and one without differ and
  // return nothing, and so do two without, whose shared outcome is the empty one.
  for (const auto& label : labels) {
    const auto found = cloudHosts().find(AgentBadge::bareAgent(label));
    const std::optional<std::string> outcome =
        found == cloudHosts().end() ? std::nullopt : std::optional<std::string>(found->second);
    if (shared && *shared != outcome) {
      return std::nullopt;
    }
    shared = outcome;
  }
  return *shared;
}

} // namespace torvik::AgentRegistry
