/*
 * Feeds byte chunks to a StdinLineReader and checks the events that come back: finished lines, or
 * one tooLong for a line above maxBytes. Text after the last newline waits in the buffer for a
 * later feed, or for finish at the end of input. Once a line is too long, the reader discards
 * bytes up to the next newline and then reads normally again.
 */
#include "helper/StdinLineReader.h"

#include <gtest/gtest.h>

namespace torvik::stdin_line_reader_test {
namespace {

using Event = StdinLineReader::Event;
using Events = std::vector<Event>;

TEST(StdinLineReader, SplitsChunksIntoLinesAndKeepsTheUnfinishedTail) {
  StdinLineReader reader;
  EXPECT_EQ(reader.feed("a\nb\n"), (Events{Event::line("a"), Event::line("b")}));
  EXPECT_EQ(reader.feed("a"), Events{});
  EXPECT_EQ(reader.feed("b\n"), Events{Event::line("ab")});
  EXPECT_EQ(reader.feed("\n"), Events{Event::line("")});
  // Only the line feed ends a line, so a carriage return before it stays in the text.
  EXPECT_EQ(reader.feed("x\r\n"), Events{Event::line("x\r")});
}

TEST(StdinLineReader, ReplacesInvalidUTF8WithTheReplacementCharacter) {
  StdinLineReader reader;
  // The literal is split because "\xFFb" would be read as one longer hex escape. The 0xC3 opens a
  // two-byte character that the newline cuts off, so it becomes U+FFFD as well.
  EXPECT_EQ(reader.feed("a\xFF"
                        "b\xC3\n"),
            Events{Event::line("a\xEF\xBF\xBD"
                               "b\xEF\xBF\xBD")});
}

TEST(StdinLineReader, DeliversALineOfExactlyTheCapAndRefusesOneByteMore) {
  StdinLineReader reader;
  reader.maxBytes = 1'048'576;
  const std::string atCap(1'048'576, 'x');
  auto events = reader.feed(atCap + "\n");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text.size(), atCap.size());
  // The cap counts the line without its newline: 1,048,576 bytes pass and 1,048,577 do not. The
  // next line in the same chunk is still delivered.
  EXPECT_EQ(reader.feed(atCap + "y\nnext\n"), (Events{Event::tooLong(), Event::line("next")}));
}

TEST(StdinLineReader, ReportsAnOverlongLineOnceAcrossChunks) {
  StdinLineReader reader;
  reader.maxBytes = 1'048'576;
  const std::string chunk(64 * 1024, 'x');
  std::size_t tooLong = 0;
  std::size_t fed = 0;
  std::size_t reportedAt = 0;
  // Sixteen chunks of 65,536 bytes make exactly the cap and report nothing; the seventeenth passes
  // it, so reportedAt ends as 1,114,112.
  while (fed < 2 * 1024 * 1024) {
    for (const auto& event : reader.feed(chunk)) {
      EXPECT_EQ(event, Event::tooLong());
      ++tooLong;
      reportedAt = fed + chunk.size();
    }
    fed += chunk.size();
    // Memory stays bounded: the skipped bytes are not collected.
    EXPECT_LE(reader.buffer.size(), 1'048'576u);
  }
  EXPECT_EQ(tooLong, 1u);
  EXPECT_EQ(reportedAt, 1'048'576u + chunk.size()); // the first chunk whose total passes the cap
  // "tail" still belongs to the overlong line and is dropped with it.
  EXPECT_EQ(reader.feed("tail\n{\"a\":1}\n"), Events{Event::line("{\"a\":1}")});
}

TEST(StdinLineReader, FinishDeliversAnUnterminatedLastLineOnly) {
  struct Case {
    const char* name;
    std::string fed;
    std::optional<Event> last;
  };
  const Case cases[] = {
      {"pending text", "abc", Event::line("abc")},
      {"nothing pending", "abc\n", std::nullopt},
      {"overlong partial line", std::string(20, 'x'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StdinLineReader reader;
    reader.maxBytes = 10;
    // For the 20-byte case the line passes the cap of 10 already here, so finish has nothing to
    // add and just clears the discarding state.
    reader.feed(c.fed);
    EXPECT_EQ(reader.finish(), c.last);
    EXPECT_TRUE(reader.buffer.empty());
    EXPECT_FALSE(reader.discarding);
    EXPECT_EQ(reader.finish(), std::nullopt);
  }
}

} // namespace
} // namespace torvik::stdin_line_reader_test
