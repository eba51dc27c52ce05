/*
 * Checks how RingArcs::arcs divides a circle, measured from 0 to 1, among broken, attention and
 * fine counts, in that order. Quiet ones count towards the total but get no arc, so their share
 * stays blank at the end.
 */
#include "widgets/core/RingArcs.h"

#include <gtest/gtest.h>
#include <limits>

namespace torvik::ring_arcs_test {
namespace {

using RingArcs::Arc;
using RingArcs::Kind;

TEST(RingArcs, SharesGapsAndFullCircles) {
  struct Case {
    const char* name;
    int64_t broken, attention, fine, quiet;
    std::vector<Arc> arcs;
  };
  // Two quiet of 48 leave 2/48 blank, and the gap takes another 0.007 off the end of the fine arc.
  const double fineEnd = 1 - 2.0 / 48 - 0.007;
  // One broken of 48 would get about 0.021, so it is raised to 0.045 and drawn from 0.007 to
  // 0.038. The fine arc gives up that extra room. After 99 of 100 only 0.01 is left, so the gap
  // shrinks to a quarter of it, 0.0025 on either side. A kind alone fills the circle without gaps.
  const std::vector<Case> cases = {
      {"all kinds and quiet servers",
       1,
       1,
       44,
       2,
       {{Kind::broken, 0.007, 0.038}, {Kind::attention, 0.052, 0.083}, {Kind::fine, 0.097, fineEnd}}},
      {"two kinds without quiet ones",
       1,
       0,
       47,
       0,
       {{Kind::broken, 0.007, 0.038}, {Kind::fine, 0.052, 0.993}}},
      {"only fine", 0, 0, 5, 0, {{Kind::fine, 0, 1}}},
      {"only attention", 0, 3, 0, 0, {{Kind::attention, 0, 1}}},
      {"only broken", 2, 0, 0, 0, {{Kind::broken, 0, 1}}},
      {"broken and attention halves",
       1,
       1,
       0,
       0,
       {{Kind::broken, 0.007, 0.493}, {Kind::attention, 0.507, 0.993}}},
      {"the least share cut at the top",
       99,
       1,
       0,
       0,
       {{Kind::broken, 0.007, 0.983}, {Kind::attention, 0.9925, 0.9975}}},
      {"attention among quiet ones", 0, 1, 0, 3, {{Kind::attention, 0.007, 0.243}}},
      {"only quiet", 0, 0, 0, 1, {}},
      {"nothing", 0, 0, 0, 0, {}},
      {"negative counts are none", -4, -1, 3, -9, {{Kind::fine, 0, 1}}},
      {"negative quiet does not shrink the total",
       1,
       0,
       1,
       -100,
       {{Kind::broken, 0.007, 0.493}, {Kind::fine, 0.507, 0.993}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto arcs = RingArcs::arcs(c.broken, c.attention, c.fine, c.quiet);
    // Must hold before the loop, which indexes both lists by the same number.
    ASSERT_EQ(arcs.size(), c.arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
      EXPECT_EQ(arcs[i].kind, c.arcs[i].kind) << i;
      EXPECT_NEAR(arcs[i].from, c.arcs[i].from, 1e-9) << i;
      EXPECT_NEAR(arcs[i].to, c.arcs[i].to, 1e-9) << i;
    }
  }
}

TEST(RingArcs, HugeCountsStayOnTheCircle) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Adding these counts as int64_t would overflow, in the second call by just one. The exact
  // shares do not matter here, just that arcs stay in order and within the circle.
  for (const auto& arcs : {RingArcs::arcs(kMax, kMax, kMax, kMax), RingArcs::arcs(1, 0, kMax, 0),
                           RingArcs::arcs(kMax, 1, 0, kMax)}) {
    for (const Arc& arc : arcs) {
      EXPECT_LE(0.0, arc.from);
      EXPECT_LE(arc.from, arc.to);
      EXPECT_LE(arc.to, 1.0);
    }
  }
}

} // namespace
} // namespace torvik::ring_arcs_test
