/*
 * Checks how a server's visibility follows from two sets of marked names, how a stored word is
 * read back, and how counts become a summary line.
 */
#include "panel/ServerVisibility.h"

#include <gtest/gtest.h>

namespace torvik {
namespace {

TEST(ServerVisibility, ReadFromTheMarksByNormalizedName) {
  const std::set<std::string> pinned = {"github", "both"};
  const std::set<std::string> hidden = {"slack", "both"};
  // The sets hold normalized names, so "Git-Hub" has to lose its capitals and its hyphen to match
  // "github".
  EXPECT_EQ(ServerVisibilities::of("Git-Hub", pinned, hidden), ServerVisibility::pinned);
  EXPECT_EQ(ServerVisibilities::of("SLACK", pinned, hidden), ServerVisibility::hidden);
  // A name in both sets counts as pinned.
  EXPECT_EQ(ServerVisibilities::of("both", pinned, hidden), ServerVisibility::pinned);
  EXPECT_EQ(ServerVisibilities::of("files", pinned, hidden), ServerVisibility::shown);
  EXPECT_EQ(serverVisibilityFromRaw("hidden"), ServerVisibility::hidden);
  EXPECT_EQ(serverVisibilityFromRaw("Hidden"), std::nullopt);
}

TEST(ServerVisibility, Summary) {
  // Just the count of one takes the singular; zero is plural.
  EXPECT_EQ(ServerVisibilities::summary(1, 0, 0), "1 server \u00B7 0 pinned \u00B7 0 hidden");
  EXPECT_EQ(ServerVisibilities::summary(0, 0, 0), "0 servers \u00B7 0 pinned \u00B7 0 hidden");
  EXPECT_EQ(ServerVisibilities::summary(12, 2, 3), "12 servers \u00B7 2 pinned \u00B7 3 hidden");
}

} // namespace
} // namespace torvik
