/*
 * Checks which asks a user can still answer, what an answer leads to, and when the window closes
 * itself. The first and last tests put asks in the fixture's waiting list and pass the time in, so
 * expiry is tested without a timer. A yes leads to a preview sheet that can be cancelled, while a
 * no is recorded at once. The closing test needs no fixture: it feeds a sequence of states to one
 * object that remembers earlier ones.
 */
#include "card/AskWindowContent.h"

#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::ask_window_content_test {
namespace {

using test::GroupBuilder;

AgentAsk windowAsk(const std::string& id, const std::string& server, Date asked) {
  AgentAsk ask;
  ask.id = id;
  ask.server = server;
  ask.action = AgentAsk::Action::turnOff;
  ask.reason = "never used";
  ask.agent = "Codex";
  ask.asked = asked;
  return ask;
}

TEST(AskWindowContent, ListsAnswerableAsksNamingTheirServerThenThePreview) {
  test::PanelFixture f;
  f.engine.groupList = {GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy)};
  auto& state = f.make();
  EXPECT_EQ(AskWindowContent::view(state, f.now, "/home/u").mode, AskWindowView::Mode::empty);
  EXPECT_EQ(AskWindowContent::view(state, f.now, "/home/u").emptyLine, "Nothing is waiting for your answer.");

  // At 25 hours OLD is past the 24-hour deadline, so only A gets a row although both are still in
  // the list.
  f.asks.waiting = {windowAsk("OLD", "github", f.now - std::chrono::hours(25)),
                    windowAsk("A", "github", f.now - std::chrono::minutes(1))};
  auto view = AskWindowContent::view(state, f.now, "/home/u");
  ASSERT_EQ(view.mode, AskWindowView::Mode::asks);
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(view.rows[0].title, "Codex asks to turn github off");

  // An id without a row in the view is refused, even for a yes.
  EXPECT_FALSE(AskWindowContent::answer(state, view, "OLD", true));
  EXPECT_TRUE(AskWindowContent::answer(state, view, "A", true));
  view = AskWindowContent::view(state, f.now, "/home/u");
  ASSERT_EQ(view.mode, AskWindowView::Mode::sheet);
  EXPECT_EQ(view.sheet->askedLine, "Codex asked");
  // Cancel brings the list back with the ask still in it.
  state.cancelSwitch();
  view = AskWindowContent::view(state, f.now, "/home/u");
  EXPECT_EQ(view.mode, AskWindowView::Mode::asks);
  EXPECT_TRUE(AskWindowContent::answer(state, view, "A", false));
  EXPECT_EQ(f.asks.noes, (std::vector<std::string>{"A"}));
}

TEST(AskWindowContent, ClosesWhenTheLastAskLeavesUnlessAPreviewShows) {
  struct Step {
    bool empty;
    bool plan;
    bool closes;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Closing takes a change from waiting to empty with no preview showing. In the third case the
  // list empties under the preview, so when the preview ends empty follows empty and the window
  // stays.
  const std::vector<Case> cases = {
      {"opened with nothing waiting stays open", {{true, false, false}, {true, false, false}}},
      {"the last ask answered", {{false, false, false}, {true, false, true}}},
      {"emptied during a preview stays open after it",
       {{false, true, false}, {true, true, false}, {true, false, false}}},
      {"a new ask, then answered", {{true, false, false}, {false, false, false}, {true, false, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh object, because shouldClose depends on the calls before it.
    AskWindowContent content;
    for (const auto& step : c.steps) {
      EXPECT_EQ(content.shouldClose(step.empty, step.plan), step.closes);
    }
  }
}

TEST(AskWindowContent, AnAskPastItsDeadlineNoLongerCountsAsWaiting) {
  test::PanelFixture f;
  auto& state = f.make();
  EXPECT_TRUE(AskWindowContent::waitingIsEmpty(state, f.now));
  f.asks.waiting = {windowAsk("OLD", "github", f.now - std::chrono::hours(24) - std::chrono::seconds(1))};
  EXPECT_TRUE(AskWindowContent::waitingIsEmpty(state, f.now)) << "before the ask center's timer removes it";
  f.asks.waiting.push_back(windowAsk("A", "github", f.now - std::chrono::hours(23)));
  EXPECT_FALSE(AskWindowContent::waitingIsEmpty(state, f.now));
  // Only the clock moves: A, 23 hours old, becomes 25.
  EXPECT_TRUE(AskWindowContent::waitingIsEmpty(state, f.now + std::chrono::hours(2)));
}

} // namespace
} // namespace torvik::ask_window_content_test
