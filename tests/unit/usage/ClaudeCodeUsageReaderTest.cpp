/*
 * Checks how MCP tool calls are collected from JSON Lines transcripts and how a later read goes on
 * from an earlier one. Each read uses a new reader, so all that carries over is the cursor: for
 * each transcript a byte offset, the time of the newest call counted and, after a restart, a
 * cutoff time. The tests write or append to files in a temporary home, read, and pass the returned
 * cursor to the next read. Line decoding and server names are also checked directly, without
 * files.
 */
#include "usage/ClaudeCodeUsageReader.h"

#include "UsageTestKit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::claude_code_usage_reader_test {
namespace {

using test::event;
using test::sortedEvents;

// Gives one whole line with its line break, so its size is exactly how far the cursor moves past
// it. The name is the full tool name, such as mcp__a__one, and is put in without JSON escaping.
std::string assistantLine(std::string_view name, std::string_view timestamp) {
  return R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","id":"t","name":")" +
         std::string(name) + R"(","input":{}}]},"timestamp":")" + std::string(timestamp) + "\"}\n";
}

class ClaudeCodeUsageReaderTest : public ::testing::Test {
protected:
  std::filesystem::path root() const { return home.path() / ".claude" / "projects"; }
  std::filesystem::path transcript(std::string_view name = "shop/5f0c.jsonl") const { return root() / name; }
  // Builds a reader for every call, so nothing can be remembered between reads except through the
  // cursor.
  UsageReadResult read(const UsageCursor& cursor, const KnownServers& known = {}) const {
    return ClaudeCodeUsageReader("Code", root()).read(cursor, known);
  }

  // GoogleTest creates a new fixture for each test, so no transcript is seen by another test.
  test::TempHome home;
};

TEST_F(ClaudeCodeUsageReaderTest, CountsTheMCPCallsOfARealShapedTranscript) {
  test::writeText(transcript(), test::fixture("usage/claude-session.jsonl"));
  const auto result = read({});
  // Sorted before comparing, because two of the calls carry the same time.
  EXPECT_EQ(sortedEvents(result.events),
            (std::vector<UsageEvent>{
                event("Code", "weather", "2025-06-01T09:00:01.250Z", "get_forecast"),
                event("Code", "github", "2025-06-01T09:02:00Z", "create_issue"),
                event("Code", "tools_my_server", "2025-06-01T09:02:00Z", "run"),
                event("Code", "linear__list", "2025-06-02T00:10:00.500Z", "issues"),
            }));
  const std::string key = ClaudeCodeUsageReader::cursorKey(transcript());
  EXPECT_EQ(key, "cc:" + UsageCursor::stableHash(transcript().native()));
  // The transcript ends in a complete line, so the offset is the full size of the file.
  EXPECT_EQ(result.cursor.values.at(key), static_cast<int64_t>(std::filesystem::file_size(transcript())));
  EXPECT_EQ(result.cursor.newest.at(key), usageMillis(test::isoDate("2025-06-02T00:10:00.500Z")));

  // A plugin's server is the shortest known tail of its pieces.
  const auto known = read({}, {"myserver"});
  EXPECT_EQ(known.events.size(), 4u);
  EXPECT_EQ(std::count_if(known.events.begin(), known.events.end(),
                          [](const auto& e) { return e.server == "my_server"; }),
            1);
}

TEST_F(ClaudeCodeUsageReaderTest, DecodesLinesAsTypedRecords) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<UsageEvent> events;
  };
  // A fragment without its closing brace, so each case below adds "}" after it.
  const std::string ts = R"("timestamp":"2025-06-01T09:00:00Z")";
  // Two kinds of bad block behave differently. A null name loses that block alone, and the call
  // beside it still counts. A missing type makes the whole line unreadable, so the valid mcp__a__x
  // next to it is lost too.
  const Case cases[] = {
      {"two MCP blocks in one line share its date",
       R"({"message":{"role":"assistant","content":[{"type":"tool_use","name":"mcp__a__x"},{"type":"tool_use","name":"mcp__b__y"}]},)" +
           ts + "}",
       {event("Code", "a", "2025-06-01T09:00:00Z", "x"), event("Code", "b", "2025-06-01T09:00:00Z", "y")}},
      {"an empty tool part gives a call without a tool",
       R"({"message":{"role":"assistant","content":[{"type":"tool_use","name":"mcp__a__"}]},)" + ts + "}",
       {event("Code", "a", "2025-06-01T09:00:00Z")}},
      {"a block without a name is passed over",
       R"({"message":{"role":"assistant","content":[{"type":"tool_use","name":null},{"type":"tool_use","name":"mcp__a__x"}]},)" +
           ts + "}",
       {event("Code", "a", "2025-06-01T09:00:00Z", "x")}},
      {"a user message with string content",
       R"({"message":{"role":"user","content":"mcp__a__x"},)" + ts + "}",
       {}},
      {"an assistant message with string content makes the line unreadable",
       R"({"message":{"role":"assistant","content":"mcp__a__x"},)" + ts + "}",
       {}},
      {"a block without a type makes the line unreadable",
       R"({"message":{"role":"assistant","content":[{"name":"x"},{"type":"tool_use","name":"mcp__a__x"}]},)" +
           ts + "}",
       {}},
      {"a timestamp of another type",
       R"({"message":{"role":"assistant","content":[{"type":"tool_use","name":"mcp__a__x"}]},"timestamp":1748768400})",
       {}},
      {"a user's tool_use blocks do not count",
       R"({"message":{"role":"user","content":[{"type":"tool_use","name":"mcp__a__x"}]},)" + ts + "}",
       {}},
      {"not JSON", "mcp__a__x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClaudeCodeUsageReader::events(c.line, "Code", {}), c.events);
  }
}

TEST(ClaudeCodeUsageReader, ResolvesServerNames) {
  struct Case {
    const char* name;
    KnownServers known;
    std::optional<std::string> server;
  };
  // The last double underscore parts server from tool, so mcp__a__b__c is tool c of a__b. After
  // plugin_, the tails server, my_server and tools_my_server are tried from the shortest and
  // compared with the known names without underscores: my_server matches "myserver". "tools" is a
  // head and not a tail, so it matches nothing and the whole name stays.
  const Case cases[] = {
      {"mcp__weather__get", {}, "weather"},
      {"mcp__a__b__c", {}, "a__b"},
      {"mcp__solo", {}, std::nullopt},
      {"mcp____tool", {}, std::nullopt},
      {"Bash", {}, std::nullopt},
      {"mcp__plugin_tools__run", {}, "tools"},
      {"mcp__plugin_tools_my_server__run", {}, "tools_my_server"},
      {"mcp__plugin_tools_my_server__run", {"myserver"}, "my_server"},
      {"mcp__plugin_tools_my_server__run", {"server", "myserver"}, "server"},
      {"mcp__plugin_tools_my_server__run", {"tools"}, "tools_my_server"},
      {"mcp__plugin_a_b_c__run", {"abc"}, "a_b_c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClaudeCodeUsageReader::resolveServerName(c.name, c.known), c.server);
  }
}

TEST_F(ClaudeCodeUsageReaderTest, ReadsOnlyWhatWasAppendedAndWaitsForHalfWrittenLines) {
  test::writeText(transcript(), assistantLine("mcp__a__one", "2025-06-01T09:00:00Z"));
  const auto first = read({});
  ASSERT_EQ(first.events.size(), 1u);

  // The agent is in the middle of writing its next line.
  const std::string second = assistantLine("mcp__a__two", "2025-06-01T09:01:00Z");
  const std::string third = assistantLine("mcp__a__three", "2025-06-01T09:02:00Z");
  // One whole line and the first 30 bytes of the next, in a single append.
  test::appendText(transcript(), second + third.substr(0, 30));
  const auto partial = read(first.cursor);
  EXPECT_EQ(partial.events, (std::vector<UsageEvent>{event("Code", "a", "2025-06-01T09:01:00Z", "two")}));
  const std::string key = ClaudeCodeUsageReader::cursorKey(transcript());
  // Moves by exactly the size of the second line. Going further would lose the start of the third
  // line, and the call in it would never be counted.
  EXPECT_EQ(partial.cursor.values.at(key), first.cursor.values.at(key) + static_cast<int64_t>(second.size()))
      << "the cursor stops before the partial line";

  // Adds the other part of the line. It is now read from its first byte, because the cursor had
  // stopped in front of it.
  test::appendText(transcript(), third.substr(30));
  const auto completed = read(partial.cursor);
  EXPECT_EQ(completed.events, (std::vector<UsageEvent>{event("Code", "a", "2025-06-01T09:02:00Z", "three")}));

  // Set up just before the idle read, so the opens made by the earlier reads are not seen.
  test::OpenWatch watch(transcript());
  const auto idle = read(completed.cursor);
  EXPECT_TRUE(idle.events.empty());
  EXPECT_EQ(idle.cursor, completed.cursor);
  EXPECT_FALSE(watch.sawOpen()) << "a transcript that did not grow is not opened";
}

TEST_F(ClaudeCodeUsageReaderTest, ReadsLinesLongerThanAReadAndCarriageReturnsButNotMentions) {
  // One and a half chunks, so a line that holds it cannot fit into a single read and has to be
  // joined from several.
  const std::string longText(ClaudeCodeUsageReader::kChunkSize * 3 / 2, 'x');
  const std::string longCall =
      R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","name":"mcp__files__write",)"
      R"("input":{"content":")" +
      longText + R"("}}]},"timestamp":"2025-06-01T09:00:00Z"})" + "\n";
  std::string carriageReturn = assistantLine("mcp__a__crlf", "2025-06-01T09:01:00Z");
  // Inserted in front of the final line break, so the line ends in "\r\n".
  carriageReturn.insert(carriageReturn.size() - 1, "\r");
  // Three lines that contain an MCP name only as text: a question, an answer and a long line with
  // an image. They give no event, yet the cursor has to pass over them, as the size checked at the
  // end shows.
  const std::string mentions =
      R"({"type":"user","message":{"role":"user","content":"why did mcp__a__x fail?"},"timestamp":"2025-06-01T09:02:00Z"})"
      "\n"
      R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"mcp__a__x wants a token"}]},)"
      R"("timestamp":"2025-06-01T09:03:00Z"})"
      "\n"
      R"({"type":"user","message":{"role":"user","content":[{"type":"text","text":"see mcp__a__x"},)"
      R"({"type":"image","source":{"data":")" +
      longText + R"("}}]},"timestamp":"2025-06-01T09:04:00Z"})" + "\n";
  // Cut to 40 bytes with no line break, so it is left out of the expected offset.
  const std::string unfinished = assistantLine("mcp__a__later", "2025-06-01T09:05:00Z").substr(0, 40);
  test::writeText(transcript(), longCall + carriageReturn + mentions + unfinished);
  const auto result = read({});
  EXPECT_EQ(result.events, (std::vector<UsageEvent>{event("Code", "files", "2025-06-01T09:00:00Z", "write"),
                                                    event("Code", "a", "2025-06-01T09:01:00Z", "crlf")}));
  EXPECT_EQ(result.cursor.values.at(ClaudeCodeUsageReader::cursorKey(transcript())),
            static_cast<int64_t>(longCall.size() + carriageReturn.size() + mentions.size()));
}

TEST_F(ClaudeCodeUsageReaderTest, StartsOverOnARewrittenOrReplacedTranscript) {
  const std::string early = assistantLine("mcp__a__early", "2025-06-01T09:00:00Z");
  const std::string late = assistantLine("mcp__a__late", "2025-06-01T10:00:00Z");
  test::writeText(transcript(), early + late);
  const auto first = read({});
  ASSERT_EQ(first.events.size(), 2u);
  const std::string key = ClaudeCodeUsageReader::cursorKey(transcript());

  // Rewritten shorter: read from the start, and only calls after the newest counted one count.
  test::writeText(transcript(), early + assistantLine("mcp__a__new", "2025-06-01T11:00:00Z"));
  const auto rewritten = read(first.cursor);
  EXPECT_EQ(rewritten.events, (std::vector<UsageEvent>{event("Code", "a", "2025-06-01T11:00:00Z", "new")}));
  // The cutoff is the newest time known when the restart happened, not the time of the call
  // counted after it.
  EXPECT_EQ(rewritten.cursor.restartCutoff.at(key), usageMillis(test::isoDate("2025-06-01T10:00:00Z")));
  EXPECT_EQ(rewritten.cursor.values.at(key), static_cast<int64_t>(std::filesystem::file_size(transcript())));

  // Truncated to nothing: the offset goes back to 0 and nothing is read.
  test::writeText(transcript(), "");
  const auto truncated = read(rewritten.cursor);
  EXPECT_TRUE(truncated.events.empty());
  EXPECT_EQ(truncated.cursor.values.at(key), 0);

  // Replaced by a longer file: reading goes on at the old offset; the cut line is skipped.
  test::writeText(transcript(), early);
  const auto shortOne = read({});
  // The 10 spaces shift everything, so the old offset falls 10 bytes before the end of the first
  // line. That remainder is no valid record and is passed over; reading goes on with the next
  // line. A file that only grew is thus not taken for a new one.
  test::writeText(transcript(),
                  std::string(10, ' ') + early + assistantLine("mcp__a__after", "2025-06-01T12:00:00Z"));
  const auto longer = read(shortOne.cursor);
  EXPECT_EQ(longer.events, (std::vector<UsageEvent>{event("Code", "a", "2025-06-01T12:00:00Z", "after")}));
}

TEST_F(ClaudeCodeUsageReaderTest, MovesPathKeysOfOlderCursorsToHashedKeys) {
  const std::string line = assistantLine("mcp__a__one", "2025-06-01T09:00:00Z");
  test::writeText(transcript(), line + assistantLine("mcp__a__two", "2025-06-01T09:01:00Z"));
  UsageCursor old;
  // Keyed by the plain path, with an offset just after the first line. Only the second call may be
  // counted, which shows that the offset is kept when the key changes.
  old.values[transcript().native()] = static_cast<int64_t>(line.size());
  old.newest[transcript().native()] = 123;
  // This transcript does not exist, so its offset and its cutoff are dropped.
  old.values["/gone/transcript.jsonl"] = 99;
  old.restartCutoff["/gone/transcript.jsonl"] = 5;
  old.countedKeys["/gone/transcript.jsonl"] = {{"x", 1}};
  const auto result = read(old);
  EXPECT_EQ(result.events, (std::vector<UsageEvent>{event("Code", "a", "2025-06-01T09:01:00Z", "two")}));
  const std::string key = ClaudeCodeUsageReader::cursorKey(transcript());
  // Compares the whole map, so an old path key left beside the hashed one would fail the test.
  EXPECT_EQ(result.cursor.values,
            (UsageCursor::Map{{key, static_cast<int64_t>(std::filesystem::file_size(transcript()))}}));
  EXPECT_EQ(result.cursor.newest,
            (UsageCursor::Map{{key, usageMillis(test::isoDate("2025-06-01T09:01:00Z"))}}));
  EXPECT_TRUE(result.cursor.restartCutoff.empty());
  EXPECT_TRUE(result.cursor.countedKeys.contains("/gone/transcript.jsonl")) << "counted keys are left alone";
}

TEST_F(ClaudeCodeUsageReaderTest, ReadsOnlyVisibleJsonlFiles) {
  // Every file gets the same line, so only its name, place or kind can decide whether it is
  // listed.
  const std::string line = assistantLine("mcp__a__x", "2025-06-01T09:00:00Z");
  test::writeText(transcript("p/visible.jsonl"), line);
  test::writeText(transcript("p/sub/deeper.jsonl"), line);
  test::writeText(transcript("p/.hidden.jsonl"), line);
  test::writeText(transcript(".cache/p.jsonl"), line);
  test::writeText(transcript("p/notes.json"), line);
  // A link to a transcript that is already listed; following it would count the same calls twice.
  std::filesystem::create_symlink(transcript("p/visible.jsonl"), transcript("p/link.jsonl"));
  auto files = ClaudeCodeUsageReader("Code", root()).transcriptFiles();
  // The order in which a directory is walked is unspecified.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::filesystem::path>{transcript("p/sub/deeper.jsonl"),
                                                       transcript("p/visible.jsonl")}));
  // A root that does not exist gives an empty result and no exception, as on a machine where the
  // agent has never run.
  EXPECT_TRUE(ClaudeCodeUsageReader("Code", home.path() / "missing").read({}, {}).events.empty());
}

} // namespace
} // namespace torvik::claude_code_usage_reader_test
