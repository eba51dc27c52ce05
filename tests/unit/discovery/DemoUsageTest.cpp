/*
 * Checks the demo usage rows by their count, by how many agents they name and by three rows picked
 * by index, so a change to the demo data has to be matched here.
 */
#include "discovery/DemoUsage.h"

#include "discovery/ClaudeProjectOff.h"

#include <gtest/gtest.h>
#include <set>

namespace torvik::demo_usage_test {
namespace {

TEST(DemoUsage, CountsPerAgentAndServer) {
  const auto& rows = DemoData::usage();
  // Asserted, not expected, since the checks below index into the rows.
  ASSERT_EQ(rows.size(), 17u);
  // github in Claude Code: 18 calls within 7 days, 60 within 30, 91 in all.
  EXPECT_EQ(rows[0], (DemoData::UsageCalls{"Code", "github", 18, 42, 31}));
  std::set<std::string> agents;
  for (const auto& row : rows) {
    agents.insert(row.agent);
  }
  EXPECT_EQ(agents.size(), 7u);
  const std::string marker(ClaudeProjectOff::accountConnectorMarker);
  EXPECT_EQ(rows[2].server, marker + "Gmail");
  EXPECT_EQ(rows[3].server, marker + "Canva");
}

} // namespace
} // namespace torvik::demo_usage_test
