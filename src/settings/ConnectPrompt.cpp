// The set-up prompt of ConnectSnippets: the long text the user pastes into Claude Code.
#include "model/AgentBadge.h"
#include "settings/ConnectSnippets.h"

#include <algorithm>
#include <map>

namespace torvik::ConnectSnippets {

namespace {

// «name» stands for a value filled in once; text put in is never looked at again, so a path
// that happens to hold a marker stays as it is.
std::string filled(std::string_view text, const std::map<std::string_view, std::string>& values) {
  // The text is copied left to right into out, and at marks the first byte not yet dealt with.
  // Traced on "a«path»b": open is 1, close is 7, the name is the 4 bytes from 3, the value is
  // appended after "a", and at becomes 9, where the final "b" starts.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find("\u00AB", at);
    if (open == std::string_view::npos) {
      break;
    }
    // Each marker takes two bytes in UTF-8, which is where the 2s in the offsets below come from.
    // Other marker characters would need other offsets. An opening marker that is never closed
    // gives an empty name, which claudeSetupPrompt has no value for, so it ends up as plain text.
    const std::size_t close = text.find("\u00BB", open);
    const std::string_view name =
        close == std::string_view::npos ? std::string_view() : text.substr(open + 2, close - open - 2);
    const auto value = values.find(name);
    if (value == values.end()) {
      // For an unknown name only the text up to and including the opening marker is copied, and
      // the search goes on right behind it. A real placeholder further along is therefore still
      // found: in "«x «path»" the first name read is "x «path", which fails, and the next round
      // fills in path.
      out += text.substr(at, open + 2 - at);
      at = open + 2;
      continue;
    }
    out += text.substr(at, open - at);
    out += value->second;
    at = close + 2;
  }
  // Adds what follows the last placeholder, or the whole text when it has none. substr throws for
  // a start beyond the end but accepts the end itself, which gives an empty tail.
  out += text.substr(std::min(at, text.size()));
  return out;
}

// Shortens a path inside the home folder to its ~ form for the prompt's file list, so
// /home/ann/.cursor/mcp.json with home /home/ann becomes ~/.cursor/mcp.json.
std::string displayPath(const std::string& path, const std::string& home) {
  // The slash is part of the prefix so that /home/annex is not taken for a folder inside
  // /home/ann. An empty home has to be ruled out first: the prefix would then be "/" alone, and
  // every absolute path would gain a ~.
  if (!home.empty() && (path == home || path.rfind(home + "/", 0) == 0)) {
    return "~" + path.substr(home.size());
  }
  return path;
}

// The separator goes in front of each item but the first, so one item comes out bare and an empty
// list gives an empty text.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += (i == 0 ? "" : std::string(separator)) + items[i];
  }
  return out;
}

// The backup and the new copy keep the config's permissions: a config that holds keys is often
// readable by its owner alone, and a copy made with the default mode would hand them to others.
constexpr std::string_view kPrompt =
    R"(Please connect torvik to the AI agents on this computer. torvik is a desktop tray app that checks MCP servers. Its small read-only MCP server, "torvik", lets an agent ask what needs attention. torvik doesn't add itself to agent configs, so you make the edits. Go step by step and don't skip the backups.

The server to add
- name: torvik
- type: stdio
- command: «path»
- no arguments, no environment variables

Step 1. Find the agent configs
Check each file below and skip any that doesn't exist.
«agent lines»
Other MCP configs may exist too (for example a JSON file with an "mcpServers" block in a ~/.<agent> folder or in ~/.config). List any you find and ask me before changing them.

Step 2. Back up before editing, one file at a time
Work on one file at a time and finish it before the next. Before you change a file, copy it next to itself with cp -p, so that the copy keeps the file's permissions, as <file name>.torvik-backup-<YYYYMMDD-HHMM>. If the backup fails, don't touch that file. A backup holds the same API keys as the config, in plain text: never paste its contents anywhere.

Step 3. Add torvik where it's missing
If a config already has an entry named torvik, leave it as it is ("already there"). Otherwise add it and keep everything else in the file exactly as it was. Write the change to a new copy first, give the copy the same permissions as the file (chmod --reference=<file> <copy>), check that the copy still reads as valid JSON, TOML or YAML, and only then put it in place of the file:
- Claude Code: run  claude mcp add --scope user torvik -- «shell-path»
- JSON with "mcpServers": inside "mcpServers" add
  "torvik": { "command": «json-path», "args": [] }
- VS Code (mcp.json): inside "servers" add
  "torvik": { "type": "stdio", "command": «json-path», "args": [] }
- OpenCode: inside "mcp" add
  "torvik": { "type": "local", "command": [«json-path»], "enabled": true }
- Codex (TOML): add this table
  [mcp_servers.torvik]
  command = «json-path»
  args = []
- Grok (TOML): add this table (Grok loads only enabled servers)
  [mcp_servers.torvik]
  command = «json-path»
  args = []
  enabled = true
- Goose: under "extensions:" add
    torvik:
      enabled: true
      type: stdio
      name: torvik
      cmd: «yaml-path»
      args: []
      envs: {}
      timeout: 60
- Hermes: under "mcp_servers:" add
    torvik:
      command: «yaml-path»
      args: []
- Continue: only if its file already has an "mcpServers" block; otherwise skip it and say why.
- yul: skip it and remind me to add it in yul's MCP settings (Name torvik, Type stdio, Path «path»).
After each edit, check the file still parses (JSON, TOML or YAML). If it doesn't, put the backup back with cp -p and mark that agent "skipped".

Step 4. Check it works
- Run  claude mcp get torvik  and check that it says connected.
- Test the helper itself: printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"check","version":"1"}}}' '{"jsonrpc":"2.0","id":2,"method":"tools/list"}' | «shell-path»
  The second answer should list torvik_status, torvik_problems and torvik_server.
- If the torvik tools are available to you in this session, call torvik_status. Other agents usually load a new server only after a restart; say so instead of guessing.

Step 5. Report
A short table: Agent | Config path | Result (added / already there / skipped: why) | Verified (yes / after restart / no). Then list the backup files you made, and remind me that they hold my keys in plain text, so I can delete them once everything works.

From then on, when I say "check my torvik", call torvik_problems, tell me what it reports, and ask me before you change any config file.)";

} // namespace

// Labels are tested before the shape, so these four agents get their own note whatever shape is
// passed in. The labels are the raw ones of the catalogue, not the form AgentBadge::displayLabel
// gives, and a changed label would silently fall through to the shape's note.
std::string formatNote(std::string_view label, const std::optional<ConfigShape>& shape) {
  if (label == "Code") {
    // The number refers to the wording of kPrompt, whose step 3 holds the claude command;
    // renumbering the steps there means changing this text too.
    return "don't edit it by hand; use the claude command in step 3";
  }
  if (label == "VS Code") {
    return "JSON, \"servers\"";
  }
  if (label == "OpenCode") {
    return "JSON, \"mcp\"";
  }
  if (label == "Continue") {
    return "JSON, only if it already has \"mcpServers\"";
  }
  // Without a shape the id is empty, matches none of the ids below and ends at the JSON note, as
  // does a shape with any other id.
  const std::string_view id = shape ? shape->id() : std::string_view();
  if (id == "mcp-servers-toml") {
    return "TOML";
  }
  if (id == "goose-yaml") {
    return "YAML, Goose \"extensions\"";
  }
  if (id == "mcp-servers-yaml") {
    return "YAML, \"mcp_servers\"";
  }
  return "JSON, \"mcpServers\"";
}

// Sorts the agents into two groups, those with config files and those whose shape reads data, then
// writes one line per label for each group. Both groups are vectors searched from the front, so
// lines keep the order in which labels first appear in the catalogue; a map would sort them by
// name.
std::vector<std::string> agentLines(const std::vector<KnownAgent>& agents, const std::string& home) {
  struct FileLabel {
    std::string label;
    ConfigShape shape;
    std::vector<std::string> paths;
  };
  std::vector<FileLabel> withFile;
  std::vector<std::string> withoutFile;
  for (const KnownAgent& agent : agents) {
    // These agents have no config file the prompt could send Claude Code to, so their path is left
    // out and the label is noted once, however many entries share it.
    if (agent.shape.readsData()) {
      if (std::find(withoutFile.begin(), withoutFile.end(), agent.label) == withoutFile.end()) {
        withoutFile.push_back(agent.label);
      }
      continue;
    }
    // Several entries with one label share a line: two Cursor entries with the paths a and b end
    // as "a or b". The shape kept for the note is that of the first entry.
    auto found = std::find_if(withFile.begin(), withFile.end(),
                              [&](const FileLabel& entry) { return entry.label == agent.label; });
    if (found == withFile.end()) {
      withFile.push_back({agent.label, agent.shape, {}});
      // push_back may move the vector's storage and always invalidates the old end iterator, so
      // found is set again before it is used below.
      found = withFile.end() - 1;
    }
    found->paths.push_back(displayPath(agent.path, home));
  }
  std::vector<std::string> lines;
  for (const FileLabel& entry : withFile) {
    lines.push_back("- " + AgentBadge::displayLabel(entry.label) + ": " + joined(entry.paths, " or ") + " (" +
                    formatNote(entry.label, entry.shape) + ")");
  }
  // An agent listed in cloudHosts is to be skipped, with the place its servers run in as the
  // reason; the others get a hint to add torvik in their own settings.
  for (const std::string& label : withoutFile) {
    const auto cloud = AgentRegistry::cloudHosts().find(label);
    lines.push_back(cloud != AgentRegistry::cloudHosts().end()
                        ? "- " + AgentBadge::displayLabel(label) + ": skip it; its servers run in " +
                              cloud->second + ", not on this computer"
                        : "- " + AgentBadge::displayLabel(label) +
                              ": no file; add torvik in its own MCP settings");
  }
  // Added whatever the catalogue holds, so the list is never empty and this line is always last.
  lines.push_back("- yul: no file; it keeps its servers in its own settings");
  return lines;
}

std::string
claudeSetupPrompt(const std::string& path, const std::vector<KnownAgent>& agents, const std::string& home) {
  // The path goes in four times because each place in the prompt has its own quoting rules. For
  // "/opt/my apps/t" the plain form is unchanged, the JSON and YAML forms get double quotes and
  // the shell form single quotes. A new placeholder in kPrompt needs an entry here, or its marker
  // stays in the text the user pastes.
  return filled(kPrompt, {
                             {"path", path},
                             {"json-path", jsonString(path)},
                             {"yaml-path", yamlString(path)},
                             {"shell-path", shellQuoted(path)},
                             {"agent lines", joined(agentLines(agents, home), "\n")},
                         });
}

} // namespace torvik::ConnectSnippets
