/*
 * Checks how a server's visibility is read from the two sets of marks, stored through the engine
 * and summed up in words. The reading test passes plain sets and needs no engine, while the last
 * test sets the marks on a real monitor and reads them back from it. Its steps build on each
 * other: each choice starts from the marks the one before left.
 */
#include "settings/ServerVisibility.h"

#include "unit/engine/EngineTestKit.h"

#include <gtest/gtest.h>

namespace torvik::server_visibility_test {
namespace {

// The sets hold normalized names and the name asked for is normalized first, so "Git-Hub" finds
// "github". A name in both sets reads as pinned, and one in neither as shown. Raw values, unlike
// names, must match in case.
TEST(ServerVisibility, ReadFromTheMarksByNormalizedName) {
  const std::set<std::string> pinned = {"github", "both"};
  const std::set<std::string> hidden = {"slack", "both"};
  EXPECT_EQ(ServerVisibilities::of("Git-Hub", pinned, hidden), ServerVisibility::pinned);
  EXPECT_EQ(ServerVisibilities::of("SLACK", pinned, hidden), ServerVisibility::hidden);
  EXPECT_EQ(ServerVisibilities::of("both", pinned, hidden), ServerVisibility::pinned);
  EXPECT_EQ(ServerVisibilities::of("files", pinned, hidden), ServerVisibility::shown);
  EXPECT_EQ(serverVisibilityFromRaw("hidden"), ServerVisibility::hidden);
  EXPECT_EQ(serverVisibilityFromRaw("Hidden"), std::nullopt);
}

TEST(ServerVisibility, Summary) {
  EXPECT_EQ(ServerVisibilities::summary(1, 0, 0), "1 server \u00B7 0 pinned \u00B7 0 hidden");
  EXPECT_EQ(ServerVisibilities::summary(0, 0, 0), "0 servers \u00B7 0 pinned \u00B7 0 hidden");
  EXPECT_EQ(ServerVisibilities::summary(12, 2, 3), "12 servers \u00B7 2 pinned \u00B7 3 hidden");
}

TEST(ServerVisibility, SetThroughTheEnginesMarks) {
  test::EngineKit kit;
  auto& monitor = kit.make();
  int markWrites = 0;
  monitor.changed().connect([&markWrites](MonitorField field) {
    // The comparison adds 1 for a change of either mark set and 0 for a change of another field.
    markWrites += field == MonitorField::hiddenNames || field == MonitorField::pinnedNames;
  });

  ServerVisibilities::set(monitor, ServerVisibility::hidden, "GitHub");
  EXPECT_EQ(ServerVisibilities::of(monitor, "github"), ServerVisibility::hidden);
  // Another spelling of the same name is the same server.
  ServerVisibilities::set(monitor, ServerVisibility::pinned, "git hub");
  EXPECT_EQ(ServerVisibilities::of(monitor, "GitHub"), ServerVisibility::pinned);
  EXPECT_FALSE(monitor.hiddenNames().contains("github"));

  ServerVisibilities::set(monitor, ServerVisibility::shown, "GITHUB");
  EXPECT_EQ(ServerVisibilities::of(monitor, "github"), ServerVisibility::shown);
  const int before = markWrites;
  // The server is already shown, so there is no mark to remove and no change may be announced.
  ServerVisibilities::set(monitor, ServerVisibility::shown, "github");
  EXPECT_EQ(markWrites, before);
}

} // namespace
} // namespace torvik::server_visibility_test
