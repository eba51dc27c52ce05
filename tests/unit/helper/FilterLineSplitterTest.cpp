/*
 * Checks the splitter that turns chunks of a stream into lines. feed returns the lines a chunk
 * completes and holds back the rest for the next call, and finish hands out an unterminated tail
 * once.
 */
#include "helper/FilterLineSplitter.h"

#include <gtest/gtest.h>

namespace torvik::filter_line_splitter_test {
namespace {

using Lines = std::vector<std::string>;

TEST(FilterLineSplitter, JoinsLinesAcrossChunks) {
  FilterLineSplitter splitter;
  EXPECT_EQ(splitter.feed("ab"), Lines{});
  EXPECT_EQ(splitter.feed("c\nd\n"), (Lines{"abc", "d"}));
  // Only the line feed is removed; a carriage return stays in the line, and empty lines are kept.
  EXPECT_EQ(splitter.feed("\n\r\n"), (Lines{"", "\r"}));
  EXPECT_EQ(splitter.feed("tail"), Lines{});
  EXPECT_EQ(splitter.finish(), std::optional<std::string>("tail"));
  EXPECT_EQ(splitter.finish(), std::nullopt);
}

TEST(FilterLineSplitter, GivesTheSameLinesHoweverTheStreamIsChunked) {
  std::string stream;
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 0 to 999: i = 27 gives 999, i = 28 wraps to 36.
    stream += std::string(static_cast<std::size_t>(i * 37 % 1000), 'a' + static_cast<char>(i % 26)) + "\n";
  }
  stream += "last";
  Lines whole;
  {
    FilterLineSplitter splitter;
    whole = splitter.feed(stream);
    // Dereferencing is valid because the stream ends in "last" without a line feed.
    whole.push_back(*splitter.finish());
  }
  for (std::size_t size : {1u, 2u, 7u, 4096u}) {
    SCOPED_TRACE(size);
    FilterLineSplitter splitter;
    Lines lines;
    for (std::size_t at = 0; at < stream.size(); at += size) {
      for (auto& line : splitter.feed(std::string_view(stream).substr(at, size))) {
        lines.push_back(std::move(line));
      }
    }
    lines.push_back(*splitter.finish());
    EXPECT_EQ(lines, whole);
  }
}

TEST(FilterLineSplitter, HasNoLineCap) {
  FilterLineSplitter splitter;
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 24; ++i) {
    EXPECT_TRUE(splitter.feed(chunk).empty());
  }
  const auto lines = splitter.feed("\n");
  ASSERT_EQ(lines.size(), 1u);
  // 24 chunks of 1 MiB arrive as one line of 25,165,824 bytes.
  EXPECT_EQ(lines[0].size(), 24u << 20);
}

} // namespace
} // namespace torvik::filter_line_splitter_test
