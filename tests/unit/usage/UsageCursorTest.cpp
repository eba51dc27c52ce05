/*
 * Exercises the bookkeeping that decides which usage events are still to be counted. Per key the
 * cursor holds a reading position, the newest time counted and a cut-off for a history that is
 * read again, while one counted-before time applies to all keys. The tests follow these through
 * filtering, noting counted events, starting over, moving to another key and conversion to JSON
 * and back. An event at exactly the mark counts as done.
 */
#include "usage/UsageCursor.h"

#include "UsageTestKit.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

namespace torvik::usage_cursor_test {
namespace {

Date atMillis(int64_t millis, int64_t extraNanos = 0) {
  return Date{std::chrono::milliseconds(millis) + std::chrono::nanoseconds(extraNanos)};
}

UsageEvent eventAt(int64_t millis, int64_t extraNanos = 0) {
  return UsageEvent{"Code", "s", atMillis(millis, extraNanos), std::nullopt};
}

std::vector<double> millisOf(const std::vector<UsageEvent>& events) {
  std::vector<double> times;
  for (const auto& e : events) {
    times.push_back(static_cast<double>(usageMillis(e.date)));
  }
  return times;
}

// An event is kept when its time is strictly above the larger of the two marks. With newest 100
// and counted-before 250, the events at 100 and 200 fall away and 300 remains.
TEST(UsageCursor, UncountedCutsAtTheLaterOfNewestAndCountedBefore) {
  struct Case {
    const char* name;
    std::optional<int64_t> newest;
    std::optional<int64_t> countedBefore;
    std::vector<double> kept;
  };
  const std::vector<UsageEvent> events{eventAt(100), eventAt(200), eventAt(300)};
  const Case cases[] = {
      {"neither: everything", std::nullopt, std::nullopt, {100, 200, 300}},
      {"newest only, equal time is counted already", 200, std::nullopt, {300}},
      {"counted-before only", std::nullopt, 100, {200, 300}},
      {"both: the larger wins", 100, 250, {300}},
      {"both: the larger wins the other way", 250, 100, {300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UsageCursor cursor;
    if (c.newest) {
      cursor.newest["k"] = *c.newest;
    }
    cursor.countedBefore = c.countedBefore;
    EXPECT_EQ(millisOf(cursor.uncounted(events, "k")), c.kept);
  }
}

TEST(UsageCursor, TimesCompareInWholeMilliseconds) {
  UsageCursor cursor;
  cursor.newest["k"] = 1'700'000'000'000;
  cursor.restartCutoff["k"] = 1'700'000'000'000;
  // The first event lies 0.9 ms past the mark but in the same millisecond, so both filters treat
  // it as counted; at finer precision it would come back as new.
  const std::vector<UsageEvent> events{eventAt(1'700'000'000'000, 900'000), eventAt(1'700'000'000'001)};
  EXPECT_EQ(millisOf(cursor.uncounted(events, "k")), std::vector<double>{1'700'000'000'001});
  EXPECT_EQ(millisOf(cursor.uncountedAfterRestart(events, "k")), std::vector<double>{1'700'000'000'001});
  // Half a millisecond before 1970 is -0.5 ms, which floors to -1; truncation toward zero would
  // give 0.
  EXPECT_EQ(usageMillis(atMillis(0, -500'000)), -1) << "the floor, also before 1970";
}

// Both events are older than newest and countedBefore, yet both come back because the restart
// cut-off is the mark that matters here. Once that is 100, the event at exactly 100 drops out.
TEST(UsageCursor, UncountedAfterRestartIgnoresNewestAndCountedBefore) {
  UsageCursor cursor;
  cursor.newest["k"] = 300;
  cursor.countedBefore = 300;
  const std::vector<UsageEvent> events{eventAt(100), eventAt(200)};
  EXPECT_EQ(cursor.uncountedAfterRestart(events, "k").size(), 2u);
  cursor.restartCutoff["k"] = 100;
  EXPECT_EQ(millisOf(cursor.uncountedAfterRestart(events, "k")), std::vector<double>{200});
}

TEST(UsageCursor, NoteCountedRaisesNewestOnly) {
  UsageCursor cursor;
  cursor.noteCounted({}, "k");
  EXPECT_FALSE(cursor.newest.contains("k")) << "an empty list creates no entry";
  cursor.noteCounted({eventAt(500), eventAt(200)}, "k");
  EXPECT_EQ(cursor.newest["k"], 500);
  cursor.noteCounted({eventAt(100)}, "k");
  EXPECT_EQ(cursor.newest["k"], 500) << "never lowered";
}

// The new cut-off is the maximum of newest, counted-before and the old cut-off, with absent ones
// ignored: 100, 700 and 300 give 700.
TEST(UsageCursor, StartOverTakesTheLatestKnownTimeAndNeverLowersTheCutoff) {
  struct Case {
    const char* name;
    std::optional<int64_t> newest;
    std::optional<int64_t> countedBefore;
    std::optional<int64_t> oldCutoff;
    std::optional<int64_t> cutoff;
  };
  const Case cases[] = {
      {"nothing known: no entry", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"newest", 400, std::nullopt, std::nullopt, 400},
      {"counted-before", std::nullopt, 300, std::nullopt, 300},
      {"the old cut-off is kept when later", 100, 50, 900, 900},
      {"the latest of the three", 100, 700, 300, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UsageCursor cursor;
    cursor.values["k"] = 42;
    if (c.newest) {
      cursor.newest["k"] = *c.newest;
    }
    if (c.oldCutoff) {
      cursor.restartCutoff["k"] = *c.oldCutoff;
    }
    cursor.countedBefore = c.countedBefore;
    cursor.startOver("k");
    const auto found = cursor.restartCutoff.find("k");
    // A missing entry is turned into nullopt, so the first row fails if startOver stores a cut-off
    // of 0 when nothing is known.
    EXPECT_EQ(found == cursor.restartCutoff.end() ? std::nullopt : std::optional(found->second), c.cutoff);
    EXPECT_EQ(cursor.values["k"], 42) << "the reader resets its own position";
  }
}

TEST(UsageCursor, RekeyMovesEveryMapButKeepsEntriesAlreadyUnderTheNewKey) {
  UsageCursor cursor;
  cursor.values = {{"/old", 1}, {"new", 2}};
  cursor.newest = {{"/old", 10}};
  cursor.restartCutoff = {{"/old", 5}};
  cursor.countedKeys = {{"/old", {{"a", 1}}}, {"new", {{"b", 2}}}};
  cursor.countedBefore = 7;
  // Moving a key onto itself must change nothing; a move that copied the entry and then erased the
  // old key would lose it here.
  UsageCursor same = cursor;
  same.rekey("new", "new");
  EXPECT_EQ(same, cursor);

  cursor.rekey("/old", "new");
  // Where both keys have an entry, the one under the new key stays and the old one is dropped: 2
  // survives, 1 does not. The nested maps below follow the same rule as a whole, so "a" is not
  // merged in.
  EXPECT_EQ(cursor.values, (UsageCursor::Map{{"new", 2}}));
  EXPECT_EQ(cursor.newest, (UsageCursor::Map{{"new", 10}}));
  EXPECT_EQ(cursor.restartCutoff, (UsageCursor::Map{{"new", 5}}));
  EXPECT_EQ(cursor.countedKeys.size(), 1u);
  EXPECT_EQ(cursor.countedKeys["new"], (UsageCursor::Map{{"b", 2}}));
  EXPECT_EQ(cursor.countedBefore, 7);
}

TEST(UsageCursor, StableHashIsFnv1a64InShortHex) {
  EXPECT_EQ(UsageCursor::stableHash(""), "cbf29ce484222325");
  EXPECT_EQ(UsageCursor::stableHash("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(UsageCursor::stableHash("foobar"), "85944171f73967e8");
  // A hash whose top digits are zero is not padded.
  bool sawShort = false;
  // About one hash in sixteen starts with a zero digit, so one should turn up long before 5000
  // tries; the paths are fixed, which makes the result the same on each run.
  for (int i = 0; i < 5000 && !sawShort; ++i) {
    sawShort =
        UsageCursor::stableHash("/home/u/.claude/projects/p/" + std::to_string(i) + ".jsonl").size() < 16;
  }
  EXPECT_TRUE(sawShort);
}

TEST(UsageCursor, JsonRoundTripAndOptionalKeys) {
  UsageCursor cursor;
  cursor.values = {{"cc:1", 10}};
  cursor.newest = {{"cc:1", 1'700'000'000'000}};
  cursor.restartCutoff = {{"cc:1", 5}};
  cursor.countedKeys = {{"cursorRowid", {{"bubbleId:x", 3}}}};
  cursor.countedBefore = 99;
  EXPECT_EQ(UsageCursor::fromJson(cursor.toJson()), cursor);

  const UsageCursor empty;
  EXPECT_EQ(Json::dump(empty.toJson()), R"({"countedKeys":{},"newest":{},"restartCutoff":{},"values":{}})")
      << "all maps are written, countedBefore only when present";

  struct Case {
    const char* json;
    bool decodes;
  };
  // Only "values" is required, and it must be an object of whole numbers within int64_t;
  // 18446744073709551615 is 2^64 - 1 and does not fit. The other members may be absent or null,
  // but a present one must have the right type.
  const Case cases[] = {
      {R"({"values":{"a":1}})", true},
      {R"({"values":{},"newest":null,"countedBefore":null})", true},
      {R"({"newest":{}})", false},
      {R"({"values":null})", false},
      {R"({"values":{"a":1.5}})", false},
      {R"({"values":{"a":"1"}})", false},
      {R"({"values":{},"countedKeys":{"k":{"x":"y"}}})", false},
      {R"({"values":{},"countedBefore":"soon"})", false},
      {R"({"values":{"a":18446744073709551615}})", false},
      {R"([])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto decoded = UsageCursor::fromJson(*Json::parse(c.json));
    EXPECT_EQ(decoded.has_value(), c.decodes);
  }
  const auto onlyValues = UsageCursor::fromJson(*Json::parse(R"({"values":{"a":1}})"));
  ASSERT_TRUE(onlyValues);
  EXPECT_TRUE(onlyValues->newest.empty() && onlyValues->restartCutoff.empty() &&
              onlyValues->countedKeys.empty());
  EXPECT_FALSE(onlyValues->countedBefore);
}

} // namespace
} // namespace torvik::usage_cursor_test
