/*
 * Follows lost server connections from raw log lines to the map that SessionDrops::read returns.
 * Line parsing and folder naming are checked on plain strings. The fixture then lays out a
 * temporary home with session files and logs, because a log counts only when a live session
 * belongs to it. Real child processes and real file times take part, so the session start times
 * come from the system clock. At the end, a reader with a manual executor and a fake loop shows
 * where the result is delivered and what happens when the reader is destroyed first.
 */
#include "engine/SessionDrops.h"

#include "GroupingTestKit.h"
#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::session_drops_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The parse result is dereferenced unchecked, so pass only well-formed timestamps.
Date at(std::string_view iso) {
  return *IsoDate::parse(iso, true);
}

// Joins the parts without escaping, so no argument may hold a quote or a backslash. The key
// chooses the field that carries the text: "error" with "x" ends the object in "error":"x".
std::string
line(std::string_view session, std::string_view timestamp, std::string_view key, std::string_view text) {
  return R"({"sessionId":")" + std::string(session) + R"(","timestamp":")" + std::string(timestamp) +
         R"(",")" + std::string(key) + R"(":")" + std::string(text) + "\"}";
}

// Runs every line of the table through the same checks. An "error" that is text settles the
// matter, even when "debug" would have given an event.
TEST(SessionDrops, LogLinesBecomeEvents) {
  const std::string t = "2025-01-02T03:04:05.678Z";
  struct Case {
    const char* name;
    std::string line;
    // No value means the line must give no event; false is a loss, true a working connection.
    std::optional<bool> up;
  };
  const Case cases[] = {
      {"fetch failure", line("s", t, "error", "Failed to fetch tools: gone"), false},
      {"connection failure", line("s", t, "error", "Connection failed: refused"), false},
      {"connected", line("s", t, "debug", "Successfully connected to server"), true},
      {"tool completed", line("s", t, "debug", "Tool 'search' completed successfully in 20ms"), true},
      {"tool lost its connection", line("s", t, "debug", "Tool 'search' failed: Connection closed"), false},
      {"other debug", line("s", t, "debug", "Starting connection"), std::nullopt},
      {"other error wins over debug",
       R"({"sessionId":"s","timestamp":")" + t +
           R"(","error":"Something else","debug":"Successfully connected"})",
       std::nullopt},
      {"error not text: debug decides",
       R"({"sessionId":"s","timestamp":")" + t + R"(","error":7,"debug":"Successfully connected"})", true},
      {"no session key", R"({"session":"s","timestamp":")" + t + R"(","debug":"Successfully connected"})",
       std::nullopt},
      {"session not text", R"({"sessionId":1,"timestamp":")" + t + R"(","debug":"Successfully connected"})",
       std::nullopt},
      {"bad timestamp", line("s", "yesterday", "debug", "Successfully connected"), std::nullopt},
      {"not an object", R"(["sessionId"])", std::nullopt},
      {"not JSON", R"("sessionId" broken)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto event = SessionDrops::event(c.line);
    // Presence is compared first and ends the test on a mismatch, so *c.up below is dereferenced
    // only when it holds a value.
    ASSERT_EQ(event.has_value(), c.up.has_value());
    if (event) {
      EXPECT_EQ(event->up, *c.up);
      EXPECT_EQ(event->session, "s");
      // The event carries the time written in the line, milliseconds included, not the time of
      // reading.
      EXPECT_EQ(event->at, at(t));
    }
  }
}

// Replacement goes by character, not by byte, and keeps capitals. The two-byte é and the space
// after it give two dashes, and the four-byte emoji gives a single one.
TEST(SessionDrops, LogFolderNameKeepsOnlyAsciiLettersAndDigits) {
  EXPECT_EQ(SessionDrops::logFolderName("/Users/ruz/my_app"), "-Users-ruz-my-app");
  EXPECT_EQ(SessionDrops::logFolderName("/home/ana/caf\u00e9 2.0"), "-home-ana-caf--2-0");
  EXPECT_EQ(SessionDrops::logFolderName("/p/\U0001F600x"), "-p--x") << "one dash per character";
}

class SessionDropsHome : public ::testing::Test {
protected:
  // Takes raw text instead of fields, so that tests can also write broken session files.
  void session(const std::string& file, const std::string& json) {
    home.write(".claude/sessions/" + file, json);
  }
  // startedAt is written in whole milliseconds; the cast cuts off the fraction, so a time read
  // back can be up to 1 ms earlier than the one passed in. The id and folder are not escaped.
  std::string sessionJSON(pid_t pid, const std::string& id, const std::string& cwd, Date started) {
    return R"({"pid":)" + std::to_string(pid) + R"(,"sessionId":")" + id + R"(","cwd":")" + cwd +
           R"(","startedAt":)" + std::to_string(static_cast<int64_t>(secondsSince1970(started) * 1000)) + "}";
  }
  // The project is the folder name as logFolderName would give it, not a path. The returned path
  // lets a test change the file's modification time.
  fs::path log(const std::string& project,
               const std::string& server,
               const std::string& file,
               const std::string& text) {
    return home.write(".cache/claude-cli-nodejs/" + project + "/mcp-logs-" + server + "/" + file, text);
  }

  test::TempHome home;
  // Taken from the real clock, since it is compared with the start times of real processes and the
  // write times of real files.
  const Date now = std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now());
};

// a.json is the one file that passes everything. The others fail in one way each: empty id, pid as
// text, empty folder, no start time, no JSON, wrong extension, dead process, pid out of range.
TEST_F(SessionDropsHome, SessionFilesNeedEveryKeyAndALiveProcess) {
  session("a.json", sessionJSON(101, "a", "/work/a", now));
  session("b.json", sessionJSON(102, "", "/work/b", now));
  session("c.json", R"({"pid":"103","sessionId":"c","cwd":"/work/c","startedAt":1})");
  session("d.json", R"({"pid":104,"sessionId":"d","cwd":"","startedAt":1})");
  session("e.json", R"({"pid":105,"sessionId":"e","cwd":"/work/e"})");
  session("f.json", "not json");
  session("g.txt", sessionJSON(107, "g", "/work/g", now));
  session("h.json", sessionJSON(108, "h", "/work/h", now));
  // 4294967397 is 2^32 + 101. Cut to 32 bits it would become 101, the pid of a.json, and pass as a
  // live process.
  session("i.json", R"({"pid":4294967397,"sessionId":"i","cwd":"/work/i","startedAt":1})");

  std::vector<int32_t> asked;
  const auto open = SessionDrops::openSessions(home.path() / ".claude/sessions", [&](int32_t pid, Date) {
    asked.push_back(pid);
    return pid != 108;
  });
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].id, "a");
  EXPECT_EQ(open[0].folder, "/work/a");
  EXPECT_LT(std::chrono::abs(open[0].started - now), 2ms) << "startedAt is in milliseconds";
  // Files with bad content never reach the process check. The comparison also fixes the order: 101
  // from a.json comes before 108 from h.json.
  EXPECT_EQ(asked, (std::vector<int32_t>{101, 108}));
  EXPECT_TRUE(
      SessionDrops::openSessions(home.path() / "missing", [](int32_t, Date) { return true; }).empty());
}

TEST_F(SessionDropsHome, ALiveChildCountsAndAReusedOrDeadPidDoesNot) {
  test::SleepingChild child;
  ASSERT_GT(child.pid(), 0);
  EXPECT_TRUE(SessionDrops::isRunning(child.pid(), now));
  // The child has just started, about 120 s after the claimed session start, so its pid must have
  // been given to a new process since then.
  EXPECT_FALSE(SessionDrops::isRunning(child.pid(), now - 2min))
      << "started more than 60 s after the session";
  // POSIX calls such as kill take zero and negative values as process groups, so they must never
  // count as one live process.
  EXPECT_FALSE(SessionDrops::isRunning(0, now));
  EXPECT_FALSE(SessionDrops::isRunning(-5, now));

  // Copied before the stop, so that the last check asks about the very pid that was running above.
  const pid_t gone = child.pid();
  child.stop();
  EXPECT_FALSE(SessionDrops::isRunning(gone, now));
}

// Three live sessions share one child's pid, which is enough because the check looks at the
// process and its start time only. The logs cover recovery, loss, several sessions, several
// projects and an outdated file.
TEST_F(SessionDropsHome, ServersWhoseLatestEventIsALossAreDropped) {
  test::SleepingChild child;
  ASSERT_GT(child.pid(), 0);
  session("one.json", sessionJSON(child.pid(), "s1", "/work/my_app", now));
  // Ten seconds earlier is still within the 60 s allowed between session start and process start.
  session("two.json", sessionJSON(child.pid(), "s2", "/work/my_app", now - 10s));
  session("other.json", sessionJSON(child.pid(), "s3", "/elsewhere/app", now));
  // Pid 0 is never running, so events of the session "dead" must be ignored although its folder is
  // the same.
  session("dead.json", sessionJSON(0, "dead", "/work/my_app", now));

  const std::string project = "-work-my-app";
  // Failed, then connected again: not dropped.
  log(project, "recovered", "a.jsonl",
      line("s1", "2025-01-02T10:00:00.000Z", "error", "Connection failed") + "\n" +
          line("s1", "2025-01-02T10:05:00.000Z", "debug", "Successfully connected") + "\n");
  // Connected, then failed: dropped at the failure, also when the lines are split over logs.
  log(project, "GitHub", "a.jsonl",
      line("s1", "2025-01-02T10:00:00.000Z", "debug", "Successfully connected") + "\n");
  // The text line and the blank line are skipped without ending the read. The loss of "dead" at
  // 11:00 is the latest in the project and would show up in the result if its session counted.
  log(project, "GitHub", "b.jsonl",
      "plain text without the key\n\n" +
          line("s1", "2025-01-02T10:07:00.500Z", "error", "Failed to fetch tools") + "\n" +
          line("dead", "2025-01-02T11:00:00.000Z", "error", "Connection failed") + "\n");
  // Lost in the other session of the project too, later, under a name with other capitals.
  log(project, "github", "c.jsonl",
      line("s2", "2025-01-02T10:09:00.000Z", "debug", "Tool 'x' failed: Connection closed") + "\n");
  // The same server lost in another project is listed under the same key.
  log("-elsewhere-app", "git-hub", "d.jsonl",
      line("s3", "2025-01-02T09:00:00.000Z", "error", "Connection failed") + "\n");
  // A log last written long before the project's sessions started is not read.
  const auto old = log(project, "stale", "a.jsonl",
                       line("s1", "2025-01-02T10:00:00.000Z", "error", "Connection failed") + "\n");
  // An hour ago is earlier than both sessions of the project, which began at now and ten seconds
  // before. Without this the log would report "stale" as lost for s1.
  fs::last_write_time(old, fs::file_time_type::clock::now() - 1h);

  const auto drops = SessionDrops::read(home.path());
  ASSERT_EQ(drops.size(), 1u) << ::testing::PrintToString(drops.size());
  ASSERT_TRUE(drops.contains("github"));
  // GitHub, github and git-hub meet under one key, and the losses are listed newest first: s2 at
  // 10:09, s1 at 10:07, s3 at 09:00.
  EXPECT_EQ(drops.at("github"),
            (std::vector<SessionDrop>{{"/work/my_app", at("2025-01-02T10:09:00.000Z")},
                                      {"/work/my_app", at("2025-01-02T10:07:00.500Z")},
                                      {"/elsewhere/app", at("2025-01-02T09:00:00.000Z")}}));
}

// The log holds a plain loss, so the empty result comes from the dead session alone. A home that
// does not exist gives an empty result too, not an error.
TEST_F(SessionDropsHome, NothingIsReadWithoutALiveSession) {
  session("dead.json", sessionJSON(0, "s1", "/work/a", now));
  log("-work-a", "x", "a.jsonl", line("s1", "2025-01-02T10:00:00.000Z", "error", "Connection failed") + "\n");
  EXPECT_TRUE(SessionDrops::read(home.path()).empty());
  EXPECT_TRUE(SessionDrops::read(home.path() / "no-such-home").empty());
}

TEST_F(SessionDropsHome, OnlyTheLast256KiBOfALogAreRead) {
  // The early line is a loss and the late one a connection, so the events show which end of the
  // file was read.
  const std::string early = line("s", "2025-01-02T10:00:00.000Z", "error", "Connection failed") + "\n";
  const std::string late = line("s", "2025-01-02T10:01:00.000Z", "debug", "Successfully connected") + "\n";
  // Gives exactly the requested number of bytes, ending in a line break. For 200 it adds two lines
  // of 79 bytes, then 41 y's and a line break for the remaining 42. The request must be at least
  // 1, or the unsigned count of y's wraps around.
  const auto padding = [](std::size_t bytes) {
    std::string text;
    while (text.size() + 80 < bytes) {
      text += std::string(78, 'x') + "\n";
    }
    text += std::string(bytes - text.size() - 1, 'y') + "\n";
    return text;
  };

  // Exactly 256 KiB: read whole, so the first line counts.
  std::string exact = early + padding(SessionDrops::kTailBytes - early.size());
  ASSERT_EQ(exact.size(), SessionDrops::kTailBytes);
  EXPECT_EQ(SessionDrops::events(home.write("exact.jsonl", exact)).size(), 1u);

  // Ten bytes more: the tail starts inside the first line, which is dropped.
  const std::string over = early + padding(SessionDrops::kTailBytes - early.size() + 10);
  EXPECT_TRUE(SessionDrops::events(home.write("over.jsonl", over)).empty());

  // A tail that starts between the two bytes of a character still gives its complete lines.
  const std::string wide = "\u00e9" + padding(SessionDrops::kTailBytes - late.size() - 1) + late;
  // The é takes two bytes and the rest kTailBytes - 1, so the tail begins at offset 1, on the
  // second byte of the é.
  ASSERT_EQ(wide.size(), SessionDrops::kTailBytes + 1);
  const auto events = SessionDrops::events(home.write("wide.jsonl", wide));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].up);

  EXPECT_TRUE(SessionDrops::events(home.path() / "missing.jsonl").empty());
  // Invalid bytes spoil the whole file: the good line before them gives no event either.
  EXPECT_TRUE(SessionDrops::events(home.write("bad.jsonl", late + "\xff\xfe\n")).empty()) << "not UTF-8";
}

TEST(SessionDropsReader, DeliversOnTheLoopAndDropsResultsOfAGoneReader) {
  test::FakeLoop loop;
  test::ManualExecutor executor;
  const SessionDropsByName result = {{"github", {{"/work", Date{}}}}};
  std::vector<SessionDropsByName> delivered;
  {
    // The lambda supplies the result in place of a read from disk. The executor and the loop are
    // declared outside this block and so outlive the reader.
    SessionDropsReader reader(executor, loop, [&] { return result; });
    reader.read([&](SessionDropsByName drops) { delivered.push_back(std::move(drops)); });
    EXPECT_TRUE(delivered.empty());
    executor.runAll();
    EXPECT_TRUE(delivered.empty()) << "only on the loop";
    loop.runPending();
    EXPECT_EQ(delivered, std::vector<SessionDropsByName>{result});

    // This read finishes on the executor while the reader still exists, but the reader is gone
    // before the loop runs, so its callback must not be called.
    reader.read([&](SessionDropsByName drops) { delivered.push_back(std::move(drops)); });
    executor.runAll();
  }
  loop.runPending();
  EXPECT_EQ(delivered.size(), 1u);
}

} // namespace
} // namespace torvik::session_drops_test
