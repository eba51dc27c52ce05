/*
 * Checks that started MCP calls are read from JSON-lines logs below a sessions folder, and that
 * each log is continued where the last read stopped. Parsing is tested on single lines; the
 * fixture tests write whole logs, read them, change them and read again with the returned cursor.
 * For each log that cursor holds a byte offset and an inode number under keys made from its path.
 * The two together show whether a log has grown, has been cut short or is a different file.
 */
#include "usage/GrokUsageReader.h"

#include "UsageTestKit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::grok_usage_reader_test {
namespace {

using test::event;

// Ends with a line feed because the reader takes only complete lines; the parsing test strips it
// again. The values go in unescaped.
std::string started(std::string_view server, std::string_view tool, std::string_view ts) {
  return R"({"type":"mcp_tool_call_started","session_id":"s1","server_name":")" + std::string(server) +
         R"(","tool_name":")" + std::string(tool) + R"(","ts":")" + std::string(ts) + "\"}\n";
}

class GrokUsageReaderTest : public ::testing::Test {
protected:
  std::filesystem::path root() const { return home.path() / ".grok" / "sessions"; }
  std::filesystem::path log(std::string_view session = "2025-06-01/s1") const {
    return root() / session / "events.jsonl";
  }
  // The second argument, the known servers, stays empty: server and tool come in separate fields
  // here, so no name has to be split.
  UsageReadResult read(const UsageCursor& cursor) const {
    return GrokUsageReader("Grok", root()).read(cursor, {});
  }

  test::TempHome home;
};

TEST(GrokUsageReader, ParsesOnlyStartedCallLines) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<UsageEvent> event;
  };
  // A missing or unusable tool still leaves a countable call, while a bad server, type or time
  // rejects the line. The finished line is rejected so that one call does not count twice. Offsets
  // are converted: 11:00 at +02:00 equals 09:00 UTC.
  const Case cases[] = {
      {"a started call", started("github", "create_issue", "2025-06-01T09:00:00.5Z"),
       event("Grok", "github", "2025-06-01T09:00:00.5Z", "create_issue")},
      {"without fractional seconds, with an offset", started("GitHub", "x", "2025-06-01T11:00:00+02:00"),
       event("Grok", "GitHub", "2025-06-01T09:00:00Z", "x")},
      {"an empty tool name: no tool", started("github", "", "2025-06-01T09:00:00Z"),
       event("Grok", "github", "2025-06-01T09:00:00Z")},
      {"a tool name of another type: no tool",
       R"({"type":"mcp_tool_call_started","server_name":"s","tool_name":7,"ts":"2025-06-01T09:00:00Z"})",
       event("Grok", "s", "2025-06-01T09:00:00Z")},
      {"the finished line of the same call",
       R"({"type":"mcp_tool_call_finished","server_name":"s","ts":"2025-06-01T09:00:00Z"})", std::nullopt},
      {"an empty server", started("", "x", "2025-06-01T09:00:00Z"), std::nullopt},
      {"a time without a zone", started("s", "x", "2025-06-01T09:00:00"), std::nullopt},
      {"no type", R"({"server_name":"s","ts":"2025-06-01T09:00:00Z"})", std::nullopt},
      {"not an object", R"(["mcp_tool_call_started"])", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string_view line = c.line;
    // The line feed separates lines and is not part of what the parser is given.
    if (line.ends_with('\n')) {
      line.remove_suffix(1);
    }
    EXPECT_EQ(GrokUsageReader::parseEvent(line), c.event);
  }
}

TEST_F(GrokUsageReaderTest, ReadsNewCompleteLinesOfEveryLog) {
  test::writeText(
      log(), R"({"type":"session_started","ts":"2025-06-01T08:59:00Z"})"
             "\n" +
                 started("github", "create_issue", "2025-06-01T09:00:00Z") +
                 R"({"type":"mcp_tool_call_finished","server_name":"github","ts":"2025-06-01T09:00:01Z"})"
                 "\n");
  test::writeText(log("2025-06-02/s2"), started("linear", "list", "2025-06-02T10:00:00Z"));
  // Neither of these two may give events: the first lies in a folder whose name starts with a dot,
  // the second has another file name.
  test::writeText(root() / ".old" / "events.jsonl", started("hidden", "x", "2025-06-02T10:00:00Z"));
  test::writeText(root() / "s3" / "other.jsonl", started("other", "x", "2025-06-02T10:00:00Z"));
  const auto first = read({});
  EXPECT_EQ(first.events,
            (std::vector<UsageEvent>{event("Grok", "github", "2025-06-01T09:00:00Z", "create_issue"),
                                     event("Grok", "linear", "2025-06-02T10:00:00Z", "list")}))
      << "logs are read in path order";
  const std::string key = GrokUsageReader::cursorKey(log().native());
  // The offset equals the file size because the log ends with a line feed, so no partial line is
  // left over.
  EXPECT_EQ(first.cursor.values.at(key), static_cast<int64_t>(std::filesystem::file_size(log())));
  EXPECT_EQ(first.cursor.values.at(key + ".ino"), static_cast<int64_t>(test::inodeOf(log())));

  const std::string next = started("github", "comment", "2025-06-01T09:05:00Z");
  // Adds one whole line and the first 20 bytes of another. The offset may move only by the whole
  // line; otherwise the rest of the partial one would later be read without its beginning.
  test::appendText(log(), next + next.substr(0, 20));
  const auto second = read(first.cursor);
  EXPECT_EQ(second.events,
            (std::vector<UsageEvent>{event("Grok", "github", "2025-06-01T09:05:00Z", "comment")}));
  EXPECT_EQ(second.cursor.values.at(key), first.cursor.values.at(key) + static_cast<int64_t>(next.size()));

  // The watch is on the second log because the first still has those 20 unread bytes and may be
  // opened again.
  test::OpenWatch watch(log("2025-06-02/s2"));
  const auto third = read(second.cursor);
  EXPECT_TRUE(third.events.empty());
  EXPECT_FALSE(watch.sawOpen()) << "a log that did not grow is not opened";
}

TEST_F(GrokUsageReaderTest, StartsOverOnANewInodeOrAShorterFile) {
  const std::string early = started("s", "early", "2025-06-01T09:00:00Z");
  const std::string late = started("s", "late", "2025-06-01T10:00:00Z");
  const std::string fresh = started("s", "fresh", "2025-06-01T11:00:00Z");
  const std::string key = GrokUsageReader::cursorKey(log().native());
  struct Case {
    const char* name;
    bool replace; // a new file under the same name, else truncated in place
    std::string content;
  };
  // The first replacement is longer than the old log, so its size looks like growth and only the
  // inode gives it away. The second is written over the same file, and its size, now below the
  // stored offset, is the sign.
  const Case cases[] = {
      {"deleted and created again, now longer", true, early + late + fresh + fresh},
      {"truncated in place", false, fresh},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root());
    test::writeText(log(), early + late);
    const auto first = read({});
    ASSERT_EQ(first.events.size(), 2u);
    if (c.replace) {
      // Keep the old inode busy so the new file cannot get the same number.
      const auto kept = home.path() / "kept";
      std::filesystem::rename(log(), kept);
      test::writeText(log(), c.content);
      ASSERT_NE(test::inodeOf(log()), test::inodeOf(kept));
    } else {
      test::writeText(log(), c.content);
    }
    const auto again = read(first.cursor);
    // After a restart, calls up to the newest one counted, at 10:00, are left out. In the longer
    // file early and late drop out, late by having exactly that time. Both fresh lines count
    // although they are identical, since lines are not compared with each other.
    EXPECT_EQ(again.events.size(), c.replace ? 2u : 1u);
    for (const auto& e : again.events) {
      EXPECT_EQ(e.tool, "fresh");
    }
    // The cutoff is kept in the cursor in milliseconds, under the same key as the offset.
    EXPECT_EQ(again.cursor.restartCutoff.at(key), usageMillis(test::isoDate("2025-06-01T10:00:00Z")));
  }
}

TEST_F(GrokUsageReaderTest, ToleratesDamagedCursorsAndMissingFolders) {
  // A missing folder gives no events and adds nothing to the cursor.
  EXPECT_EQ(read({}).cursor, UsageCursor{});
  test::writeText(home.path() / ".grok" / "sessions", "a file where the folder should be");
  UsageCursor cursor;
  // An entry that belongs to no log makes a lost or rebuilt cursor visible.
  cursor.values["x"] = 1;
  EXPECT_EQ(read(cursor).cursor, cursor);

  std::filesystem::remove(root());
  test::writeText(log(), started("s", "x", "2025-06-01T09:00:00Z"));
  const std::string key = GrokUsageReader::cursorKey(log().native());
  UsageCursor damaged;
  damaged.values[key] = -40;
  // The inode is the right one, so the read cannot start over on account of a changed file, and
  // only the negative offset is tested.
  damaged.values[key + ".ino"] = static_cast<int64_t>(test::inodeOf(log()));
  EXPECT_EQ(read(damaged).events.size(), 1u) << "a negative offset reads from the start";
}

} // namespace
} // namespace torvik::grok_usage_reader_test
