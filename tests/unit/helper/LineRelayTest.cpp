/*
 * Checks how LineRelay cuts chunks into lines, has the lines decided on and writes what remains.
 * Recorder supplies the screen, the decision and the output as callbacks and records what reaches
 * the last two. An unfinished line is held back until its line feed arrives or finish() is called.
 */
#include "helper/LineRelay.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::line_relay_test {
namespace {

using Decision = LineRelay::Decision;

// A relay whose writes are recorded, one string per output call; "echo" is hidden unless a test
// says otherwise.
struct Recorder {
  // The members are built in this order and need it: hidePath writes into home, hideFile takes
  // that path, and relay takes hideFile. The callbacks capture this, so a Recorder must stay where
  // it was made.
  test::TempHome home;
  std::filesystem::path hidePath = home.write("hide.json", R"({"hide":["echo"]})");
  HideFile hideFile{hidePath.string()};
  std::vector<std::string> writes;
  std::vector<std::size_t> hiddenCounts; // how many names each decision saw
  bool screenPasses = true;              // what the screen answers for every chunk
  // When the screen answers true, the lines of the chunk go to the decision; when it answers
  // false, they pass as received.
  LineRelay relay{hideFile,
                  [this](std::string_view, const ToolFilterCore::ToolNames&) { return screenPasses; },
                  [this](std::string_view line, const ToolFilterCore::ToolNames& hidden) {
                    hiddenCounts.push_back(hidden.size());
                    if (line == "drop") {
                      return Decision{Decision::Kind::dropped, {}};
                    }
                    if (!line.empty() && line.front() == 'x') {
                      return Decision{Decision::Kind::replaced, "X" + std::string(line.substr(1))};
                    }
                    return Decision{Decision::Kind::asReceived, {}};
                  },
                  [this](std::vector<iovec>& parts) {
                    // An iovec only points at its bytes, so they are copied while the call lasts.
                    std::string text;
                    for (const auto& part : parts) {
                      text.append(static_cast<const char*>(part.iov_base), part.iov_len);
                    }
                    writes.push_back(text);
                  }};
};

TEST(LineRelay, WritesTheCompleteLinesOfAChunkTogether) {
  Recorder recorder;
  // "drop" goes together with its line feed, "x1" becomes "X1", and "c" waits for the rest of its
  // line.
  recorder.relay.feed("a\nb\ndrop\nx1\nc");
  EXPECT_EQ(recorder.writes, std::vector<std::string>{"a\nb\nX1\n"});
  // "d" completes the held "c"; that line is written by itself, ahead of the others in the chunk.
  recorder.relay.feed("d\ne\n\n");
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{"a\nb\nX1\n", "cd\n", "e\n\n"}));
  recorder.relay.feed("tail");
  recorder.relay.finish();
  EXPECT_EQ(recorder.writes.back(), "tail\n") << "a last line gets its line feed";
  recorder.relay.finish();
  EXPECT_EQ(recorder.writes.size(), 4u);
}

TEST(LineRelay, LooksAtTheHideFileOncePerChunk) {
  Recorder recorder;
  recorder.relay.feed("a\nb\n");
  recorder.home.write("hide.json", R"({"hide":["echo","add"]})");
  recorder.relay.feed("c\nd\n");
  EXPECT_EQ(recorder.hiddenCounts, (std::vector<std::size_t>{1, 1, 2, 2}));
}

TEST(LineRelay, PassesChunksOnWithoutLookingAtLinesWhileNothingIsHidden) {
  Recorder recorder;
  recorder.home.write("hide.json", R"({"hide":[]})");
  // The screen still answers true here, so it is the empty list alone that spares "drop" and "x2"
  // from the decision.
  recorder.relay.feed("x1\ndrop\nhalf");
  recorder.relay.feed(" a line\nx2\n");
  recorder.relay.finish();
  EXPECT_TRUE(recorder.hiddenCounts.empty()) << "no line was decided on";
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{"x1\ndrop\n", "half a line\n", "x2\n"}));
}

TEST(LineRelay, PassesChunksTheScreenClearsWithoutDecidingOnLines) {
  Recorder recorder;
  recorder.screenPasses = false;
  recorder.relay.feed("x1\ndrop\nhalf");
  recorder.screenPasses = true;
  recorder.relay.feed(" a line\nx2\n");
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{"x1\ndrop\n", "half a line\n", "X2\n"}))
      << "a line begun in a cleared chunk is still decided on whole";
  recorder.screenPasses = false;
  recorder.relay.feed("x3\n");
  EXPECT_EQ(recorder.writes.back(), "x3\n");
  // The two decisions were on "half a line" and "x2"; the lines completed in cleared chunks had
  // none.
  EXPECT_EQ(recorder.hiddenCounts.size(), 2u);
}

TEST(LineRelay, KeepsOrderAcrossMoreLinesThanOneWriteTakes) {
  Recorder recorder;
  std::string chunk;
  std::string expected;
  // Every third line is replaced, so new text and received text alternate: x0, l1, l2, x3 must
  // come out as X0, l1, l2, X3.
  for (int i = 0; i < 5000; ++i) {
    const std::string line = (i % 3 == 0 ? "x" : "l") + std::to_string(i);
    chunk += line + "\n";
    expected += (i % 3 == 0 ? "X" : "l") + std::to_string(i) + "\n";
  }
  recorder.relay.feed(chunk);
  std::string all;
  for (const auto& write : recorder.writes) {
    all += write;
  }
  // Compared inside EXPECT_TRUE, the two texts of nearly 29,000 characters are not printed on a
  // failure.
  EXPECT_TRUE(all == expected);
  EXPECT_GT(recorder.writes.size(), 1u);
}

} // namespace
} // namespace torvik::line_relay_test
