/*
 * Finds finished MCP calls in the database's message rows and returns those not counted before,
 * with a cursor that remembers how far the table was read. `read` has `scanDatabase` walk the rows
 * past the stored rowid in batches, where `scanBatch` turns each fitting row into a `Call`; then
 * it drops calls by key and by time. Rowids alone do not prevent double counting, since a replaced
 * row can come back under a new one. When the database cannot be opened, the given cursor comes
 * back as it was.
 */
#include "usage/CursorUsageReader.h"

#include "platform/Numbers.h"
#include "usage/NameParts.h"
#include "usage/ReadOnlyDatabase.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>
#include <system_error>

namespace torvik {

namespace {

// An empty table has no highest rowid; COALESCE makes it 0, so an emptied table looks like a
// restart rather than a failure.
constexpr const char* kMaxRowidSQL = "SELECT COALESCE(MAX(rowid), 0) FROM cursorDiskKV";
// The limit counts only matching rows, so fewer rows than asked for means that the table has no
// more of them. `json_valid` keeps malformed values from `json_extract`, which would raise an
// error and end the batch.
constexpr const char* kBatchSQL = "SELECT rowid,\n"
                                  "       json_extract(value, '$.toolFormerData.name'),\n"
                                  "       json_extract(value, '$.toolFormerData.status'),\n"
                                  "       json_extract(value, '$.createdAt'),\n"
                                  "       key\n"
                                  "FROM cursorDiskKV\n"
                                  "WHERE key LIKE ? AND rowid > ? AND json_valid(value)\n"
                                  "ORDER BY rowid ASC\n"
                                  "LIMIT ?";
constexpr std::string_view kToolPrefix = "mcp-";
constexpr std::string_view kEventAgent = "Cursor";

bool isTerminal(std::string_view status) {
  return status == "completed" || status == "error" || status == "cancelled";
}

std::optional<int64_t> queryMaxRowid(const ReadOnlyDatabase& database) {
  auto statement = Statement::prepare(database, kMaxRowidSQL);
  if (!statement || statement->step() != SQLITE_ROW) {
    return std::nullopt;
  }
  return statement->integer(0);
}

// The oldest time still within the look-back; a damaged newest time near the smallest integer
// must not overflow.
int64_t lookBackStart(int64_t newest) {
  constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
  return newest < kLowest + CursorUsageReader::kLookBackMillis ? kLowest
                                                               : newest - CursorUsageReader::kLookBackMillis;
}

std::optional<int64_t> entry(const UsageCursor::Map& map, std::string_view key) {
  const auto found = map.find(key);
  return found == map.end() ? std::nullopt : std::optional<int64_t>(found->second);
}

} // namespace

// A batch size below 1 is raised to 1: with 0 the query would give no rows, which `scanDatabase`
// would take for a full batch and repeat forever.
CursorUsageReader::CursorUsageReader(std::string agent,
                                     std::filesystem::path databasePath,
                                     int64_t batchSize,
                                     std::chrono::milliseconds busyTimeout)
    : m_agent(std::move(agent)), m_databasePath(std::move(databasePath)),
      m_batchSize(std::max<int64_t>(batchSize, 1)), m_busyTimeout(busyTimeout) {}

std::optional<std::pair<std::string, std::string>>
CursorUsageReader::split(std::string_view name, const KnownServers& knownServers) {
  if (!name.starts_with(kToolPrefix)) {
    return std::nullopt;
  }
  // With "my-server" known, "mcp-my-server-run" splits into "my-server" and "run"; with no known
  // prefix, into "my" and "server-run". "mcp-github" leaves the tool empty, and `scanBatch` then
  // makes an event without one.
  const auto pieces = NameParts::split(name.substr(kToolPrefix.size()), "-");
  if (pieces.front().empty()) {
    return std::nullopt;
  }
  const std::size_t serverPieces = NameParts::knownServerParts(pieces, "-", knownServers);
  const auto cut = pieces.begin() + static_cast<std::ptrdiff_t>(serverPieces);
  return std::pair(NameParts::join({pieces.begin(), cut}, "-"), NameParts::join({cut, pieces.end()}, "-"));
}

CursorUsageReader::ScanResult CursorUsageReader::scanBatch(const ReadOnlyDatabase& database,
                                                           int64_t afterRowid,
                                                           int64_t limit,
                                                           int64_t& rowsStepped,
                                                           const KnownServers& knownServers) const {
  ScanResult batch{{}, afterRowid, false};
  rowsStepped = 0;
  auto statement = Statement::prepare(database, kBatchSQL);
  if (!statement || !statement->bind(1, std::string_view("bubbleId:%")) || !statement->bind(2, afterRowid) ||
      !statement->bind(3, limit)) {
    return batch;
  }
  int code = SQLITE_DONE;
  while ((code = statement->step()) == SQLITE_ROW) {
    ++rowsStepped;
    const int64_t rowid = statement->integer(0);
    // Raised before any row is passed over, so skipped rows count as read. Otherwise a full batch
    // without a single MCP call would leave `scanDatabase` at the same rowid, fetching that batch
    // again without end.
    batch.maxRowid = std::max(batch.maxRowid, rowid);
    const auto name = statement->text(1);
    if (!name || !name->starts_with(kToolPrefix)) {
      continue;
    }
    const auto status = statement->text(2);
    if (!status || !isTerminal(*status)) {
      continue;
    }
    auto parts = split(*name, knownServers);
    if (!parts) {
      continue;
    }
    const auto created = statement->text(3);
    const auto date = created ? IsoDate::parse(*created, true) : std::nullopt;
    if (!date) {
      continue;
    }
    auto key = statement->text(4).value_or("rowid:" + Numbers::text(rowid));
    auto tool = parts->second.empty() ? std::nullopt : std::optional(std::move(parts->second));
    batch.calls.push_back(Call{std::move(key), UsageEvent{std::string(kEventAgent), std::move(parts->first),
                                                          *date, std::move(tool)}});
  }
  // Reaching the limit also ends in SQLITE_DONE; a busy or failing step leaves another code, and
  // the calls read so far are still handed back.
  batch.isComplete = code == SQLITE_DONE;
  return batch;
}

std::optional<CursorUsageReader::Scan>
CursorUsageReader::scanDatabase(int64_t storedRowid, const KnownServers& knownServers) const {
  const auto database =
      ReadOnlyDatabase::open(m_databasePath, ReadOnlyDatabase::Mode::directThenImmutable, m_busyTimeout);
  if (!database) {
    return std::nullopt;
  }
  // The highest rowid is read before the batches: taken afterwards, it could cover rows added
  // since the last batch, and `read` would move the cursor past them unread.
  Scan scan;
  // When the highest rowid cannot be had, take the stored one: no restart on a guess.
  scan.tableMax = queryMaxRowid(*database).value_or(storedRowid);
  scan.start = scan.tableMax < storedRowid ? 0 : storedRowid;
  int64_t next = scan.start;
  while (true) {
    int64_t rows = 0;
    auto batch = scanBatch(*database, next, m_batchSize, rows, knownServers);
    std::move(batch.calls.begin(), batch.calls.end(), std::back_inserter(scan.result.calls));
    next = std::max(next, batch.maxRowid);
    scan.result.isComplete = batch.isComplete;
    if (rows < m_batchSize || !batch.isComplete) {
      break;
    }
  }
  scan.result.maxRowid = next;
  return scan;
}

UsageReadResult CursorUsageReader::read(const UsageCursor& since, const KnownServers& knownServers) const {
  UsageReadResult unchanged{{}, since};
  std::error_code error;
  if (!std::filesystem::exists(m_databasePath, error)) {
    return unchanged;
  }
  const int64_t stored = entry(since.values, kCursorKey).value_or(0);
  const auto scan = scanDatabase(stored, knownServers);
  if (!scan) {
    return unchanged;
  }
  // The start differs when the table now ends below the stored rowid: with 900 stored and 40 the
  // highest, the scan began at 0.
  const bool reset = scan->start != stored;
  const ScanResult& result = scan->result;
  int64_t newRowid = 0;
  UsageCursor cursor = since;
  if (result.isComplete) {
    // Rows after the last matching one need no second look: with the last message at 80 and the
    // table ending at 120, 120 is stored. Rows added during the scan can lift the first value
    // above the second.
    newRowid = std::max(result.maxRowid, scan->tableMax);
    if (newRowid <= scan->start) {
      if (!reset) {
        return unchanged;
      }
      cursor.values.insert_or_assign(std::string(kCursorKey), scan->start);
      return {{}, std::move(cursor)};
    }
  } else {
    // A busy or failing step: after a restart wait for a pass over the whole table; otherwise
    // keep what was read and go on from there next time.
    if (reset || result.maxRowid <= stored) {
      return unchanged;
    }
    newRowid = result.maxRowid;
  }
  cursor.values.insert_or_assign(std::string(kCursorKey), newRowid);

  const auto newest = entry(cursor.newest, kCursorKey);
  const auto countedMap = cursor.countedKeys.find(kCursorKey);
  const UsageCursor::Map counted =
      countedMap == cursor.countedKeys.end() ? UsageCursor::Map{} : countedMap->second;
  // A call at or before the look-back's start is dropped, as its key may be forgotten and it could
  // not be told from a counted one. The keys are pruned below by the same bound: with the newest
  // time at 1,000,000,000, both end at 827,200,000 and keep 827,200,001.
  std::vector<Call> kept;
  for (const auto& call : result.calls) {
    if (!counted.contains(call.key) && (!newest || usageMillis(call.event.date) > lookBackStart(*newest))) {
      kept.push_back(call);
    }
  }
  if (reset) {
    // After a restart old rows are read again, so time decides as well: with the newest at 5000
    // and `countedBefore` at 7000, a call at 7000 is dropped and one at 7001 stays.
    std::optional<int64_t> cutoff = newest;
    if (cursor.countedBefore) {
      cutoff = cutoff ? std::max(*cutoff, *cursor.countedBefore) : *cursor.countedBefore;
    }
    if (cutoff) {
      std::erase_if(kept, [&](const Call& call) { return usageMillis(call.event.date) <= *cutoff; });
    }
  }
  std::vector<UsageEvent> events;
  events.reserve(kept.size());
  for (const auto& call : kept) {
    events.push_back(call.event);
  }
  cursor.noteCounted(events, kCursorKey);

  UsageCursor::Map keys = counted;
  for (const auto& call : kept) {
    keys.insert_or_assign(call.key, usageMillis(call.event.date));
  }
  // Looked up again after `noteCounted` instead of reusing `newest`, so that the window follows
  // the calls counted in this pass.
  if (const auto latest = entry(cursor.newest, kCursorKey)) {
    const int64_t start = lookBackStart(*latest);
    std::erase_if(keys, [&](const auto& item) { return item.second <= start; });
  }
  cursor.countedKeys.insert_or_assign(std::string(kCursorKey), std::move(keys));
  return {std::move(events), std::move(cursor)};
}

} // namespace torvik
