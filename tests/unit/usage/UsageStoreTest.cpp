/*
 * Drives the usage store through loading, refreshing, writing and migrating, with time, worker,
 * zone and home directory under the test's control. A refresh queues work on the executor, which
 * reads the histories from their cursors, and the result reaches the store when the loop runs.
 * finishRefresh therefore has to run before a test looks at new counts. What a test puts into a
 * reader's history decides what the next refresh finds.
 */
#include "usage/UsageStore.h"

#include "UsageStoreFixture.h"
#include "model/UsageDay.h"
#include "platform/Json.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::usage_store_test {
namespace {

using test::event;

class UsageStoreTest : public test::UsageStoreFixture {};

int64_t day(int64_t year, int64_t month, int64_t dayOfMonth) {
  return UsageDay::daysFromCivil(year, month, dayOfMonth);
}

// The mask keeps the permission bits, with set-id and sticky, and drops the file type. The struct
// starts zeroed, so a failed stat yields mode 0 besides the failed expectation.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST_F(UsageStoreTest, RefreshCountsEveryEventPerAgentServerToolAndLocalDay) {
  // Names are filed without case and separators, so GitHub and git-hub share one bucket, as do
  // create_issue and Create-Issue. A name made of separators alone, such as "--" or "__", would
  // become empty and is kept as written. An event without a tool counts for the server but adds no
  // tool row.
  code->history = {
      event("Code", "GitHub", "2025-06-01T09:00:00Z", "create_issue"),
      event("Code", "git-hub", "2025-06-01T23:59:59Z", "Create-Issue"),
      event("Code", "github", "2025-06-02T00:00:00Z", "list"),
      event("Code", "github", "2025-06-02T01:00:00Z"),
      event("Code", "github", "2025-06-02T02:00:00Z", "__"),
      event("Code", "--", "2025-06-02T03:00:00Z", "x"),
  };
  hermes->history = {event("Hermes \u00b7 work", "linear", "2025-06-02T10:00:00Z", "list")};
  auto& usage = makeStore();
  EXPECT_TRUE(usage.refresh({"github"}));
  EXPECT_TRUE(usage.isRefreshing());
  EXPECT_FALSE(usage.hasCounts());
  EXPECT_EQ(code->calls.size(), 0u) << "nothing is read on the main thread";
  finishRefresh();

  // For github, 2 June gets 3: "list", the event without a tool and "__". The tool rows below add
  // up to 2 for that server and day.
  EXPECT_EQ(usage.buckets(), (Buckets{
                                 {{"Code", "--"}, {{day(2025, 6, 2), 1}}},
                                 {{"Code", "github"}, {{day(2025, 6, 1), 2}, {day(2025, 6, 2), 3}}},
                                 {{"Hermes \u00b7 work", "linear"}, {{day(2025, 6, 2), 1}}},
                             }));
  EXPECT_EQ(usage.toolBuckets(), (ToolBuckets{
                                     {{"Code", "--", "x"}, {{day(2025, 6, 2), 1}}},
                                     {{"Code", "github", "__"}, {{day(2025, 6, 2), 1}}},
                                     {{"Code", "github", "createissue"}, {{day(2025, 6, 1), 2}}},
                                     {{"Code", "github", "list"}, {{day(2025, 6, 2), 1}}},
                                     {{"Hermes \u00b7 work", "linear", "list"}, {{day(2025, 6, 2), 1}}},
                                 }));
  EXPECT_EQ(usage.cursors().at("Code").values.at("n"), 6);
  EXPECT_EQ(usage.cursors().at("Hermes").values.at("n"), 1) << "cursors are filed under the reader's agent";
  EXPECT_EQ(code->calls.at(0).knownServers, KnownServers{"github"});
  EXPECT_TRUE(usage.hasCounts());
  EXPECT_FALSE(usage.isRefreshing());
  EXPECT_EQ(countsChanged, 1);

  // The file: version 4, compact, keys sorted, owner-only.
  const std::string written = home.read(".local/share/torvik/usage.json");
  ASSERT_FALSE(written.empty());
  EXPECT_TRUE(written.starts_with(R"({"buckets":[{"agent":"Code","days":{"20241":1},"server":"--"})"))
      << written;
  EXPECT_NE(written.find(R"(,"version":4})"), std::string::npos);
  // The first space in the text must be the one before the dot in the Hermes profile's name; an
  // earlier one would be whitespace of the JSON itself.
  EXPECT_EQ(written.find(' '), written.find("\u00b7") - 1) << "no whitespace but in the names";
  EXPECT_EQ(modeOf(usageFile()), 0600u);
  EXPECT_EQ(modeOf(directory()), 0700u);

  // The next refresh goes on from the cursors it returned.
  code->history.push_back(event("Code", "github", "2025-06-03T09:00:00Z", "list"));
  usage.refresh({"github"});
  finishRefresh();
  EXPECT_EQ(code->calls.back().cursor.values.at("n"), 6);
  EXPECT_EQ(usage.buckets().at({"Code", "github"}).at(day(2025, 6, 3)), 1);

  // A new store reading the file knows the same counts.
  auto again = std::make_unique<UsageStore>(UsageStore::Readers{code}, directory(), false, defaults, executor,
                                            loop, [] { return test::timeZone("UTC"); });
  again->load();
  EXPECT_EQ(again->buckets(), usage.buckets());
  EXPECT_EQ(again->toolBuckets(), usage.toolBuckets());
  EXPECT_EQ(again->cursors(), usage.cursors());
  EXPECT_FALSE(again->needsToolBackfill());
}

TEST_F(UsageStoreTest, RunsOneRefreshAtATimeAndNoneWhileCountingIsOff) {
  auto& usage = makeStore();
  ASSERT_TRUE(usage.refresh({"s"}));
  const auto started = usage.lastRefreshDate();
  // Moving the clock lets the date check tell the running refresh from a new one, which would have
  // recorded a time five seconds later.
  loop.advance(std::chrono::seconds(5));
  EXPECT_TRUE(usage.refresh({"s"}));
  EXPECT_EQ(usage.lastRefreshDate(), started) << "the running refresh is returned unchanged";
  EXPECT_EQ(executor.queued(), 1u);
  finishRefresh();

  setWindow(UsageWindow::off);
  EXPECT_FALSE(usage.refresh({"s"}));
  EXPECT_EQ(executor.queued(), 0u);
  EXPECT_EQ(usage.lastRefreshDate(), started);
}

TEST_F(UsageStoreTest, ProbeCyclesRefreshAtMostEveryTenMinutes) {
  auto& usage = makeStore();
  usage.probeCycleCompleted({"s"});
  EXPECT_EQ(executor.queued(), 0u) << "not before the store is started";

  usage.setHasLoaded();
  usage.probeCycleCompleted({"s"});
  EXPECT_EQ(executor.queued(), 1u) << "no earlier refresh: at once";
  finishRefresh();

  // 599 + 1 seconds make exactly ten minutes, and that instant already allows a refresh, so the
  // limit is inclusive.
  loop.advance(std::chrono::seconds(599));
  usage.probeCycleCompleted({"s"});
  EXPECT_EQ(executor.queued(), 0u);
  loop.advance(std::chrono::seconds(1));
  usage.probeCycleCompleted({"s"});
  EXPECT_EQ(executor.queued(), 1u);
}

TEST_F(UsageStoreTest, UsageWindowChangesStartTheStoreOnlyWithKnownServers) {
  test::writeText(usageFile(),
                  R"({"version":4,"buckets":[{"agent":"Code","server":"s","days":{"1":2}}],"cursors":{}})");
  auto& usage = makeStore();
  // Without known servers the change is announced but the store is not started; the file stays
  // unread until a call names a server.
  usage.usageWindowChanged({});
  EXPECT_EQ(countsChanged, 1);
  EXPECT_FALSE(usage.hasLoaded());
  EXPECT_FALSE(usage.hasCounts());

  setWindow(UsageWindow::off);
  usage.usageWindowChanged({"s"});
  EXPECT_EQ(countsChanged, 2);
  EXPECT_TRUE(usage.hasLoaded());
  EXPECT_TRUE(usage.hasCounts()) << "the file is loaded the first time";
  EXPECT_EQ(executor.queued(), 0u) << "but counting is off";

  setWindow(UsageWindow::allTime);
  usage.usageWindowChanged({"s"});
  EXPECT_EQ(executor.queued(), 1u);
}

TEST_F(UsageStoreTest, MigratesOlderFiles) {
  // 2022-01-08 23:59:59 UTC, the last second of universal day 19000, is the 9th in Tokyo.
  const std::string unversioned =
      R"({"buckets":[{"agent":"Code","server":"s","days":{"19000":3,"18999":1,"x":5}}],)"
      R"("cursors":{"Code":{"values":{"n":0}},"Grok":{"values":{},"countedBefore":5}}})";
  struct Case {
    const char* name;
    std::string file;
    std::string zone;
    DayCounts days;
    bool backfill;
    std::optional<int64_t> countedBefore;
  };
  const int64_t written = 1'700'000'000'000;
  // Each old day moves to the local day of its last second. In Tokyo that shifts 18999 and 19000
  // up by one; in Los Angeles the last second of day 19000 is 15:59:59 on the 8th, so the numbers
  // stay.
  const Case cases[] = {
      {"no version, east of UTC", unversioned, "Asia/Tokyo", {{19000, 1}, {19001, 3}}, true, written},
      {"no version, at UTC", unversioned, "UTC", {{18999, 1}, {19000, 3}}, true, written},
      {"no version, west of UTC",
       unversioned,
       "America/Los_Angeles",
       {{18999, 1}, {19000, 3}},
       true,
       written},
      {"version 2 is re-indexed but keeps its cursors",
       R"({"version":2,"buckets":[{"agent":"Code","server":"s","days":{"19000":3}}],"cursors":{"Code":{"values":{}}}})",
       "Asia/Tokyo",
       {{19001, 3}},
       true,
       std::nullopt},
      {"version 3 keeps its days",
       R"({"version":3,"buckets":[{"agent":"Code","server":"s","days":{"19000":3}}],"cursors":{"Code":{"values":{}}}})",
       "Asia/Tokyo",
       {{19000, 3}},
       true,
       std::nullopt},
      {"version 4 is taken as it is",
       R"({"version":4,"buckets":[{"agent":"Code","server":"s","days":{"19000":3}}],"tools":[],"cursors":{"Code":{"values":{}}}})",
       "Asia/Tokyo",
       {{19000, 3}},
       false,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeText(usageFile(), c.file);
    // For an unversioned file the modification time becomes the counted-before time of cursors
    // that lack one. Setting it to a whole second makes the expected value exact: 1'700'000'000 s
    // is 1'700'000'000'000 ms.
    const timespec times[2] = {{written / 1000, 0}, {written / 1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, usageFile().c_str(), times, 0), 0);
    // The zone has to be set before load, which re-indexes the days with the zone that the store's
    // callback returns.
    zone = c.zone;
    auto& usage = makeStore();
    usage.load();
    EXPECT_TRUE(usage.hasCounts());
    EXPECT_EQ(usage.buckets().at({"Code", "s"}), c.days);
    EXPECT_EQ(usage.needsToolBackfill(), c.backfill);
    EXPECT_EQ(usage.cursors().at("Code").countedBefore, c.countedBefore);
    if (usage.cursors().contains("Grok")) {
      EXPECT_EQ(usage.cursors().at("Grok").countedBefore, 5) << "an existing instant is kept";
    }
  }
}

TEST_F(UsageStoreTest, RebuildsToolCountsFromWholeHistoriesAfterLoadingAnOlderFile) {
  code->history = {event("Code", "s", "2025-06-01T09:00:00Z", "old"),
                   event("Code", "s", "2025-06-02T09:00:00Z", "new")};
  // Day 20240 is 1 June 2025 and the cursor stands at 1, so the file says the first event is
  // counted. The "stale" tool row matches no event and shows whether the rebuild starts from
  // nothing.
  test::writeText(usageFile(), R"({"version":3,"buckets":[{"agent":"Code","server":"s","days":{"20240":1}}],)"
                               R"("tools":[{"agent":"Code","server":"s","tool":"stale","days":{"1":9}}],)"
                               R"("cursors":{"Code":{"values":{"n":1}}}})");
  auto& usage = makeStore();
  usage.load();
  ASSERT_TRUE(usage.needsToolBackfill());
  usage.refresh({"s"});
  finishRefresh();
  // The first read, from an empty cursor, yields tool counts for both events; the second goes on
  // from position 1 and adds one event to the buckets. Had the whole history gone into the buckets
  // too, 1 June would show 2.
  ASSERT_EQ(code->calls.size(), 2u);
  EXPECT_EQ(code->calls[0].cursor, UsageCursor{}) << "the whole history first";
  EXPECT_EQ(code->calls[1].cursor.values.at("n"), 1) << "then as usual";
  EXPECT_EQ(usage.toolBuckets(), (ToolBuckets{{{"Code", "s", "old"}, {{day(2025, 6, 1), 1}}},
                                              {{"Code", "s", "new"}, {{day(2025, 6, 2), 1}}}}));
  EXPECT_EQ(usage.buckets().at({"Code", "s"}), (DayCounts{{day(2025, 6, 1), 1}, {day(2025, 6, 2), 1}}));
  EXPECT_FALSE(usage.needsToolBackfill());

  usage.refresh({"s"});
  finishRefresh();
  EXPECT_EQ(code->calls.size(), 3u) << "the rebuild happens once";
}

TEST_F(UsageStoreTest, MovesAnUnreadableFileAsideInsteadOfOverwritingIt) {
  // The cases run one after another in one home, so each later file meets the copies kept before.
  struct Case {
    const char* name;
    std::string content;
    const char* aside;
  };
  // A name already taken is not reused: -2 and -3 go before the suffix, so each set-aside file
  // keeps its own copy.
  const Case cases[] = {
      {"corrupt", R"({"buckets":[{"agent":"Code","server":"s","days":{"1":2}}],"curs)",
       "usage.json.unreadable"},
      {"written by a newer version in another shape", R"({"version":5,"counts":{"Code":{"s":2}}})",
       "usage.json-2.unreadable"},
      {"a count that is not an integer",
       R"({"buckets":[{"agent":"Code","server":"s","days":{"1":2.5}}],"cursors":{}})",
       "usage.json-3.unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeText(usageFile(), c.content);
    code->history = {event("Code", "s", "2025-06-01T09:00:00Z")};
    // Replaces the store of the previous row, so each row starts with nothing in memory.
    auto& usage = makeStore();
    usage.load();
    EXPECT_FALSE(usage.hasCounts());
    EXPECT_TRUE(usage.buckets().empty());
    usage.refresh({"s"});
    finishRefresh();
    EXPECT_TRUE(Json::parseObject(home.read(".local/share/torvik/usage.json")));
    // Every copy kept so far still holds what it held.
    for (const auto& kept : cases) {
      EXPECT_EQ(home.read(std::string(".local/share/torvik/") + kept.aside), kept.content) << kept.aside;
      // Both references point into the same array, so equal addresses mark the current row; copies
      // for later rows do not exist yet.
      if (&kept == &c) {
        break;
      }
    }

    // Once moved, later writes leave the set-aside files alone.
    usage.refresh({"s"});
    finishRefresh();
    EXPECT_EQ(home.read(std::string(".local/share/torvik/") + c.aside), c.content);
  }
}

TEST_F(UsageStoreTest, KeepsTheFileAsItWasWhenHostingTests) {
  // The text "{}" lacks the required members, so a store not hosting tests would move it aside and
  // write a new file. Here the event is counted in memory while the disk stays as it was.
  test::writeText(usageFile(), "{}");
  code->history = {event("Code", "s", "2025-06-01T09:00:00Z")};
  auto& usage = makeStore(true);
  usage.load();
  usage.refresh({"s"});
  finishRefresh();
  EXPECT_EQ(usage.buckets().size(), 1u);
  EXPECT_EQ(home.read(".local/share/torvik/usage.json"), "{}");
  EXPECT_FALSE(std::filesystem::exists(usageFile().string() + ".unreadable"));
}

TEST_F(UsageStoreTest, FilesEachRefreshUnderTheLocalDayOfItsTimeZone) {
  auto& usage = makeStore();
  // 23:30 and 00:30 UTC around midnight: two UTC days.
  code->history = {event("Code", "s", "2025-06-01T23:30:00Z"), event("Code", "s", "2025-06-02T00:30:00Z")};
  usage.refresh({"s"});
  finishRefresh();
  EXPECT_EQ(usage.buckets().at({"Code", "s"}), (DayCounts{{day(2025, 6, 1), 1}, {day(2025, 6, 2), 1}}));

  // The computer moves to New York: the next calls land on New York's days, and "today" for
  // the queries is New York's date.
  zone = "America/New_York";
  code->history.push_back(event("Code", "s", "2025-06-03T02:00:00Z")); // 22:00 on the 2nd there
  usage.refresh({"s"});
  finishRefresh();
  EXPECT_EQ(usage.buckets().at({"Code", "s"}), (DayCounts{{day(2025, 6, 1), 1}, {day(2025, 6, 2), 2}}));
  // At 23:00 on the 8th, seven days reach back to the 2nd and find 2 calls. Two hours later it is
  // 01:00 on the 9th, the window starts on the 3rd and the answer is 0.
  const Date lateEvening = test::isoDate("2025-06-09T03:00:00Z"); // the 8th in New York
  EXPECT_EQ(usage.count("Code", "s", UsageWindow::sevenDays, std::nullopt, lateEvening), 2);
  EXPECT_EQ(
      usage.count("Code", "s", UsageWindow::sevenDays, std::nullopt, test::isoDate("2025-06-09T05:00:00Z")),
      0);
}

TEST_F(UsageStoreTest, DropsTheResultOfARefreshWhoseStoreIsGone) {
  auto& usage = makeStore();
  usage.refresh({"s"});
  // The work is still queued when the store is destroyed, so running it afterwards must neither
  // reach the store nor call its observers.
  store.reset();
  executor.runAll();
  loop.runPending();
  EXPECT_EQ(countsChanged, 0);
  EXPECT_TRUE(code->calls.empty()) << "the work stops before its first reader";
}

TEST_F(UsageStoreTest, TellsObserversOnlyOfRealChanges) {
  auto& usage = makeStore();
  code->history = {event("Code", "s", "2025-06-01T09:00:00Z", "t")};
  usage.setHasLoaded();
  usage.setHasLoaded();
  usage.refresh({"s"});
  finishRefresh();
  // Clearing the list leaves the second refresh's notices alone to be checked. The clock step that
  // follows gives this refresh a different date, the one change it is expected to report.
  changes.clear();
  loop.advance(std::chrono::seconds(1));
  usage.refresh({"s"}); // nothing new in any history
  finishRefresh();
  EXPECT_EQ(changes, std::vector<UsageStore::Field>{UsageStore::Field::lastRefreshDate});
  EXPECT_EQ(countsChanged, 2);
}

} // namespace
} // namespace torvik::usage_store_test
