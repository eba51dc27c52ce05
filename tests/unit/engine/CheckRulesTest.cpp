/*
 * Pins down the rules that decide when an entry is checked, whether it may start, and what a probe
 * result does to its snapshot. The failure streak ties these together: classifying a result yields
 * a state and a new streak, and the due check turns that streak into a waiting time. Applying a
 * result writes the outcome into the snapshot, where some fields are replaced and others survive a
 * failure. Times are passed in as arguments, so no test sleeps.
 */
#include "engine/CheckRules.h"

#include "EngineTestKit.h"

#include <gtest/gtest.h>

namespace torvik::check_rules_test {
namespace {

using namespace std::chrono_literals;
using test::failed;
using test::healthy;

// A fixed moment, far enough from the zero date that subtracting the longest wait used below, 3600
// s, still leaves a positive time.
const Date kNow = Date{} + 1000h;

TEST(CheckRules, FailingEntriesWaitLongerTheLongerTheyFail) {
  struct Case {
    int64_t streak;
    std::optional<std::chrono::seconds> sinceLastCheck; // nothing: never checked
    bool due;
  };
  // The rows sit on both sides of each limit. A streak of 2 waits 300 s and a streak of 3 waits
  // 900 s, with 299 s and 899 s still too early. At a streak of 7 the wait is 3600 s, while 0 and
  // 1 are due after a single second. An entry without a last check is due even with a streak of 5.
  const Case cases[] = {
      {0, 1s, true},   {1, 1s, true},     {2, 299s, false},  {2, 300s, true},  {3, 899s, false},
      {3, 900s, true}, {4, 3599s, false}, {7, 3599s, false}, {7, 3600s, true}, {5, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "streak " << c.streak);
    ServerSnapshot snapshot;
    snapshot.consecutiveFailures = c.streak;
    // Leaving the field untouched is what makes the "never checked" row; a zero date would be a
    // check long ago instead.
    if (c.sinceLastCheck) {
      snapshot.lastChecked = kNow - *c.sinceLastCheck;
    }
    EXPECT_EQ(CheckRules::isDue(snapshot, false, kNow), c.due);
    EXPECT_TRUE(CheckRules::isDue(snapshot, true, kNow)) << "a forced check ignores the back-off";
  }
}

TEST(CheckRules, OnlyEntriesThatMayStartAreSelectable) {
  // Stored in a different form from the "My-Server" used below, so that row passes only if case
  // and the hyphen are ignored when names are matched.
  const std::set<std::string> paused = {"myserver"};
  struct Case {
    const char* name;
    std::function<void(ServerSnapshot&)> change;
    bool onlyNew;
    bool selectable;
  };
  const Case cases[] = {
      {"plain", [](ServerSnapshot&) {}, false, true},
      {"paused by another spelling", [](ServerSnapshot& s) { s.config.name = "My-Server"; }, false, false},
      {"held for the file's OK", [](ServerSnapshot& s) { s.awaitingFileOK = true; }, false, false},
      {"turned off", [](ServerSnapshot& s) { s.config.turnedOff = true; }, false, false},
      {"checked before, new only", [](ServerSnapshot& s) { s.state = HealthState::healthy; }, true, false},
      {"never checked, new only", [](ServerSnapshot&) {}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerSnapshot snapshot;
    // This name is not in the paused set, so a row is refused only because of what its own change
    // does or because of onlyNew.
    snapshot.config = test::entry("other");
    c.change(snapshot);
    EXPECT_EQ(CheckRules::isSelectable(snapshot, c.onlyNew, paused), c.selectable);
  }
}

TEST(CheckRules, ClassifiesResultsByTheTable) {
  ProbeResult selfManaged;
  selfManaged.state = HealthState::selfManaged;
  // Built without flags, just like the plain hard failure "x" in the table, yet expected to be
  // degraded rather than broken. The reason text passed here is what sets it apart.
  ProbeResult signedIn = failed("Signed in by the agent: the agent holds this server's sign-in (HTTP 401)");
  struct Case {
    const char* name;
    ProbeResult result;
    int64_t streak;
    CheckRules::Verdict verdict;
  };
  // A hard failure at streak 0 jumps straight to 2, the first streak with a wait in the due check
  // (300 s), whereas a transient one goes to 1 and can be retried without that wait. From streak
  // 2, a hard failure simply counts on to 3.
  const Case cases[] = {
      {"healthy resets the streak", healthy(), 5, {HealthState::healthy, 0}},
      {"self-managed resets the streak", selfManaged, 3, {HealthState::selfManaged, 0}},
      {"a hard failure starts the back-off at once", failed("x"), 0, {HealthState::broken, 2}},
      {"a hard failure keeps counting", failed("x"), 2, {HealthState::broken, 3}},
      {"a first transient failure is forgiven", failed("x", true), 0, {HealthState::degraded, 1}},
      {"a second transient failure is broken", failed("x", true), 1, {HealthState::broken, 2}},
      {"a sign-in stays degraded", failed("x", false, true), 4, {HealthState::degraded, 5}},
      {"needing the user wins over transient", failed("x", true, true), 1, {HealthState::degraded, 2}},
      {"the agent's sign-in stays degraded", signedIn, 1, {HealthState::degraded, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckRules::classify(c.result, c.streak), c.verdict);
  }
}

TEST(CheckRules, AHealthyResultBringsToolsAndAFailureKeepsTheLastKnown) {
  ServerSnapshot snapshot;
  snapshot.tools = {{"old", ""}};
  snapshot.failureReason = "before";
  snapshot.hostApp = HostApp{"App", "/opt/App", std::nullopt};

  ProbeResult noList = healthy();
  // An absent list differs from an empty one: absent means the tools were not learned, so the old
  // ones stay.
  noList.tools.reset();
  noList.slowStartSeconds = 21.5;
  CheckRules::applyResult(snapshot, noList, std::nullopt, kNow);
  EXPECT_EQ(snapshot.state, HealthState::healthy);
  EXPECT_EQ(snapshot.tools, (std::vector<MCPToolInfo>{{"old", ""}})) << "no list keeps the tools";
  EXPECT_EQ(snapshot.failureReason, std::nullopt);
  EXPECT_EQ(snapshot.slowStartSeconds, 21.5);
  EXPECT_EQ(snapshot.hostApp, std::nullopt);
  EXPECT_EQ(snapshot.lastChecked, kNow);

  CheckRules::applyResult(snapshot, healthy({"new"}), std::nullopt, kNow);
  EXPECT_EQ(snapshot.tools, (std::vector<MCPToolInfo>{{"new", ""}}));

  CheckRules::applyResult(snapshot, failed("Spawn error: gone"), std::nullopt, kNow + 1s);
  EXPECT_EQ(snapshot.state, HealthState::broken);
  EXPECT_EQ(snapshot.failureReason, "Spawn error: gone");
  EXPECT_EQ(snapshot.tools, (std::vector<MCPToolInfo>{{"new", ""}})) << "tools stay visible while failing";
  EXPECT_EQ(snapshot.slowStartSeconds, std::nullopt);
  EXPECT_EQ(snapshot.lastChecked, kNow + 1s);
}

TEST(CheckRules, TheValuesAStartFilledInStayKnownUntilTheNextStartSaysOtherwise) {
  ServerSnapshot snapshot;
  ProbeResult started = failed("Non-zero exit (1)");
  started.filledInSecrets = {"envExp-Marlin-7712"};
  CheckRules::applyResult(snapshot, started, std::nullopt, kNow);
  EXPECT_EQ(snapshot.filledInSecrets, std::vector<std::string>{"envExp-Marlin-7712"});
  // A result that never started the server (an app that is closed, say) knows none.
  CheckRules::applyResult(snapshot, failed("Needs App open"), std::nullopt, kNow + 1s);
  EXPECT_EQ(snapshot.filledInSecrets, std::vector<std::string>{"envExp-Marlin-7712"});
  // The comparison below expects exactly one value, so a new start replaces the earlier values
  // instead of adding to them.
  started.filledInSecrets = {"envExp-Other-1234"};
  CheckRules::applyResult(snapshot, started, std::nullopt, kNow + 2s);
  EXPECT_EQ(snapshot.filledInSecrets, std::vector<std::string>{"envExp-Other-1234"});
}

TEST(CheckRules, AFailureWithAClosedDesktopAppWaitsForTheApp) {
  ServerSnapshot snapshot;
  snapshot.tools = {{"kept", ""}};
  // Starts above zero so that the reset shows. Without the closed app, a transient failure at this
  // streak would count on and bring a back-off.
  snapshot.consecutiveFailures = 3;
  snapshot.slowStartSeconds = 4;
  const HostApp app{"Foo", "/opt/Foo", "org.foo"};
  CheckRules::applyResult(snapshot, failed("Timed out after 20s", true), app, kNow);
  EXPECT_EQ(snapshot.state, HealthState::needsApp);
  EXPECT_EQ(snapshot.failureReason, "Needs Foo open");
  EXPECT_EQ(snapshot.consecutiveFailures, 0);
  EXPECT_EQ(snapshot.hostApp, app);
  EXPECT_EQ(snapshot.tools, (std::vector<MCPToolInfo>{{"kept", ""}}));
  EXPECT_EQ(snapshot.slowStartSeconds, std::nullopt);

  // The same app is passed again, which shows that it matters only when the result is a failure.
  CheckRules::applyResult(snapshot, healthy(), app, kNow);
  EXPECT_EQ(snapshot.state, HealthState::healthy) << "a healthy server does not wait for its app";
}

} // namespace
} // namespace torvik::check_rules_test
