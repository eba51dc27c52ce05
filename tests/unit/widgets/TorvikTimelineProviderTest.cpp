/*
 * Follows a widget's data from a snapshot file on disk to the entries that get drawn.
 * readSnapshot() turns a folder into an optional snapshot, and timeline() turns that snapshot and
 * a given moment into dated entries plus a reload date. Each kind of bad file tried here ends as
 * an absent snapshot, which the later steps accept as ordinary input. The current moment is passed
 * in as an argument, so no result depends on the real clock.
 */
#include "widgets/core/TorvikTimelineProvider.h"

#include "WidgetTestKit.h"
#include "support/TempHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::torvik_timeline_provider_test {
namespace {

using namespace torvik::test;
using namespace std::chrono_literals;

TEST(TorvikTimelineProvider, ReadsTheSnapshotStrictlyAndGivesNoneForEveryBadFile) {
  TempHome home;
  const auto container = home.path() / ".local/share/torvik/widgets";
  const auto file = container / "widget-status.json";

  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool readable;
  };
  // The order of the rows matters: the first one writes through home and leaves the container
  // folder in place, which the huge, folder and FIFO rows need because they create their entry
  // directly at the path.
  const std::vector<Case> cases = {
      {"a good file",
       [&] {
         home.write(".local/share/torvik/widgets/widget-status.json", fixture("widgets/snapshot.json"));
       },
       true},
      {"keys the model does not know",
       [&] {
         home.write(".local/share/torvik/widgets/widget-status.json", fixture("widgets/extra-keys.json"));
       },
       true},
      {"missing", [&] { std::filesystem::remove(file); }, false},
      {"empty", [&] { home.write(".local/share/torvik/widgets/widget-status.json", ""); }, false},
      {"truncated",
       [&] {
         home.write(".local/share/torvik/widgets/widget-status.json", fixture("widgets/truncated.json"));
       },
       false},
      {"a newer schema",
       [&] {
         home.write(".local/share/torvik/widgets/widget-status.json", fixture("widgets/newer-schema.json"));
       },
       true},
      {"without agents",
       [&] {
         home.write(".local/share/torvik/widgets/widget-status.json", fixture("widgets/no-agents.json"));
       },
       false},
      {"a list, not an object", [&] { home.write(".local/share/torvik/widgets/widget-status.json", "[]"); },
       false},
      {"huge",
       [&] {
         // The content is valid JSON followed by kMaxSnapshotBytes spaces, so it would still
         // parse. Only the size limit can turn it down: the fixture's own length puts the total
         // over the maximum.
         std::ofstream out(file, std::ios::trunc);
         out << fixture("widgets/snapshot.json")
             << std::string(TorvikTimelineProvider::kMaxSnapshotBytes, ' ');
       },
       false},
      {"a folder", [&] { std::filesystem::create_directory(file); }, false},
      {"a FIFO that no one writes", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the row before left, which may be a folder or a FIFO and not a regular file
    // that a write could simply replace.
    std::filesystem::remove_all(file);
    c.prepare();
    // A plain blocking open of a FIFO waits for a writer, so a reader that did this would hang on
    // the last row instead of failing it.
    const auto snapshot = TorvikTimelineProvider::readSnapshot(container);
    EXPECT_EQ(snapshot.has_value(), c.readable);
  }
  EXPECT_FALSE(TorvikTimelineProvider::readSnapshot(std::nullopt)) << "no shared folder";
}

TEST(TorvikTimelineProvider, AGoodFileKeepsItsTextsAsWritten) {
  TempHome home;
  home.write(".local/share/torvik/widgets/widget-status.json", fixture("widgets/snapshot.json"));
  const auto snapshot = TorvikTimelineProvider::readSnapshot(home.path() / ".local/share/torvik/widgets");
  ASSERT_TRUE(snapshot);
  // The markup has to come through untouched: reading neither strips nor escapes it.
  EXPECT_EQ(snapshot->problems.at(0).name, "<b>fire</b>crawl");
  EXPECT_EQ(snapshot->agents.at(1).offCount, 1);
  EXPECT_FALSE(snapshot->agents.at(1).logo) << "optional keys that are missing read as absent";
}

TEST(TorvikTimelineProvider, TimelineAddsTheStaleMomentWhileItIsAhead) {
  const Date generated = widgetEpoch();
  struct Case {
    const char* name;
    std::optional<int64_t> interval;
    std::chrono::seconds readAfter;             // now, after generated
    std::optional<std::chrono::seconds> second; // the second entry, after generated
  };
  // The second entry falls one second past the limit. An unknown, zero or negative interval gives
  // 7200 s, hence 7201; 60 s gives 600, hence 601; 3600 s gives three intervals, 10800, hence
  // 10801.
  const std::vector<Case> cases = {
      {"interval unknown", std::nullopt, 0s, 7201s},
      {"manual checks", 0, 60s, 7201s},
      {"a negative interval", -30, 60s, 7201s},
      {"every minute", 60, 0s, 601s},
      {"every hour", 3600, 100s, 10801s},
      {"a moment before the stale moment", 60, 600s, 601s},
      {"already stale", 60, 601s, std::nullopt},
      {"long stale", 300, 48h, std::nullopt},
      {"generated in the future", 60, -3600s, 601s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto snapshot = widgetSnapshotAt(generated, c.interval);
    const Date now = generated + c.readAfter;
    const auto timeline = TorvikTimelineProvider::timeline(snapshot, now);
    ASSERT_FALSE(timeline.entries.empty());
    EXPECT_EQ(timeline.entries[0], (TorvikWidgetEntry{now, snapshot}));
    // The reload date counts from now and ignores the stale moment. In the hourly row it is 1000 s
    // after generated, while the second entry still lies at 10801 s.
    EXPECT_EQ(timeline.reloadAfter, now + 15min);
    // Once the snapshot is stale there is no later change to announce, so the single entry for now
    // is already the faded one.
    if (!c.second) {
      EXPECT_EQ(timeline.entries.size(), 1u);
      EXPECT_TRUE(timeline.entries[0].isStale());
      continue;
    }
    ASSERT_EQ(timeline.entries.size(), 2u);
    EXPECT_FALSE(timeline.entries[0].isStale());
    EXPECT_EQ(timeline.entries[1].date, generated + *c.second);
    EXPECT_TRUE(timeline.entries[1].isStale()) << "the views find the second entry stale";
  }
}

TEST(TorvikTimelineProvider, WithoutASnapshotOneEntryAndTheUsualReload) {
  const Date now = widgetEpoch();
  const auto timeline = TorvikTimelineProvider::timeline(std::nullopt, now);
  ASSERT_EQ(timeline.entries.size(), 1u);
  EXPECT_FALSE(timeline.entries[0].snapshot);
  EXPECT_FALSE(timeline.entries[0].isStale()) << "nothing to call old";
  EXPECT_EQ(timeline.reloadAfter, now + 15min);
}

TEST(TorvikTimelineProvider, StaleIsStrictlyPastTheLimit) {
  const auto snapshot = widgetSnapshotAt(widgetEpoch(), std::nullopt);
  EXPECT_FALSE((TorvikWidgetEntry{widgetEpoch() + 7200s, snapshot}.isStale()));
  EXPECT_TRUE((TorvikWidgetEntry{widgetEpoch() + 7201s, snapshot}.isStale()));
  // A snapshot dated after the entry has a negative age, which counts as fresh however large the
  // gap is.
  EXPECT_FALSE((TorvikWidgetEntry{widgetEpoch() - 7201s, snapshot}.isStale())) << "from the future";
}

// The fixture and the sample name their first problem differently, which shows below whether an
// entry came from the file or from the sample.
TEST(TorvikTimelineProvider, GalleryShowsTheSampleBuiltOnFirstUse) {
  TempHome home;
  home.write(".local/share/torvik/widgets/widget-status.json", fixture("widgets/snapshot.json"));
  const auto container = std::optional(home.path() / ".local/share/torvik/widgets");
  PlaceholderSample sample;
  const Date first = widgetEpoch();

  const auto placeholder = TorvikTimelineProvider::placeholder(first, sample);
  EXPECT_EQ(placeholder.date, first);
  ASSERT_TRUE(placeholder.snapshot);
  EXPECT_EQ(placeholder.snapshot->generated, first - 120s);
  EXPECT_EQ(placeholder.snapshot->problems.at(0).name, "firecrawl");
  EXPECT_EQ(placeholder.snapshot->agents.size(), 5u);

  // The entry takes the new date but keeps the snapshot that the placeholder() call stored in
  // sample. A rebuild would have moved generated an hour on, to first + 3480 s.
  const auto preview = TorvikTimelineProvider::snapshotEntry(true, first + 1h, sample, container);
  EXPECT_EQ(preview.date, first + 1h);
  EXPECT_EQ(preview.snapshot->generated, first - 120s) << "built once, kept";

  const auto real = TorvikTimelineProvider::snapshotEntry(false, first, sample, container);
  EXPECT_EQ(real.snapshot->problems.at(0).name, "<b>fire</b>crawl");
  EXPECT_FALSE(TorvikTimelineProvider::snapshotEntry(false, first, sample, std::nullopt).snapshot);
}

} // namespace
} // namespace torvik::torvik_timeline_provider_test
