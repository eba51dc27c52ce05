#pragma once

namespace torvik::test {

/// Makes every warning Qt or QML prints fail the test that is running (each test is told every
/// message afresh), or the run when no test runs. Call before RUN_ALL_TESTS.
void failTestsOnQtWarnings();

/// The run's exit status: a failure when a test failed or Qt warned at any time.
int testRunStatus(int testsResult);

} // namespace torvik::test
