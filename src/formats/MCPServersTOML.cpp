#include "formats/MCPServersTOML.h"

#include "formats/MCPServersTOMLText.h"
#include "formats/TOMLSyntax.h"
#include "platform/TextMap.h"

#include <algorithm>
#include <iterator>

namespace torvik::MCPServersTOML {

namespace {

using detail::trim;
using detail::unquote;

// The text without blanks and line breaks at either end: a value that ran over several lines.
std::string_view trimLines(std::string_view text) {
  std::string_view rest = trim(text);
  while (!rest.empty() && (rest.front() == '\n' || rest.back() == '\n')) {
    if (rest.front() == '\n') {
      rest.remove_prefix(1);
    }
    if (!rest.empty() && rest.back() == '\n') {
      rest.remove_suffix(1);
    }
    rest = trim(rest);
  }
  return rest;
}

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
    std::string key = unquote(trimLines(piece.substr(0, *equals)));
    if (!key.empty()) {
      table.insert_or_assign(std::move(key), unquote(trimLines(piece.substr(*equals + 1))));
    }
  }
  return table;
}

constexpr std::string_view kBearerTokenVariable = "bearer_token_env_var";
constexpr std::string_view kEnvironmentHeaders = "env_http_headers";

// Which text map of the entry a key or sub-table fills.
std::optional<std::string> submapName(std::string_view key) {
  if (key == "env") {
    return "env";
  }
  if (key == "headers" || key == "http_headers") {
    return "headers";
  }
  if (key == kEnvironmentHeaders) {
    return std::string(kEnvironmentHeaders);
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

// Lines end at CR LF, LF or a lone CR.
std::string withLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
    } else {
      out += text[i];
    }
  }
  return out;
}

bool sameHeaderName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&lower](char x, char y) { return lower(x) == lower(y); });
}

// A reference to the variable, as a header value takes one: "${NAME}", or "${env:NAME}" for a
// name that is no identifier; none for a name that no reference can hold.
std::optional<std::string> variableReference(std::string_view variable) {
  if (variable.empty() || variable.find('}') != std::string_view::npos) {
    return std::nullopt;
  }
  const auto identifier = [](char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  const bool plain = (variable.front() < '0' || variable.front() > '9') &&
                     std::all_of(variable.begin(), variable.end(), identifier);
  return (plain ? "${" : "${env:") + std::string(variable) + "}";
}

// The headers that Codex fills in from its environment: one for each variable that
// `env_http_headers` names, and "Authorization: Bearer" with the value of `bearer_token_env_var`
// (over a header of the same name written out). Written as references to the variables, they are
// filled in, or said to be missing, as every other reference when a check starts.
void foldEnvironmentHeaders(RawEntry& entry) {
  std::vector<std::pair<std::string, std::string>> filled;
  if (const auto table = entry.find(std::string(kEnvironmentHeaders)); table != entry.end()) {
    // Spread over several lines as an array, it is no table of headers.
    if (table->is_object()) {
      for (const auto& [header, variable] : table->items()) {
        const auto reference =
            variable.is_string() ? variableReference(variable.get<std::string>()) : std::nullopt;
        if (reference && !header.empty()) {
          filled.emplace_back(header, *reference);
        }
      }
    }
    entry.erase(table);
  }
  if (const auto bearer = entry.find(std::string(kBearerTokenVariable)); bearer != entry.end()) {
    if (const auto reference =
            bearer->is_string() ? variableReference(bearer->get<std::string>()) : std::nullopt) {
      filled.emplace_back("Authorization", "Bearer " + *reference);
    }
    entry.erase(bearer);
  }
  if (filled.empty()) {
    return;
  }
  RawEntry& headers = textMap(entry, "headers");
  for (auto& [header, value] : filled) {
    for (auto it = headers.begin(); it != headers.end();) {
      it = sameHeaderName(it.key(), header) ? headers.erase(it) : std::next(it);
    }
    headers[header] = std::move(value);
  }
}

// Where a key line puts its value: the server, and the key's path inside the server's table.
struct KeyPath {
  std::string server;
  std::vector<std::string> inServer;
};

// A value whose end is on a later line: inside a multi-line string, array or inline table.
struct PendingValue {
  KeyPath key;
  std::string text;
};

class Reader {
public:
  ServerTable read(std::string_view toml, bool includingOff) {
    for (TOMLSyntax::Line& line : TOMLSyntax::lines(withLineFeeds(toml))) {
      readLine(line);
    }
    if (m_pending) {
      storePending();
    }
    for (auto& [name, entry] : m_servers) {
      foldEnvironmentHeaders(entry);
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
    PendingValue pending = std::move(*m_pending);
    m_pending.reset();
    readValue(pending.key, trimLines(pending.text), true);
  }

  void readLine(TOMLSyntax::Line& line) {
    if (line.kind == TOMLSyntax::LineKind::continuation) {
      // Everything up to the value's end is value text, lines that look like headers included.
      if (m_pending) {
        m_pending->text += '\n';
        m_pending->text += line.text;
        if (!line.continues) {
          storePending();
        }
      }
      return;
    }
    if (line.kind == TOMLSyntax::LineKind::header) {
      // The keys under an array of tables belong to one of its tables, and those under a header
      // that does not read to no table anyone knows: never to a server.
      m_skippingKeys = line.arrayOfTables || !line.key;
      m_path = line.key && !line.arrayOfTables ? std::move(*line.key) : std::vector<std::string>();
      if (m_path.size() == 2 && m_path[0] == "mcp_servers") {
        entry(m_path[1]);
      }
      return;
    }
    if (line.kind != TOMLSyntax::LineKind::keyValue || !line.key || m_skippingKeys) {
      return;
    }
    // A dotted key goes on from the table it stands in, in any of its spellings, as Codex reads
    // it: `env.FOO = "1"` in a server's table is FOO of its `env`, and `docs.command = "x"` under
    // `[mcp_servers]` the command of the server docs.
    std::vector<std::string> path = m_path;
    path.insert(path.end(), std::make_move_iterator(line.key->begin()),
                std::make_move_iterator(line.key->end()));
    if (path.size() < 3 || path[0] != "mcp_servers") {
      return;
    }
    KeyPath key{std::move(path[1]), std::vector<std::string>(std::make_move_iterator(path.begin() + 2),
                                                             std::make_move_iterator(path.end()))};
    if (line.continues) {
      m_pending = PendingValue{std::move(key), std::move(line.value)};
      return;
    }
    readValue(key, line.value, false);
  }

  // A key of a server's table, or of a text map in it (`env`, `headers`, `http_headers`,
  // `env_http_headers`); keys deeper than that are no part of an entry.
  void readValue(const KeyPath& key, std::string_view value, bool overLines) {
    if (key.inServer.size() == 1) {
      readServerKey(key.server, key.inServer[0], value, overLines);
    } else if (key.inServer.size() == 2) {
      if (const auto name = submapName(key.inServer[0])) {
        textMap(entry(key.server), *name)[key.inServer[1]] = unquote(value);
      }
    }
  }

  void
  readServerKey(const std::string& server, const std::string& key, std::string_view value, bool overLines) {
    if (overLines && value.starts_with('[')) {
      // An array spread over several lines is read whatever its key.
      entry(server)[key] = parseInlineArray(value);
    } else if (key == "command" || key == "url" || key == "type" || key == kBearerTokenVariable) {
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
  bool m_skippingKeys = false;
  std::optional<PendingValue> m_pending;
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
