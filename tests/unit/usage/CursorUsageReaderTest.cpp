/*
 * Checks that finished calls to MCP servers are counted once each from the rows of a SQLite
 * key-value table. A test typically writes rows into a database under a temporary home, reads it
 * through a newly built reader, and compares the events and the returned cursor. That cursor is
 * the only state handed from one read to the next: it holds the last rowid passed and the keys
 * already counted. Two further tests need no database and check the splitting of tool names and
 * the encoding of paths in file URIs.
 */
#include "usage/CursorUsageReader.h"

#include "UsageTestKit.h"
#include "platform/Numbers.h"
#include "support/TempHome.h"
#include "usage/ReadOnlyDatabase.h"

#include <gtest/gtest.h>

namespace torvik::cursor_usage_reader_test {
namespace {

using test::event;

// Builds the JSON value of one chat message. The arguments go in unescaped, so they must not hold
// quotes or backslashes. The result field is JSON text inside a JSON string, which is why its
// inner quotes keep their backslashes.
std::string bubble(std::string_view name, std::string_view status, std::string_view createdAt) {
  return R"({"_v":2,"type":2,"bubbleId":"b","text":"","createdAt":")" + std::string(createdAt) +
         R"(","toolFormerData":{"tool":19,"toolCallId":"call_1","status":")" + std::string(status) +
         R"(","name":")" + std::string(name) + R"(","rawArgs":"{}","result":"{\"ok\":true}"}})";
}

/// Cursor's global state database with its two key-value tables.
class CursorDatabase : public test::TestDatabase {
public:
  explicit CursorDatabase(const std::filesystem::path& path) : TestDatabase(path) {
    // With this conflict rule, a plain INSERT on an existing key deletes the old row and adds the
    // new one under a higher rowid; the test of repeated messages relies on it. IF NOT EXISTS lets
    // a second object open the same file and keep its rows.
    exec("CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
         "CREATE TABLE IF NOT EXISTS cursorDiskKV (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);");
  }
  // The key is a Value, not a string, so that a test can also store NULL.
  void put(const Value& key, std::string value) {
    run("INSERT INTO cursorDiskKV (key, value) VALUES (?, ?)", {key, Value(std::move(value))});
  }
  void call(std::string key,
            std::string_view name,
            std::string_view createdAt,
            std::string_view status = "completed") {
    put(Value(std::move(key)), bubble(name, status, createdAt));
  }
};

class CursorUsageReaderTest : public ::testing::Test {
protected:
  std::filesystem::path databasePath() const {
    return home.paths().resolveHomeRelative(
        "Library/Application Support/Cursor/User/globalStorage/state.vscdb");
  }
  // Builds a new reader for each call, so whatever a later read knows of an earlier one must have
  // come through the cursor.
  UsageReadResult
  read(const UsageCursor& cursor, const KnownServers& known = {}, int64_t batch = 2000) const {
    return CursorUsageReader("Cursor", databasePath(), batch, std::chrono::milliseconds(100))
        .read(cursor, known);
  }
  static int64_t storedRowid(const UsageCursor& cursor) { return cursor.values.at("cursorRowid"); }

  test::TempHome home;
};

TEST_F(CursorUsageReaderTest, CountsFinishedMCPCallsOfChatMessages) {
  {
    CursorDatabase db(databasePath());
    db.run("INSERT INTO ItemTable (key, value) VALUES ('workbench.panel', '{}')", {});
    db.call("bubbleId:c1:b1", "mcp-github-create_issue", "2025-06-01T09:00:00.000Z");
    // A running call does not count, while the error and cancelled ones below do: those two have
    // ended.
    db.call("bubbleId:c1:b2", "mcp-github-list", "2025-06-01T09:01:00Z", "running");
    db.call("bubbleId:c1:b3", "read_file", "2025-06-01T09:02:00Z");
    db.call("composerData:c1", "mcp-github-x", "2025-06-01T09:03:00Z");
    // Contains the text of an MCP name but does not parse. It must not end the read, since counted
    // rows follow it.
    db.put("bubbleId:c1:b4", "{not json mcp-github-x");
    db.call("bubbleId:c1:b5", "mcp-solo", "2025-06-01T09:04:00Z", "error");
    db.call("bubbleId:c1:b6", "mcp-my-server-run", "2025-06-01T09:05:00Z", "cancelled");
    // Status and name would both do, but createdAt is a number instead of ISO text, so the row
    // gives no event.
    db.put("bubbleId:c1:b7",
           R"({"createdAt":1748768400,"toolFormerData":{"status":"completed","name":"mcp-a-b"}})");
    db.put(nullptr, bubble("mcp-linear-list", "completed", "2025-06-01T09:06:00Z"));
  }
  auto result = read({});
  EXPECT_EQ(result.events, (std::vector<UsageEvent>{
                               event("Cursor", "github", "2025-06-01T09:00:00Z", "create_issue"),
                               event("Cursor", "solo", "2025-06-01T09:04:00Z"),
                               event("Cursor", "my", "2025-06-01T09:05:00Z", "server-run"),
                           }))
      << "a NULL key does not match \"bubbleId:%\"";
  EXPECT_EQ(storedRowid(result.cursor), 9) << "the rowid moves past rows that give no call";
  // Of the nine rows only b1, b5 and b6 gave events, and only their keys are remembered.
  EXPECT_EQ(result.cursor.countedKeys.at("cursorRowid").size(), 3u);
  EXPECT_TRUE(result.cursor.countedKeys.at("cursorRowid").contains("bubbleId:c1:b1"));

  // Known servers are compared without separators: my-server matches myserver, so the split moves
  // from the first dash to the second.
  const auto known = read({}, {"myserver"});
  EXPECT_EQ(known.events.back(), event("Cursor", "my-server", "2025-06-01T09:05:00Z", "run"));
}

TEST(CursorUsageReader, SplitsToolNames) {
  struct Case {
    const char* name;
    KnownServers known;
    std::optional<std::pair<std::string, std::string>> split;
  };
  // Without a known server the split falls at the first dash after the prefix, and later dashes
  // stay in the tool: mcp-a--b gives a and -b. When several known names fit, the longest wins, so
  // myserverrun beats my and leaves only fast. An empty server, as in mcp--x, is refused.
  const Case cases[] = {
      {"mcp-github-create_issue", {}, std::pair("github", "create_issue")},
      {"mcp-solo", {}, std::pair("solo", "")},
      {"mcp-my-server-run-fast", {}, std::pair("my", "server-run-fast")},
      {"mcp-my-server-run-fast", {"myserver"}, std::pair("my-server", "run-fast")},
      {"mcp-my-server-run-fast", {"my", "myserverrun"}, std::pair("my-server-run", "fast")},
      {"mcp--x", {}, std::nullopt},
      {"mcp_x", {}, std::nullopt},
      {"mcp-a--b", {}, std::pair("a", "-b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CursorUsageReader::split(c.name, c.known), c.split);
  }
}

TEST_F(CursorUsageReaderTest, ReadsInBatchesAndOnlyNewRowsAfterwards) {
  CursorDatabase db(databasePath());
  for (int i = 0; i < 4; ++i) {
    db.call("bubbleId:c:" + Numbers::text(i), "mcp-s-t", "2025-06-01T09:0" + Numbers::text(i) + ":00Z");
  }
  // Four rows in batches of two: the second batch is full too, so a third (empty) one follows.
  const auto first = read({}, {}, 2);
  EXPECT_EQ(first.events.size(), 4u);
  EXPECT_EQ(storedRowid(first.cursor), 4);

  // This row gets rowid 5, one above the stored 4, so it is the only one the next read may return.
  db.call("bubbleId:c:new", "mcp-s-t", "2025-06-01T10:00:00Z");
  const auto second = read(first.cursor, {}, 2);
  EXPECT_EQ(second.events, (std::vector<UsageEvent>{event("Cursor", "s", "2025-06-01T10:00:00Z", "t")}));

  const auto idle = read(second.cursor);
  EXPECT_TRUE(idle.events.empty());
  EXPECT_EQ(idle.cursor, second.cursor);
}

TEST_F(CursorUsageReaderTest, NeverCountsACallTwice) {
  CursorDatabase db(databasePath());
  db.call("bubbleId:c:1", "mcp-s-t", "2025-06-05T09:00:00Z");
  const auto first = read({});
  ASSERT_EQ(first.events.size(), 1u);

  // The same message written again under a higher rowid, and a call older than the look-back.
  db.call("bubbleId:c:1", "mcp-s-t", "2025-06-05T09:00:00Z");
  // The look-back reaches 48 hours behind the newest counted call. That call is at 09:00:00, so
  // the limit is 09:00:00 two days before: this call misses it by one second and the next one
  // clears it by one.
  db.call("bubbleId:c:old", "mcp-s-t", "2025-06-03T08:59:59Z");
  db.call("bubbleId:c:recent", "mcp-s-t", "2025-06-03T09:00:01Z");
  const auto second = read(first.cursor);
  EXPECT_EQ(second.events, (std::vector<UsageEvent>{event("Cursor", "s", "2025-06-03T09:00:01Z", "t")}));
  // The rewritten message took rowid 2 and the other two took 3 and 4, so the position covers
  // skipped rows as well.
  EXPECT_EQ(storedRowid(second.cursor), 4);

  // Counted keys 48 hours or more older than the newest call are dropped.
  db.call("bubbleId:c:later", "mcp-s-t", "2025-06-07T08:59:59.5Z");
  // The newest call now puts the limit at 08:59:59.5 two days before. The key of c:1, at 09:00:00
  // that day, stays by half a second, while c:recent is dropped.
  const auto third = read(second.cursor);
  const auto& keys = third.cursor.countedKeys.at("cursorRowid");
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys.contains("bubbleId:c:1") && keys.contains("bubbleId:c:later"));
}

TEST_F(CursorUsageReaderTest, StartsOverWhenTheTableShrinks) {
  {
    CursorDatabase db(databasePath());
    for (int i = 0; i < 5; ++i) {
      db.call("bubbleId:c:" + Numbers::text(i), "mcp-s-t", "2025-06-01T09:0" + Numbers::text(i) + ":00Z");
    }
  }
  const auto first = read({});
  ASSERT_EQ(storedRowid(first.cursor), 5);

  std::filesystem::remove(databasePath());
  {
    CursorDatabase db(databasePath());
    // The highest rowid is now 2, below the stored 5, which shows that the table was replaced. All
    // rows are read again, but calls no newer than the newest one counted, at 09:04:00, are left
    // out. This one has exactly that time, so it is dropped although its key is new.
    db.call("bubbleId:d:old", "mcp-s-t", "2025-06-01T09:04:00Z");
    db.call("bubbleId:d:new", "mcp-s-t", "2025-06-01T12:00:00Z");
  }
  const auto rebuilt = read(first.cursor);
  EXPECT_EQ(rebuilt.events, (std::vector<UsageEvent>{event("Cursor", "s", "2025-06-01T12:00:00Z", "t")}));
  EXPECT_EQ(storedRowid(rebuilt.cursor), 2);

  {
    CursorDatabase db(databasePath());
    // An empty table has no highest rowid. The position must go back to 0, because SQLite numbers
    // the next row 1 and a stored 2 would hide it.
    db.exec("DELETE FROM cursorDiskKV");
  }
  const auto emptied = read(rebuilt.cursor);
  EXPECT_TRUE(emptied.events.empty());
  EXPECT_EQ(storedRowid(emptied.cursor), 0);
}

TEST_F(CursorUsageReaderTest, ReadsALockedDatabaseThroughTheImmutableFallback) {
  // The fallback opens a "file:" URI: a folder name with URI characters must not change its path.
  const std::filesystem::path paths[] = {databasePath(), home.path() / "odd ?x=1#y%20 z" / "state.vscdb"};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    CursorDatabase(path).call("bubbleId:c:1", "mcp-s-t", "2025-06-01T09:00:00Z");
    // The lock has to last through both the read and the open below, so that direct access fails
    // and the fallback is what gives the rows.
    test::LockHolder lock(path);
    const auto result =
        CursorUsageReader("Cursor", path, 2000, std::chrono::milliseconds(100)).read(UsageCursor{}, {});
    EXPECT_EQ(result.events, (std::vector<UsageEvent>{event("Cursor", "s", "2025-06-01T09:00:00Z", "t")}));
    // The events alone do not tell how the file was opened, so it is opened once more to ask for
    // the mode.
    const auto database = ReadOnlyDatabase::open(path, ReadOnlyDatabase::Mode::directThenImmutable,
                                                 std::chrono::milliseconds(50));
    ASSERT_TRUE(database);
    EXPECT_TRUE(database->isImmutable());
  }
}

TEST_F(CursorUsageReaderTest, LeavesTheCursorAloneWithoutADatabase) {
  UsageCursor cursor;
  cursor.values["cursorRowid"] = 7;
  // First there is no file, then one that is not SQLite. Losing the stored 7 in either case would
  // make a later read start over.
  EXPECT_EQ(read(cursor).cursor, cursor);
  test::writeText(databasePath(), "not a database at all");
  EXPECT_EQ(read(cursor).cursor, cursor);
}

TEST_F(CursorUsageReaderTest, NeverWaitsOnAFifoWhereTheDatabaseOrItsLogsShouldBe) {
  // A FIFO never gives a writer; SQLite would wait in open() for one for ever.
  struct Case {
    const char* name;
    const char* journalMode; // nothing: no database, the FIFO stands in its place
    const char* fifoSuffix;
    bool counts; // the database itself is still read, without its logs
  };
  const Case cases[] = {
      {"the database", nullptr, "", false},
      {"its write-ahead log", "PRAGMA journal_mode=WAL", "-wal", true},
      {"its rollback journal", "PRAGMA journal_mode=DELETE", "-journal", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = home.path() / c.name / "state.vscdb";
    // The database object ends with this block, before the FIFO is made, because SQLite itself
    // uses the log's name while it writes.
    if (c.journalMode) {
      CursorDatabase database(path);
      database.exec(c.journalMode);
      database.call("bubbleId:c:1", "mcp-s-t", "2025-06-01T09:00:00Z");
    }
    const std::filesystem::path fifo = path.string() + c.fifoSuffix;
    test::makeFifo(fifo);
    UsageCursor cursor;
    // An explicit 0 tells an untouched cursor from an empty one, and still lets row 1 be read.
    cursor.values["cursorRowid"] = 0;
    const auto result = test::readPastFifos({fifo}, [&] {
      return CursorUsageReader("Cursor", path, 2000, std::chrono::milliseconds(100)).read(cursor, {});
    });
    if (c.counts) {
      EXPECT_EQ(result.events, (std::vector<UsageEvent>{event("Cursor", "s", "2025-06-01T09:00:00Z", "t")}));
    } else {
      EXPECT_TRUE(result.events.empty());
      EXPECT_EQ(result.cursor, cursor);
    }
  }
}

TEST(ReadOnlyDatabase, PercentEncodesPathsInFileURIs) {
  // Slashes stay as they are, but a percent sign is encoded too: %1 becomes %251, so decoding
  // gives back the same folder name.
  EXPECT_EQ(ReadOnlyDatabase::fileURI("/home/a b/x?y#z%1/state.db", "mode=ro"),
            "file:///home/a%20b/x%3Fy%23z%251/state.db?mode=ro");
  // The accented letter is two bytes in UTF-8 and each is encoded on its own. An empty query adds
  // no question mark.
  EXPECT_EQ(ReadOnlyDatabase::fileURI("/h/\xc3\xa9/db", ""), "file:///h/%C3%A9/db");
}

} // namespace
} // namespace torvik::cursor_usage_reader_test
