#include "support/QtWarningTests.h"

#include "support/QtWarningCheck.h"

#include <gtest/gtest.h>

namespace torvik::test {
namespace {

class ForgetAtEachTest final : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { forgetToldQtWarnings(); }
};

} // namespace

void failTestsOnQtWarnings() {
  failOnQtWarnings([](const QString& message) { ADD_FAILURE() << "Qt warned: " << message.toStdString(); });
  testing::UnitTest::GetInstance()->listeners().Append(new ForgetAtEachTest);
}

int testRunStatus(int testsResult) {
  // Warnings printed while the application ends belong to no test.
  return testsResult != 0 || qtWarningCount() > 0 ? 1 : 0;
}

} // namespace torvik::test
