/*
 * Collects tool calls from several SQLite stores that share one cursor, with one entry per store
 * holding the last message id taken. read() lists the main store and those of profileNames(), and
 * passes each to readStore(), which selects the rows after that id and has split() cut each tool
 * name into server and tool. A store that yields no id leaves its entry alone, so the next read
 * tries again from the same place.
 */
#include "usage/HermesUsageReader.h"

#include "platform/ScopeGuard.h"
#include "platform/Unicode.h"
#include "usage/NameParts.h"
#include "usage/ReadOnlyDatabase.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace torvik {

namespace {

// MAX over an empty table is NULL; as 0 it stays apart from a failed query, for which queryMaxID()
// gives nothing.
constexpr const char* kMaxIDSQL = "SELECT COALESCE(MAX(id), 0) FROM messages";
constexpr const char* kCallsSQL = "SELECT id, tool_name, timestamp FROM messages\n"
                                  "WHERE role = 'tool' AND tool_name LIKE 'mcp%' AND id > ?\n"
                                  "ORDER BY id ASC";
constexpr std::string_view kMainKey = "main";
// The prefix keeps a profile that is itself called "main" ("profile:main") apart from the main
// store's entry.
constexpr std::string_view kProfileKeyPrefix = "profile:";
// A timestamp the clock cannot hold is damage, not a date: it must not become the newest time.
constexpr double kLatestSeconds = 9'000'000'000.0;

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::optional<int64_t> queryMaxID(const ReadOnlyDatabase& database) {
  auto statement = Statement::prepare(database, kMaxIDSQL);
  if (!statement || statement->step() != SQLITE_ROW) {
    return std::nullopt;
  }
  return statement->integer(0);
}

} // namespace

HermesUsageReader::HermesUsageReader(std::string agent,
                                     std::string hermesHome,
                                     std::chrono::milliseconds busyTimeout)
    : m_agent(std::move(agent)), m_hermesHome(std::move(hermesHome)), m_busyTimeout(busyTimeout) {}

std::optional<std::pair<std::string, std::optional<std::string>>>
HermesUsageReader::split(std::string_view name, const KnownServers& knownServers) {
  std::vector<std::string_view> pieces = NameParts::split(name, "_");
  std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
  // The query's LIKE 'mcp%' also lets through names such as "mcpx_a", which end here because the
  // first piece must be exactly "mcp", in either case.
  if (pieces.empty() || Unicode::lowercased(pieces.front()) != "mcp") {
    return std::nullopt;
  }
  const std::vector<std::string_view> rest(pieces.begin() + 1, pieces.end());
  if (rest.empty()) {
    return std::nullopt;
  }
  // For "mcp_github_create_issue" the rest is github, create, issue. One server piece gives
  // "github" and "create_issue"; if "github_create" is a known server, two pieces give
  // "github_create" and "issue". When the server takes every piece, there is no tool.
  const std::size_t serverPieces = NameParts::knownServerParts(rest, "_", knownServers);
  const auto cut = rest.begin() + static_cast<std::ptrdiff_t>(serverPieces);
  std::optional<std::string> tool;
  if (cut != rest.end()) {
    tool = NameParts::join({cut, rest.end()}, "_");
  }
  return std::pair(NameParts::join({rest.begin(), cut}, "_"), std::move(tool));
}

std::vector<std::string> HermesUsageReader::profileNames() const {
  std::vector<std::string> names;
  std::error_code error;
  const std::filesystem::path profiles = std::filesystem::path(m_hermesHome) / "profiles";
  // A missing "profiles" folder sets `error` at once, so the loop does not run and only the main
  // store is left to read.
  for (std::filesystem::directory_iterator it(profiles, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().native();
    if (fileExists(m_hermesHome + "/profiles/" + name + "/state.db")) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

HermesUsageReader::StoreRead HermesUsageReader::readStore(const std::string& path,
                                                          const std::string& agentLabel,
                                                          const KnownServers& knownServers,
                                                          int64_t after) const {
  if (!fileExists(path)) {
    return {};
  }
  const auto database = ReadOnlyDatabase::open(path, ReadOnlyDatabase::Mode::readOnlyURI, m_busyTimeout);
  if (!database || !database->execute("BEGIN")) {
    return {};
  }
  // Both queries read one snapshot; the transaction only reads, so ending it cannot fail in a
  // way that matters.
  ScopeGuard commit([&] { database->execute("COMMIT"); });
  const auto maxID = queryMaxID(*database);
  if (!maxID) {
    return {};
  }
  // Declared after the commit guard, so it is destroyed before the COMMIT runs.
  auto statement = Statement::prepare(*database, kCallsSQL);
  if (!statement) {
    return {};
  }
  // Ids below the stored one mean a rebuilt store: with 500 stored and a highest id of 120,
  // everything is read again from 0. An emptied store gives 0 and restarts too.
  const bool restart = *maxID < after;
  const int64_t start = restart ? 0 : after;
  if (!statement->bind(1, start)) {
    return {};
  }
  StoreRead read;
  int64_t lastSeen = start;
  int code = SQLITE_DONE;
  while ((code = statement->step()) == SQLITE_ROW) {
    // Noted before the checks below, so a skipped row is also behind the cursor if the pass breaks
    // off later.
    lastSeen = statement->integer(0);
    const auto name = statement->text(1);
    const double seconds = statement->real(2);
    // Written as negated comparisons so that a NaN is turned down as well.
    if (!name || !(seconds > 0) || !(seconds < kLatestSeconds)) {
      continue;
    }
    auto parts = split(*name, knownServers);
    if (parts) {
      read.events.push_back(UsageEvent{agentLabel, std::move(parts->first), dateFromSecondsSince1970(seconds),
                                       std::move(parts->second)});
    }
  }
  const bool ended = code == SQLITE_DONE;
  if (restart) {
    // A rebuilt store is taken only from a pass over all of it.
    return ended ? StoreRead{std::move(read.events), *maxID, true} : StoreRead{};
  }
  // The highest id covers messages of every kind: after a full pass with the last call at 90 and
  // the last message at 100, the next read starts after 100. A pass broken off at 90 goes on after
  // 90, keeping the calls found so far.
  read.lastID = ended ? *maxID : lastSeen;
  return read;
}

UsageReadResult HermesUsageReader::read(const UsageCursor& since, const KnownServers& knownServers) const {
  struct Store {
    std::string key;
    std::string path;
    std::string label;
  };
  std::vector<Store> stores{{std::string(kMainKey), m_hermesHome + "/state.db", m_agent}};
  for (const auto& name : profileNames()) {
    stores.push_back({std::string(kProfileKeyPrefix) + name, m_hermesHome + "/profiles/" + name + "/state.db",
                      m_agent + " \u00b7 " + name});
  }
  UsageReadResult result{{}, since};
  UsageCursor& cursor = result.cursor;
  for (const auto& store : stores) {
    const auto stored = cursor.values.find(store.key);
    const int64_t after = stored == cursor.values.end() ? 0 : stored->second;
    auto [found, lastID, restarted] = readStore(store.path, store.label, knownServers, after);
    if (restarted) {
      // A restarted store gives its old calls again, so those the cursor already counted must be
      // dropped before the rest are noted and returned.
      found = cursor.uncounted(std::move(found), store.key);
    }
    cursor.noteCounted(found, store.key);
    std::move(found.begin(), found.end(), std::back_inserter(result.events));
    if (lastID) {
      cursor.values.insert_or_assign(store.key, *lastID);
    }
  }
  return result;
}

} // namespace torvik
