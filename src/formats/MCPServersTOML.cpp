#include "formats/MCPServersTOML.h"

#include "formats/MCPServersTOMLText.h"
#include "platform/TextMap.h"

namespace torvik::MCPServersTOML {

namespace {

using detail::trim;
using detail::unquote;

// "{ A = "x", B = 8080 }" as texts (a later duplicate wins); nested tables and arrays are not
// read, so a comma inside them splits the piece.
TextMap parseInlineTable(std::string_view text) {
  TextMap table;
  std::string_view body = trim(text);
  if (!body.starts_with('{')) {
    return table;
  }
  body.remove_prefix(1);
  if (const auto close = detail::lastUnquotedIndex('}', body)) {
    body = body.substr(0, *close);
  }
  for (const std::string_view piece : detail::splitUnquoted(body, ',')) {
    const auto equals = firstUnquotedIndex('=', piece);
    if (!equals) {
      continue;
    }
    std::string key = unquote(piece.substr(0, *equals));
    if (!key.empty()) {
      table.insert_or_assign(std::move(key), unquote(piece.substr(*equals + 1)));
    }
  }
  return table;
}

// Which text map of the entry a key or sub-table fills.
std::optional<std::string> submapName(std::string_view key) {
  if (key == "env") {
    return "env";
  }
  if (key == "headers" || key == "http_headers") {
    return "headers";
  }
  return std::nullopt;
}

// The entry's text map under the name, made empty when it is missing or holds anything else.
RawEntry& textMap(RawEntry& entry, const std::string& name) {
  RawEntry& map = entry[name];
  bool usable = map.is_object();
  for (auto it = map.begin(); usable && it != map.end(); ++it) {
    usable = it->is_string();
  }
  if (!usable) {
    map = RawEntry::object();
  }
  return map;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

// An array whose closing bracket is on a later line.
struct PendingArray {
  std::string key;
  std::string server;
  std::string text;
  long depth = 0;
};

class Reader {
public:
  ServerTable read(std::string_view toml, bool includingOff) {
    for (const std::string& rawLine : splitLines(toml)) {
      readLine(stripComment(rawLine));
    }
    if (m_pending) {
      storePending();
    }
    for (const auto& [name, enabled] : m_enabled) {
      const auto entry = m_servers.find(name);
      if (enabled || entry == m_servers.end()) {
        continue;
      }
      if (includingOff) {
        entry->second[std::string(offMarkerKey)] = true;
      } else {
        m_servers.erase(entry);
      }
    }
    return std::move(m_servers);
  }

private:
  RawEntry& entry(const std::string& server) {
    RawEntry& value = m_servers[server];
    if (!value.is_object()) {
      value = RawEntry::object();
    }
    return value;
  }

  void storePending() {
    entry(m_pending->server)[m_pending->key] = parseInlineArray(m_pending->text);
    m_pending.reset();
  }

  void readLine(const std::string& line) {
    if (m_pending) {
      // Everything up to the closing bracket is array text, table headers included.
      m_pending->text += '\n';
      m_pending->text += line;
      m_pending->depth += bracketDepth(line);
      if (m_pending->depth < 1) {
        storePending();
      }
      return;
    }
    const std::string_view text = trim(line);
    if (text.empty()) {
      return;
    }
    if (text.starts_with("[[")) {
      m_path.clear();
      return;
    }
    if (text.starts_with('[')) {
      const std::size_t close = text.find(']');
      if (close != std::string_view::npos) {
        m_path = splitKey(text.substr(1, close - 1));
        if (m_path.size() == 2 && m_path[0] == "mcp_servers") {
          entry(m_path[1]);
        }
        return;
      }
    }
    readKeyLine(line);
  }

  void readKeyLine(std::string_view line) {
    if (m_path.size() < 2 || m_path[0] != "mcp_servers") {
      return;
    }
    const auto equals = firstUnquotedIndex('=', line);
    if (!equals) {
      return;
    }
    const std::string key(trim(line.substr(0, *equals)));
    const std::string_view value = trim(line.substr(*equals + 1));
    const std::string& server = m_path[1];
    if (m_path.size() == 2) {
      readServerKey(server, key, value);
    } else if (m_path.size() == 3) {
      if (const auto name = submapName(m_path[2])) {
        textMap(entry(server), *name)[unquote(key)] = unquote(value);
      }
    }
  }

  void readServerKey(const std::string& server, const std::string& key, std::string_view value) {
    if (value.starts_with('[')) {
      const long depth = bracketDepth(value);
      if (depth > 0) {
        m_pending = PendingArray{key, server, std::string(value), depth};
        return;
      }
    }
    if (key == "command" || key == "url" || key == "type") {
      entry(server)[key] = unquote(value);
    } else if (const auto name = submapName(key)) {
      if (value.starts_with('{')) {
        RawEntry& map = textMap(entry(server), *name);
        for (auto& [mapKey, mapValue] : parseInlineTable(value)) {
          map[mapKey] = mapValue;
        }
      }
    } else if (key == "args") {
      entry(server)["args"] = parseInlineArray(value);
    } else if (key == "enabled") {
      // Only the bare word true enables; "true" in quotes is a text, not a Boolean.
      m_enabled[server] = value == "true";
    }
  }

  ServerTable m_servers;
  std::map<std::string, bool> m_enabled;
  std::vector<std::string> m_path;
  std::optional<PendingArray> m_pending;
};

} // namespace

ServerTable servers(std::string_view toml, bool includingOff) {
  return Reader().read(toml, includingOff);
}

std::optional<std::vector<DiscoveredEntry>> shapeEntries(std::string_view toml) {
  ServerTable table = servers(toml, true);
  if (table.empty()) {
    return std::nullopt;
  }
  std::vector<DiscoveredEntry> entries;
  entries.reserve(table.size());
  for (auto& [name, entry] : table) {
    entries.push_back({name, std::move(entry), std::nullopt});
  }
  return entries;
}

} // namespace torvik::MCPServersTOML
