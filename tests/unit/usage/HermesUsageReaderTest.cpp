/*
 * Checks that MCP calls are counted from the tool messages in several SQLite stores: a main one
 * and one for each profile folder. Tests fill the stores, read them together through a new reader
 * and compare the events with the returned cursor. The cursor holds a separate position and newest
 * call time for each store, so one store can be added, rebuilt, locked or unreadable without
 * disturbing the others. Positions are message ids, and a highest id below the stored one shows
 * that a store was rebuilt.
 */
#include "usage/HermesUsageReader.h"

#include "UsageTestKit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::hermes_usage_reader_test {
namespace {

using test::event;
using Value = test::TestDatabase::Value;

// The timestamp column holds seconds as a REAL, so fractions such as .5 survive the conversion.
double seconds(std::string_view iso) {
  return secondsSince1970(test::isoDate(iso));
}

/// A Hermes state store with its sessions and messages tables.
class HermesDatabase : public test::TestDatabase {
public:
  explicit HermesDatabase(const std::filesystem::path& path) : TestDatabase(path) {
    // The statements can be run again on an existing store, which lets a test add messages through
    // a second object. The session row is there because each message names s1.
    exec(
        "CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, source TEXT NOT NULL, model TEXT, "
        "started_at REAL NOT NULL);"
        "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id TEXT NOT NULL,"
        " role TEXT NOT NULL, content TEXT, tool_call_id TEXT, tool_calls TEXT, tool_name TEXT,"
        " timestamp REAL NOT NULL, token_count INTEGER, finish_reason TEXT);"
        "INSERT OR IGNORE INTO sessions VALUES ('s1', 'cli', 'model', 1748768400);");
  }
  // Tool name and time are Values, so that a test can store NULL, zero or a number outside the
  // usual range.
  void message(std::string_view role, const Value& toolName, const Value& timestamp) {
    run("INSERT INTO messages (session_id, role, content, tool_name, timestamp) VALUES ('s1', ?, 'ok', ?, ?)",
        {Value(std::string(role)), toolName, timestamp});
  }
  void toolCall(std::string name, std::string_view iso) {
    message("tool", Value(std::move(name)), Value(seconds(iso)));
  }
};

class HermesUsageReaderTest : public ::testing::Test {
protected:
  std::string hermesHome() const { return (home.path() / ".hermes").native(); }
  std::filesystem::path mainStore() const { return hermesHome() + "/state.db"; }
  std::filesystem::path profileStore(std::string_view name) const {
    return hermesHome() + "/profiles/" + std::string(name) + "/state.db";
  }
  // Builds the reader anew, so only the cursor links two reads. The short timeout keeps the locked
  // test quick.
  UsageReadResult read(const UsageCursor& cursor, const KnownServers& known = {}) const {
    return HermesUsageReader("Hermes", hermesHome(), std::chrono::milliseconds(100)).read(cursor, known);
  }

  test::TempHome home;
};

TEST_F(HermesUsageReaderTest, CountsToolMessagesOfTheMainStoreAndEveryProfile) {
  {
    HermesDatabase db(mainStore());
    db.message("user", nullptr, Value(seconds("2025-06-01T08:59:00Z")));
    // The assistant message names the same tool as the tool message after it. Only the latter
    // counts, or the call would be counted twice.
    db.message("assistant", "mcp_github_create_issue", Value(seconds("2025-06-01T09:00:00Z")));
    db.toolCall("mcp_github_create_issue", "2025-06-01T09:00:01.5Z");
    db.toolCall("terminal", "2025-06-01T09:01:00Z");
    db.toolCall("mcpx_github_list", "2025-06-01T09:02:00Z");
    db.message("tool", nullptr, Value(seconds("2025-06-01T09:03:00Z")));
    // The name is a good one, but a time of zero is not taken as the time of a call.
    db.message("tool", "mcp_github_list", Value(0.0));
    db.toolCall("MCP_solo", "2025-06-01T09:04:00Z");
  }
  HermesDatabase(profileStore("work")).toolCall("mcp_linear_list_issues", "2025-06-02T10:00:00Z");
  // A profile folder without a state.db is not listed as a profile and gets no cursor entry.
  std::filesystem::create_directories(hermesHome() + "/profiles/empty");

  const auto first = read({});
  EXPECT_EQ(first.events, (std::vector<UsageEvent>{
                              event("Hermes", "github", "2025-06-01T09:00:01.5Z", "create_issue"),
                              event("Hermes", "solo", "2025-06-01T09:04:00Z"),
                              event("Hermes \u00b7 work", "linear", "2025-06-02T10:00:00Z", "list_issues"),
                          }));
  // Eight messages were written to the main store and two counted; the position passes the other
  // six as well.
  EXPECT_EQ(first.cursor.values, (UsageCursor::Map{{"main", 8}, {"profile:work", 1}}));
  EXPECT_EQ(HermesUsageReader("Hermes", hermesHome()).profileNames(), std::vector<std::string>{"work"});

  // A profile added later is read whole; stores without new rows give nothing.
  HermesDatabase(profileStore("alpha")).toolCall("mcp_a_b", "2025-05-01T10:00:00Z");
  const auto second = read(first.cursor);
  EXPECT_EQ(second.events,
            (std::vector<UsageEvent>{event("Hermes \u00b7 alpha", "a", "2025-05-01T10:00:00Z", "b")}));
  const auto idle = read(second.cursor);
  EXPECT_TRUE(idle.events.empty());
  EXPECT_EQ(idle.cursor, second.cursor);
}

TEST(HermesUsageReader, SplitsToolNames) {
  using Split = std::pair<std::string, std::optional<std::string>>;
  struct Case {
    const char* name;
    KnownServers known;
    std::optional<Split> split;
  };
  // Runs of underscores separate like a single one, and the tool is joined again with single ones:
  // create__issue becomes create_issue. The prefix matches in upper or lower case, but the server
  // keeps its case. Of the known names the longest match wins, so myserver beats my. A name with
  // no second part gives a server without a tool.
  const Case cases[] = {
      {"mcp_github_create_issue", {}, Split("github", "create_issue")},
      {"mcp__github__create__issue", {}, Split("github", "create_issue")},
      {"mcp_solo", {}, Split("solo", std::nullopt)},
      {"Mcp_A_b", {}, Split("A", "b")},
      {"mcp_my_server_run", {"myserver"}, Split("my_server", "run")},
      {"mcp_my_server_run", {"my", "myserver"}, Split("my_server", "run")},
      {"mcp", {}, std::nullopt},
      {"mcpx_a_b", {}, std::nullopt},
      {"___", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HermesUsageReader::split(c.name, c.known), c.split);
  }
}

TEST_F(HermesUsageReaderTest, StartsOverWhenAStoreIsRebuilt) {
  {
    HermesDatabase db(mainStore());
    db.toolCall("mcp_s_early", "2025-06-01T09:00:00Z");
    db.toolCall("mcp_s_late", "2025-06-01T10:00:00Z");
    db.toolCall("mcp_s_later", "2025-06-01T10:30:00Z");
  }
  const auto first = read({});
  ASSERT_EQ(first.events.size(), 3u);

  std::filesystem::remove(mainStore());
  {
    HermesDatabase db(mainStore());
    // The new store ends at id 2, below the stored 3, so it is read from the start. Calls up to
    // 10:30, the newest one counted, are left out: this one goes and the one at 11:00 stays.
    db.toolCall("mcp_s_early", "2025-06-01T09:00:00Z");
    db.toolCall("mcp_s_new", "2025-06-01T11:00:00Z");
  }
  const auto rebuilt = read(first.cursor);
  EXPECT_EQ(rebuilt.events, (std::vector<UsageEvent>{event("Hermes", "s", "2025-06-01T11:00:00Z", "new")}));
  EXPECT_EQ(rebuilt.cursor.values.at("main"), 2);

  // Rebuilt again with a call one millisecond after the newest one counted: a new call, whatever
  // double holds its time.
  std::filesystem::remove(mainStore());
  // Only id 1 exists now, below the stored 2, and the cutoff is 11:00:00.000. If converting the
  // double lost the last millisecond, the call would equal the cutoff and be dropped.
  HermesDatabase(mainStore()).toolCall("mcp_s_next", "2025-06-01T11:00:00.001Z");
  EXPECT_EQ(read(rebuilt.cursor).events,
            (std::vector<UsageEvent>{event("Hermes", "s", "2025-06-01T11:00:00.001Z", "next")}));
}

TEST_F(HermesUsageReaderTest, ALockedStoreGivesNothingAndKeepsItsCursor) {
  HermesDatabase(mainStore()).toolCall("mcp_s_t", "2025-06-01T09:00:00Z");
  const auto first = read({});
  // Opens the same store again and adds id 2, which is the row the locked read must not skip.
  HermesDatabase(mainStore()).toolCall("mcp_s_u", "2025-06-01T09:05:00Z");
  {
    test::LockHolder lock(mainStore());
    const auto locked = read(first.cursor);
    EXPECT_TRUE(locked.events.empty());
    // Moving the position here would lose the second call for good, since the read after the lock
    // starts from it.
    EXPECT_EQ(locked.cursor, first.cursor);
  }
  EXPECT_EQ(read(first.cursor).events,
            (std::vector<UsageEvent>{event("Hermes", "s", "2025-06-01T09:05:00Z", "u")}))
      << "read once the lock is gone";
}

TEST_F(HermesUsageReaderTest, PassesOverAFifoWhereAStoreShouldBeAndReadsTheOthers) {
  // A FIFO never gives a writer; SQLite would wait in open() for one for ever.
  HermesDatabase(profileStore("work")).toolCall("mcp_s_t", "2025-06-01T09:00:00Z");
  test::makeFifo(mainStore());
  test::makeFifo(profileStore("play"));
  UsageCursor cursor;
  // A stored position for the blocked main store shows whether it is kept; play has none, and none
  // may appear.
  cursor.values["main"] = 3;
  const auto result = test::readPastFifos({mainStore(), profileStore("play")}, [&] { return read(cursor); });
  EXPECT_EQ(result.events,
            (std::vector<UsageEvent>{event("Hermes \u00b7 work", "s", "2025-06-01T09:00:00Z", "t")}));
  EXPECT_EQ(result.cursor.values.at("main"), 3) << "a store that is not read keeps its cursor";
  EXPECT_FALSE(result.cursor.values.contains("profile:play"));
}

TEST_F(HermesUsageReaderTest, OpensStoresInFoldersWhoseNamesLookLikeURIParts) {
  // "?", "#", "%" and spaces would end or change the path of an unencoded file URI.
  const std::string odd = (home.path() / "my home?x=1#frag%20 dir" / ".hermes").native();
  HermesDatabase(odd + "/state.db").toolCall("mcp_s_t", "2025-06-01T09:00:00Z");
  const auto result = HermesUsageReader("Hermes", odd).read({}, {});
  EXPECT_EQ(result.events, (std::vector<UsageEvent>{event("Hermes", "s", "2025-06-01T09:00:00Z", "t")}));
}

TEST_F(HermesUsageReaderTest, PassesOverTimestampsNoClockCanHold) {
  {
    HermesDatabase db(mainStore());
    // Far more than a count of milliseconds in 64 bits can hold, so the row must be dropped before
    // the conversion. It comes first to show that the next row is still read.
    db.message("tool", "mcp_s_t", Value(1e300));
    db.toolCall("mcp_s_t", "2025-06-01T09:00:00Z");
  }
  const auto result = read({});
  EXPECT_EQ(result.events, (std::vector<UsageEvent>{event("Hermes", "s", "2025-06-01T09:00:00Z", "t")}));
  // The newest time must come from the real call, because it becomes the cutoff when the store is
  // rebuilt.
  EXPECT_EQ(result.cursor.newest.at("main"), usageMillis(test::isoDate("2025-06-01T09:00:00Z")));
}

} // namespace
} // namespace torvik::hermes_usage_reader_test
