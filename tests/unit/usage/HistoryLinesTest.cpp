/*
 * Checks a scanner that reads a file from a byte offset through a small buffer and hands on the
 * complete lines that contain a marker. It returns the offset up to which the file counts as read,
 * and the next scan is to start there. The results must not depend on the buffer size, so random
 * contents are compared with a simple search over the whole text. Other tests read long lines in
 * pieces, cut a file short during the scan and try paths that are not regular files.
 */
#include "usage/HistoryLines.h"

#include "UsageTestKit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace torvik::history_lines_test {
namespace {

// Lines and offset are compared together, since a right list with a wrong offset would lose or
// repeat lines in the next scan.
struct Scan {
  std::vector<std::string> lines;
  int64_t consumed = 0;
  bool operator==(const Scan&) const = default;
};

// The line is copied inside the callback because the view may point into a buffer that is used
// again for the next one.
Scan scan(const std::filesystem::path& file, int64_t offset, std::size_t chunk, std::string_view marker) {
  Scan result;
  result.consumed = HistoryLines::scan(file, offset, chunk, marker,
                                       [&](std::string_view line) { result.lines.emplace_back(line); });
  return result;
}

// What the scan must give: the complete, non-empty lines after the offset that hold the marker.
Scan expected(std::string_view content, int64_t offset, std::string_view marker) {
  Scan result{{}, offset};
  std::size_t start = static_cast<std::size_t>(offset);
  // An offset in the middle of a line makes the rest of it count as a line. The loop ends when no
  // line feed is left, so an unfinished tail is neither listed nor consumed.
  for (std::size_t end; (end = content.find('\n', start)) != std::string_view::npos; start = end + 1) {
    const std::string_view line = content.substr(start, end - start);
    // An empty marker is found in every line, so then only empty lines are left out.
    if (!line.empty() && line.find(marker) != std::string_view::npos) {
      result.lines.emplace_back(line);
    }
    // Moves past lines without the marker too. For a, mcp__x and b, each with a line feed, it goes
    // through 2, 9 and 11.
    result.consumed = static_cast<int64_t>(end) + 1;
  }
  return result;
}

// Lets a failed comparison print the lines and the offset in readable form.
std::ostream& operator<<(std::ostream& out, const Scan& scan) {
  out << "consumed " << scan.consumed << ":";
  for (const auto& line : scan.lines) {
    out << " [" << line << "]";
  }
  return out;
}

TEST(HistoryLines, TakesOnlyCompleteLinesWithTheMarker) {
  test::TempHome home;
  struct Case {
    const char* name;
    std::string content;
    int64_t offset;
    std::vector<std::string> lines;
    int64_t consumed;
  };
  const Case cases[] = {
      {"lines without the marker are passed over", "a\nmcp__x\nb\n", 0, {"mcp__x"}, 11},
      {"a half-written last line waits for its line feed", "mcp__1\nmcp__2", 0, {"mcp__1"}, 7},
      {"only a partial line: nothing consumed", "mcp__partial", 0, {}, 0},
      {"from an offset", "mcp__1\nmcp__2\n", 7, {"mcp__2"}, 14},
      {"carriage returns stay in the line", "mcp__1\r\n", 0, {"mcp__1\r"}, 8},
      {"empty file", "", 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = home.write("h.jsonl", c.content);
    // Chunks of 1 and 3 bytes are shorter than the five-byte marker, so it has to be recognised
    // across several reads.
    for (std::size_t chunk : {1u, 3u, 1024u * 1024u}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(scan(file, c.offset, chunk, "mcp__"), (Scan{c.lines, c.consumed}));
    }
  }
}

TEST(HistoryLines, AnyChunkSizeGivesTheSameLines) {
  // Lines longer than a chunk are not held while they are read; markers that straddle two
  // reads, or a line's end, must still be found.
  test::TempHome home;
  // A fixed seed gives the same contents on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(20240611);
  // Repeated marker letters make whole markers and near misses frequent, such as mcp_ followed
  // directly by mcp__. The line feed is one of twelve characters, which keeps the lines short.
  const std::string alphabet = "mcp_mcp__ab\n";
  for (int round = 0; round < 60; ++round) {
    std::string content;
    const int length = std::uniform_int_distribution<int>(0, 200)(random);
    for (int i = 0; i < length; ++i) {
      content += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    }
    if (round % 3 == 0) {
      content += std::string(90, 'x') + "mcp__" + std::string(40, 'y') + "\n"; // far longer than a chunk
    }
    const auto file = home.write("h.jsonl", content);
    // The upper bound is the file size itself, so a start at the very end is possible, as is one
    // inside a line or a marker.
    const int64_t offset =
        round % 4 == 0
            ? 0
            : std::uniform_int_distribution<int64_t>(0, static_cast<int64_t>(content.size()))(random);
    for (const std::string_view marker : {std::string_view("mcp__"), std::string_view()}) {
      const Scan want = expected(content, offset, marker);
      // Covers chunks smaller than the marker, equal to it and larger.
      for (std::size_t chunk = 1; chunk <= 13; ++chunk) {
        const Scan got = scan(file, offset, chunk, marker);
        if (got != want) {
          ADD_FAILURE() << "content [" << content << "] offset " << offset << " chunk " << chunk
                        << " marker [" << marker << "]\n got " << got << "\nwant " << want;
          // One failure stops the test, as the other chunk sizes would often repeat the same long
          // message.
          return;
        }
      }
    }
  }
}

TEST(HistoryLines, HandsOnLinesLongerThanTheBufferInPiecesNoLargerThanIt) {
  test::TempHome home;
  const std::string longLine = std::string(100, 'a') + "mcp__" + std::string(100, 'b');
  const std::string content =
      "mcp__short\n" + longLine + "\n" + std::string(300, 'c') + "\nafter mcp__\r\nunfinished mcp__";
  const auto file = home.write("h.jsonl", content);
  char buffer[16];
  std::vector<std::string> lines;
  std::size_t largestPiece = 0;
  const int64_t consumed = HistoryLines::scanLines(file, 0, buffer, "mcp__", [&](HistoryLines::Line& line) {
    std::string whole;
    // An empty piece ends the line. It could also follow a failed read, so the total size and
    // failed() are checked afterwards.
    for (std::string_view piece = line.next(); !piece.empty(); piece = line.next()) {
      largestPiece = std::max(largestPiece, piece.size());
      whole += piece;
    }
    EXPECT_EQ(whole.size(), line.size());
    EXPECT_FALSE(line.failed());
    lines.push_back(whole);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"mcp__short", longLine, "after mcp__\r"}));
  EXPECT_LE(largestPiece, sizeof buffer);
  // The unfinished tail is 16 bytes long and stays unread although it contains the marker: 531 of
  // 547 bytes are consumed. The 300 letters without a marker are consumed but not handed on.
  EXPECT_EQ(consumed, static_cast<int64_t>(content.size() - std::string_view("unfinished mcp__").size()));
}

TEST(HistoryLines, StopsBeforeALongLineThatCannotBeReadAgain) {
  // The file is cut short while its long line is being read again: the line must not count as
  // read, and nothing after it is handed on.
  test::TempHome home;
  const std::string content =
      "mcp__1\n" + std::string(100, 'a') + "mcp__" + std::string(100, 'b') + "\nmcp__3\n";
  const auto file = home.write("h.jsonl", content);
  char buffer[16];
  std::vector<std::string> lines;
  const int64_t consumed = HistoryLines::scanLines(file, 0, buffer, "mcp__", [&](HistoryLines::Line& line) {
    if (line.size() > sizeof buffer) {
      // Seven bytes are exactly the first line with its line feed. The long line was found while
      // the file was whole, but it does not fit into the buffer and has to be read from the file
      // again.
      std::filesystem::resize_file(file, 7);
    }
    std::string storage;
    const auto whole = line.whole(storage);
    lines.emplace_back(whole.value_or("(unreadable)"));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"mcp__1", "(unreadable)"}));
  // The offset stays at the start of the long line, so a later scan can try it again.
  EXPECT_EQ(consumed, 7);
}

TEST(HistoryLines, RefusesWhatIsNotARegularFileWithoutBlocking) {
  test::TempHome home;
  const auto fifo = home.path() / "events.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and none exists here.
  EXPECT_EQ(scan(fifo, 0, 64, {}), (Scan{{}, 0}));
  const auto link = home.path() / "zero.jsonl";
  std::filesystem::create_symlink("/dev/zero", link);
  // The link leads to a device that gives bytes without end and without a line feed. The offset
  // comes back as it went in, here and for the missing file, so the caller's position is kept.
  EXPECT_EQ(scan(link, 5, 64, {}), (Scan{{}, 5}));
  EXPECT_EQ(scan(home.path() / "missing.jsonl", 3, 64, {}), (Scan{{}, 3}));
}

} // namespace
} // namespace torvik::history_lines_test
