/*
 * Builds a small HealthMark in the "broken" state and checks only that a subject exists.
 */
#include "support/ViewHarness.h"

#include <gtest/gtest.h>

namespace torvik::test {
namespace {

TEST(HealthMarkView, Smoke) {
  ViewHarness view(QStringLiteral("HealthMark { healthState: \"broken\" }"), QSize(10, 10));
  ASSERT_TRUE(view.subject());
}

} // namespace
} // namespace torvik::test
