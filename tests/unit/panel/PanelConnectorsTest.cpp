/*
 * Checks how PanelState asks Claude Code for its connectors, stores the answer in the preferences,
 * shows it with a note, and forgets it when the feature is turned off. The first fixture swaps the
 * loader for a counted canned answer. There, opening the panel or calling refreshConnectorsIfDue
 * starts a query, and its result arrives only once the fixture settles, so the state in between
 * can be checked. The second fixture runs the default loader against a script that plays Claude
 * Code, mostly on a real worker, to check that processes are left running or ended as they should
 * be.
 */
#include "model/AppPreferences.h"
#include "panel/PanelState.h"
#include "platform/UniqueFd.h"
#include "platform/WorkerPool.h"
#include "probe/DemoConnectors.h"
#include "support/ClaudeCommandKit.h"
#include "support/WaitUntil.h"
#include "unit/panel/PanelTestKit.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::panel_connectors_test {
namespace {

using namespace std::chrono_literals;
using test::GroupBuilder;
using Result = ClaudeConnectors::LoadResult;
namespace Keys = AppPreferences::Keys;

// The host is derived from the name, so connector("Gmail") gets "Gmail.example.com".
ClaudeConnector connector(const std::string& name) {
  ClaudeConnector one;
  one.name = name;
  one.host = name + ".example.com";
  one.state = ClaudeConnector::State::connected;
  return one;
}

class PanelConnectorsTest : public ::testing::Test {
protected:
  void SetUp() override {
    f.defaults->set(Keys::kIncludeClaudeConnectors, true);
    // The loader reads answer when a query runs, not when it is installed, so a test can change
    // answer between two queries. Returning a copy leaves answer usable for the next one.
    f.connectorsLoader = [this](std::stop_token) {
      ++queries;
      return answer;
    };
  }
  /// Opens the panel and lets the query (if one starts) answer.
  void openAndSettle(PanelState& state) {
    state.panelOpened();
    f.settle();
  }

  test::PanelFixture f;
  Result answer = Result::list({connector("Gmail"), connector("Drive")});
  int queries = 0;
};

TEST_F(PanelConnectorsTest, FirstQueryShowsAskingThenTheListAndStoresIt) {
  auto& state = f.make();
  state.panelOpened();
  // Checked before settle(), while the query has started but its answer has not come in.
  EXPECT_EQ(state.connectorsNote(), "Asking Claude Code\u2026");
  EXPECT_TRUE(state.isAskingConnectors());
  f.settle();
  EXPECT_EQ(state.connectors().size(), 2u);
  EXPECT_EQ(state.connectorsNote(), std::nullopt);
  // Two times are stored: when an answer of either kind came, and when a list came. A success sets
  // both to the same time; a failure sets only the first.
  EXPECT_EQ(f.defaults->date(Keys::kClaudeConnectorsAskedAt), f.now);
  EXPECT_EQ(f.defaults->date(Keys::kClaudeConnectorsListedAt), f.now);
  EXPECT_TRUE(f.defaults->data(Keys::kClaudeConnectorsList));
  ASSERT_EQ(state.connectorRows().rows().size(), 2u);
  EXPECT_EQ(state.connectorRows().rows()[0].key, "Gmail");
}

TEST_F(PanelConnectorsTest, SavedListShowsAtOnceAndIsNotAskedAgainWithinHalfAnHour) {
  {
    auto& first = f.make();
    openAndSettle(first);
  }
  test::PanelFixture relaunch;
  // Sharing the preferences plays a second launch of the program: the new state knows only what
  // the first one stored.
  relaunch.defaults = f.defaults;
  relaunch.now = f.now + 29min;
  int later = 0;
  relaunch.connectorsLoader = [&later](std::stop_token) {
    ++later;
    // This loader would answer with an empty list, so the two connectors expected below can only
    // come from the stored one.
    return Result::list({});
  };
  auto& state = relaunch.make();
  state.panelOpened();
  EXPECT_EQ(state.connectors().size(), 2u);
  EXPECT_FALSE(state.isAskingConnectors());
  relaunch.settle();
  EXPECT_EQ(later, 0);

  // Due after 30 minutes, or at once when the stored time lies in the future.
  struct Case {
    const char* name;
    std::chrono::minutes shift;
    bool due;
  };
  const Case cases[] = {
      {"29 minutes", 29min, false}, {"30 minutes", 30min, true}, {"clock set back", -5min, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter runs on through all cases, so each case compares it with its own starting value.
    const int before = later;
    state.refreshConnectorsIfDue(false, f.now + c.shift);
    relaunch.settle();
    EXPECT_EQ(later - before, c.due ? 1 : 0);
    // An answer stores a new time. Putting it back to f.now keeps each shift equal to the age of
    // the stored time: 29 minutes is not yet due, 30 is, and -5 puts the stored time five minutes
    // in the future.
    relaunch.defaults->set(Keys::kClaudeConnectorsAskedAt, f.now);
  }
}

// The query is asked at minute 0 and answered at minute 2, with the panel closed, reopened and
// closed again in between. The two moments differ so that the test can tell which one the half
// hour counts from.
TEST_F(PanelConnectorsTest, ClosingThePanelLetsTheQueryFinishAndTheHalfHourCountsFromItsAnswer) {
  auto& state = f.make();
  state.panelOpened();
  ASSERT_TRUE(state.isAskingConnectors());
  state.panelClosed();
  EXPECT_TRUE(state.isAskingConnectors()) << "a short look at the panel does not stop Claude Code";
  EXPECT_FALSE(f.defaults->date(Keys::kClaudeConnectorsAskedAt)) << "nothing answered yet";

  // Opened again while Claude Code still works: the same query goes on, none starts beside it.
  f.now += 1min;
  state.panelOpened();
  EXPECT_EQ(state.connectorsNote(), "Asking Claude Code\u2026");
  state.panelClosed();
  f.now += 1min;
  f.settle(); // Claude Code answers two minutes after it was asked, with the panel closed
  EXPECT_EQ(queries, 1);
  EXPECT_FALSE(state.isAskingConnectors());
  EXPECT_EQ(state.connectors().size(), 2u);
  EXPECT_EQ(state.connectorsNote(), std::nullopt);
  // The two steps of one minute above add up to this; storing the starting time would give
  // kPanelTestNow instead.
  const Date answered = test::kPanelTestNow + 2min;
  EXPECT_EQ(f.defaults->date(Keys::kClaudeConnectorsAskedAt), answered);
  EXPECT_EQ(f.defaults->date(Keys::kClaudeConnectorsListedAt), answered);
  EXPECT_TRUE(f.defaults->data(Keys::kClaudeConnectorsList));

  // This is 31 minutes after the query started but 29 after its answer, so counting from the start
  // would wrongly ask again here.
  f.now = answered + 29min;
  openAndSettle(state);
  EXPECT_EQ(queries, 1) << "not due within half an hour of the answer";
  state.panelClosed();
  f.now = answered + 30min;
  openAndSettle(state);
  EXPECT_EQ(queries, 2);
}

TEST_F(PanelConnectorsTest, AQueryThatFailedWhileThePanelWasClosedShowsItsNote) {
  answer = Result::unavailable("Claude Code did not answer in time.");
  auto& state = f.make();
  state.panelOpened();
  state.panelClosed();
  // The clock moves before the answer is delivered, so the stored time can be told apart from the
  // time of asking.
  f.now += 90s;
  f.settle();
  EXPECT_EQ(f.defaults->date(Keys::kClaudeConnectorsAskedAt), f.now) << "a failure is an answer too";
  EXPECT_FALSE(f.defaults->date(Keys::kClaudeConnectorsListedAt));

  // Every opening within the half hour shows why there is no list, and asks nothing.
  for (const auto later : {1min, 20min}) {
    f.now += later;
    openAndSettle(state);
    EXPECT_EQ(state.connectorsNote(), "Claude Code did not answer in time.");
    EXPECT_TRUE(state.connectors().empty());
    state.panelClosed();
  }
  EXPECT_EQ(queries, 1);
}

TEST_F(PanelConnectorsTest, ClosingWhileTheQueryWaitsForTheCheckOfAllServersStillAsksOnceItEnds) {
  auto& state = f.make();
  // While the engine is refreshing, a query is held back. It already counts as being asked,
  // although the loader has not run.
  f.engine.refreshing = true;
  state.panelOpened();
  state.panelClosed();
  f.loop.advance(10s);
  f.settle();
  EXPECT_EQ(queries, 0);
  EXPECT_TRUE(state.isAskingConnectors());
  state.panelOpened(); // no second wait beside the first
  f.engine.refreshing = false;
  // The wait is expected to notice the end of the check within 200 ms of loop time.
  f.loop.advance(200ms);
  f.settle();
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(state.connectors().size(), 2u);
}

TEST_F(PanelConnectorsTest, ForcedQueryWaitsForTheCheckOfAllServersAtMostTwoMinutes) {
  auto& state = f.make();
  f.engine.refreshing = true;
  // Passing true asks whatever the age of the last answer.
  state.refreshConnectorsIfDue(true, f.now);
  f.settle();
  f.loop.advance(10s);
  f.settle();
  EXPECT_EQ(queries, 0);
  f.engine.refreshing = false;
  f.loop.advance(200ms);
  f.settle();
  EXPECT_EQ(queries, 1);

  f.engine.refreshing = true;
  // f.now has not moved since the last answer, so only the forced call makes this query due.
  state.refreshConnectorsIfDue(true, f.now);
  f.loop.advance(119s);
  f.settle();
  EXPECT_EQ(queries, 1);
  // 119 s plus 2 s is 121 s, just past the limit of two minutes. The engine is still refreshing,
  // so the query runs because the wait gave up, not because the check ended.
  f.loop.advance(2s);
  f.settle();
  EXPECT_EQ(queries, 2);
}

TEST_F(PanelConnectorsTest, FailureKeepsAShownListAndSaysHowOldItIs) {
  auto& state = f.make();
  openAndSettle(state);
  answer = Result::unavailable("Claude Code did not answer in time.");
  f.now += 1h;
  state.refreshConnectorsIfDue(true, f.now);
  f.settle();
  EXPECT_EQ(state.connectors().size(), 2u);
  // The list dates from the first answer, an hour before the failed one. The expected text is
  // built with listAge itself, so this checks only that the reason and the age are joined; the
  // wording of the age has its own test.
  const auto listed = f.now - 1h;
  const auto zone = std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC"));
  EXPECT_EQ(state.connectorsNote(),
            "Claude Code did not answer in time. " + PanelState::listAge(listed, f.now, *zone));

  // With no list stored there is no age to tell, so the note is the bare reason.
  test::PanelFixture fresh;
  fresh.defaults->set(Keys::kIncludeClaudeConnectors, true);
  fresh.connectorsLoader = [](std::stop_token) { return Result::unavailable("Claude Code was not found."); };
  auto& empty = fresh.make();
  openAndSettle(empty);
  // openAndSettle() settles only f, so this second fixture has to be settled by itself.
  fresh.settle();
  EXPECT_EQ(empty.connectorsNote(), "Claude Code was not found.");
}

TEST_F(PanelConnectorsTest, EmptyListHasItsNote) {
  // An empty list is a successful answer, so it gets a note of its own instead of a failure text.
  answer = Result::list({});
  auto& state = f.make();
  openAndSettle(state);
  EXPECT_EQ(state.connectorsNote(), "Claude Code lists no Claude.ai connectors.");
}

TEST_F(PanelConnectorsTest, ListAgeShowsTheDayOnlyForAnEarlierDay) {
  const auto zone = std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC"));
  const Date noon = Date(std::chrono::hours(24 * 20000 + 12)); // 2024-10-04 12:00 UTC
  // Two hours and five minutes before noon is 09:55 on the same day, so the time is enough. A full
  // day back falls on 3 October, so the day is added.
  EXPECT_EQ(PanelState::listAge(noon - 2h - 5min, noon, *zone), "This list is from 09:55.");
  EXPECT_EQ(PanelState::listAge(noon - 24h, noon, *zone), "This list is from 3 Oct, 12:00.");
}

TEST_F(PanelConnectorsTest, TurningTheFeatureOffForgetsEverythingAndDropsALateAnswer) {
  auto& state = f.make();
  openAndSettle(state);
  state.panelClosed();
  f.defaults->set(Keys::kIncludeClaudeConnectors, false);
  // The changed preference takes effect when the panel opens: the shown list, the note and the
  // three stored values all go.
  state.panelOpened();
  EXPECT_TRUE(state.connectors().empty());
  EXPECT_EQ(state.connectorsNote(), std::nullopt);
  for (auto key :
       {Keys::kClaudeConnectorsAskedAt, Keys::kClaudeConnectorsListedAt, Keys::kClaudeConnectorsList}) {
    EXPECT_FALSE(f.defaults->object(key));
  }

  f.defaults->set(Keys::kIncludeClaudeConnectors, true);
  // This asks at once although f.now has not moved, because the stored time of the last answer was
  // removed with the rest.
  state.refreshConnectorsIfDue(false, f.now);
  EXPECT_EQ(state.connectorsNote(), "Asking Claude Code\u2026");
  f.defaults->set(Keys::kIncludeClaudeConnectors, false);
  // Called with the feature off, this drops the query under way. The settle() that follows gives a
  // late answer its chance to arrive, and it must be neither shown nor stored.
  state.refreshConnectorsIfDue(false, f.now);
  f.settle();
  EXPECT_TRUE(state.connectors().empty());
  EXPECT_FALSE(f.defaults->object(Keys::kClaudeConnectorsAskedAt));
}

TEST_F(PanelConnectorsTest, UndecodableSavedListIsIgnored) {
  // The name is a number where a string is needed, so the list cannot be decoded. The fresh time
  // below keeps a query from being due, so no new answer can hide the result.
  f.defaults->set(Keys::kClaudeConnectorsList, DefaultsData{"[{\"name\":1}]"});
  f.defaults->set(Keys::kClaudeConnectorsAskedAt, f.now);
  auto& state = f.make();
  openAndSettle(state);
  EXPECT_TRUE(state.connectors().empty());
  EXPECT_EQ(queries, 0);
}

TEST_F(PanelConnectorsTest, DemoStandInsAnswerWithTheDemoList) {
  EXPECT_FALSE(PanelState::standIns(false, false));
  const auto demo = PanelState::standIns(true, false);
  ASSERT_TRUE(demo);
  // The empty braces make a stop token that can never ask for a stop.
  EXPECT_EQ(demo->connectors({}), Result::list(DemoData::connectors()));
  EXPECT_TRUE(demo->projectOff().empty());
}

/// `claude mcp list` played by a fixture script on the PATH of a temporary home, run by the
/// default loader on real workers.
class PanelConnectorsProcessTest : public ::testing::Test {
protected:
  void SetUp() override { f.defaults->set(Keys::kIncludeClaudeConnectors, true); }
  void script(const std::string& body) { kit.script(body); }
  // Builds a state with the default loaders on the given executor, with the loop, engine and
  // preferences of f. The caller owns it, so a test can destroy it while a query runs.
  std::unique_ptr<PanelState> make(Executor& executor) {
    PanelState::Services services{f.loop,
                                  executor,
                                  f.engine,
                                  f.defaults,
                                  f.clipboard,
                                  f.windows,
                                  PanelState::defaultConnectorsLoader(kit.services, kit.claudeJSONPath()),
                                  PanelState::defaultProjectOffLoader(home.paths()),
                                  nullptr,
                                  {}};
    return std::make_unique<PanelState>(std::move(services));
  }
  // A process in state Z has ended and only waits to be collected by its parent, so it counts as
  // gone too.
  static bool gone(pid_t pid) {
    const char state = test::processState(pid);
    return state == 0 || state == 'Z';
  }
  // std::stoi throws on empty text, so callers first wait until the file has content.
  pid_t pidIn(const std::string& file) const { return std::stoi(home.read(file)); }

  test::ClaudeCommandKit kit;
  const test::TempHome& home = kit.home;
  test::PanelFixture f;
};

TEST_F(PanelConnectorsProcessTest, ReadsTheListClaudeCodePrints) {
  script("cat \"" + test::fixturePath("connectors/claude-mcp-list.txt").string() + "\"");
  home.write(".claude.json",
             R"({"projects":{"/w/site":{"disabledMcpServers":["claude.ai Gmail","filesystem"]}}})");
  test::ManualExecutor executor;
  auto state = make(executor);
  state->panelOpened();
  f.settle();
  // Jobs run only inside runAll() and hand their results back through the loop, which may queue
  // further jobs. The two therefore take turns until no job is left.
  while (executor.runAll() > 0) {
    f.loop.runPending();
  }
  ASSERT_EQ(state->connectors().size(), 6u);
  const auto gmail = std::find_if(state->connectors().begin(), state->connectors().end(),
                                  [](const ClaudeConnector& one) { return one.name == "Gmail"; });
  ASSERT_NE(gmail, state->connectors().end());
  // "claude.ai Gmail" in the file is matched to the listed connector "Gmail", and the project path
  // /w/site is shortened to "site".
  EXPECT_EQ(gmail->offProjects, (std::vector<std::string>{"site"}));
  // The per-project switch-offs of the same file, the account's connectors left out.
  EXPECT_EQ(state->claudeProjectOff(), (PanelState::ProjectOffMap{{"filesystem", {"site"}}}));
}

TEST_F(PanelConnectorsProcessTest, ClosingThePanelLeavesClaudeCodeToAnswer) {
  // Claude Code answers only once the test says so, after the panel has closed: were it stopped,
  // nothing would ever open the other end of the pipe it reads.
  const auto go = home.path() / "go";
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  script("echo $$ > \"$HOME/claude.pid\"; read line < \"$HOME/go\"; cat \"" +
         test::fixturePath("connectors/claude-mcp-list.txt").string() + "\"");
  // Declared before the state, so the state is destroyed first and the pool outlives it.
  WorkerPool workers(1, "panel-test");
  auto state = make(workers);
  state->panelOpened();
  ASSERT_TRUE(test::waitUntil([&] {
    return std::filesystem::exists(home.path() / "claude.pid") && !home.read("claude.pid").empty();
  }));
  state->panelClosed();
  EXPECT_TRUE(state->isAskingConnectors());

  UniqueFd writer;
  ASSERT_TRUE(test::waitUntil([&] {
    // A non-blocking open for writing fails as long as nobody has the pipe open for reading.
    // Success therefore proves that the script is alive and waiting; the retries cover the moment
    // between writing its pid and opening the pipe.
    writer = UniqueFd(::open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return writer.valid();
  })) << "Claude Code was stopped before it could answer";
  // Taken before the write that lets the script go on, so a time stored with the answer cannot be
  // earlier.
  const Date released = std::chrono::system_clock::now();
  ASSERT_EQ(::write(writer.get(), "go\n", 3), 3);
  writer = UniqueFd();
  // The worker's result reaches the state through the loop, so the loop has to be run while
  // waiting.
  EXPECT_TRUE(test::waitUntil([&] {
    f.loop.runPending();
    return !state->isAskingConnectors();
  }));
  EXPECT_EQ(state->connectors().size(), 6u);
  EXPECT_EQ(state->connectorsNote(), std::nullopt);
  const auto askedAt = f.defaults->date(Keys::kClaudeConnectorsAskedAt);
  ASSERT_TRUE(askedAt);
  EXPECT_GE(*askedAt, released) << "the time of the answer, not of the start";
}

TEST_F(PanelConnectorsProcessTest, TurningTheFeatureOffEndsClaudeCodeAndItsChildren) {
  // Claude Code starts servers to answer: a child of its own that would outlive a plain kill.
  script("sleep 300 & echo $! > \"$HOME/child.pid\"; echo $$ > \"$HOME/claude.pid\"; wait");
  WorkerPool workers(1, "panel-test");
  auto state = make(workers);
  state->panelOpened();
  ASSERT_TRUE(test::waitUntil([&] {
    return std::filesystem::exists(home.path() / "claude.pid") &&
           std::filesystem::exists(home.path() / "child.pid");
  }));
  // The shell creates a file before echo writes into it, so an existing file can still be empty.
  ASSERT_TRUE(
      test::waitUntil([&] { return !home.read("claude.pid").empty() && !home.read("child.pid").empty(); }));
  const pid_t claude = pidIn("claude.pid");
  const pid_t child = pidIn("child.pid");

  // Closing alone leaves the query running; opening again with the feature off is what ends it.
  state->panelClosed();
  f.defaults->set(Keys::kIncludeClaudeConnectors, false);
  state->panelOpened();
  EXPECT_FALSE(state->isAskingConnectors());
  EXPECT_TRUE(test::waitUntil([&] { return gone(claude) && gone(child); }));
  // Delivers whatever the ended query may still have posted; none of it may show or be stored.
  f.loop.runPending();
  EXPECT_TRUE(state->connectors().empty());
  EXPECT_EQ(state->connectorsNote(), std::nullopt);
  EXPECT_FALSE(f.defaults->object(Keys::kClaudeConnectorsAskedAt));
}

TEST_F(PanelConnectorsProcessTest, QuittingEndsClaudeCode) {
  // The script's wait keeps the shell alive as long as its child, so both processes are running
  // when the state goes.
  script("sleep 300 & echo $! > \"$HOME/child.pid\"; echo $$ > \"$HOME/claude.pid\"; wait");
  WorkerPool workers(1, "panel-test");
  auto state = make(workers);
  state->panelOpened();
  ASSERT_TRUE(test::waitUntil([&] {
    return std::filesystem::exists(home.path() / "child.pid") && !home.read("child.pid").empty() &&
           std::filesystem::exists(home.path() / "claude.pid") && !home.read("claude.pid").empty();
  }));
  const pid_t claude = pidIn("claude.pid");
  const pid_t child = pidIn("child.pid");
  // Destroying the state in the middle of a query must end the whole process tree, with no change
  // of preference to trigger it.
  state.reset();
  EXPECT_TRUE(test::waitUntil([&] { return gone(claude) && gone(child); }));
}

TEST_F(PanelConnectorsTest, ConnectorCallsAreClaudeCodesCountsUnderTheListedNameWhileCountingIsOn) {
  test::FakeUsage usage;
  // Counts are kept under the name with its "claude.ai " prefix, while the connector itself is
  // called just "Gmail".
  usage.counts[{"Code", "claude.ai Gmail"}] = 14;
  auto& state = f.make();
  // Counting off, or no usage store: no count at all.
  EXPECT_EQ(state.connectorCalls(connector("Gmail"), f.now), std::nullopt);
  f.defaults->set(Keys::kUsageWindow, 7);
  EXPECT_EQ(state.connectorCalls(connector("Gmail"), f.now), std::nullopt);
  state.setUsage(&usage);
  EXPECT_EQ(state.connectorCalls(connector("Gmail"), f.now), 14);
  // A connector without a count gives no value, not zero.
  EXPECT_EQ(state.connectorCalls(connector("Drive"), f.now), std::nullopt);
  EXPECT_EQ(usage.windows.back(), UsageWindow::sevenDays);
  f.defaults->set(Keys::kUsageWindow, 0);
  const auto asked = usage.windows.size();
  EXPECT_EQ(state.connectorCalls(connector("Gmail"), f.now), std::nullopt);
  // With the window back at 0, the usage store is not even asked.
  EXPECT_EQ(usage.windows.size(), asked);
  // usage is a local that dies before the fixture's state, so the state must let go of the pointer
  // first.
  state.setUsage(nullptr);
}

} // namespace
} // namespace torvik::panel_connectors_test
