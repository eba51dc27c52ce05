/*
 * Checks that the demo data holds three connectors already in display order, the failing Linear
 * first, with a host for each and Canva switched off in the shop project.
 */
#include "probe/DemoConnectors.h"

#include <gtest/gtest.h>

namespace torvik::demo_connectors_test {
namespace {

TEST(DemoConnectors, ListedFailingFirstWithCanvaOffInItsProject) {
  const auto& connectors = DemoData::connectors();
  // Stops the test here, before the indexing below could run past the end.
  ASSERT_EQ(connectors.size(), 3u);
  EXPECT_EQ(connectors[0].name, "Linear");
  EXPECT_EQ(connectors[0].state, ClaudeConnector::State::failing);
  EXPECT_EQ(connectors[1].name, "Canva");
  EXPECT_EQ(connectors[1].offProjects, (std::vector<std::string>{"shop"}));
  EXPECT_EQ(connectors[2].name, "Gmail");
  EXPECT_TRUE(connectors[2].offProjects.empty());
  for (const auto& connector : connectors) {
    EXPECT_FALSE(connector.host.empty()) << connector.name;
  }
}

} // namespace
} // namespace torvik::demo_connectors_test
