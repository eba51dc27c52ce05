/*
 * Checks what becomes of an agent's request once the user answers yes or no. A real AskCenter over
 * a temporary folder holds the requests, while the engine consists of lambdas that record their
 * calls and return whatever nextPlan and nextOutcome hold at that moment. A test files a request,
 * answers it by id, hands a Planned result to confirm where a write is wanted, and reads the
 * outcome from the center's records. Plans and outcomes must therefore be set before the call that
 * uses them.
 */
#include "exchange/AskAnswers.h"

#include "platform/UUID.h"
#include "status/StatusReport.h"
#include "support/FakeLoop.h"
#include "support/TempHome.h"
#include "unit/exchange/ExchangeTestKit.h"

#include <gtest/gtest.h>

namespace torvik::ask_answers_test {
namespace {

using namespace torvik::test;
using namespace std::chrono_literals;
using Action = AgentAsk::Action;

// The center's clock always returns this time, so no request grows old during a test.
const Date kNow = dateFromSecondsSince1970(1'780'000'000);
const std::string kProblem = "Claude Code: torvik can't change its file safely, so it is left alone.";

/// An ask center over a temporary home, and an engine that records what it is asked to plan
/// and write.
struct AnswerKit {
  // Members are built in this order: the center needs the home and the loop, and the answers need
  // the center and the engine. Reordering them would hand over objects that do not exist yet.
  TempHome home;
  FakeLoop loop;
  AskCenter center{loop, home.path() / "asks", home.path() / "asks-answered.json", [] { return kNow; }};
  ServerSnapshot code = declared("Code", "github");
  // The group lists these two tools only, so a request about drop_tables names a tool that is not
  // there.
  std::vector<ServerGroup> groups = {groupOf({code}, HealthState::healthy, {"search", "delete_repo"})};
  // Read through a lambda at call time, so a test can switch it off halfway.
  bool enabled = true;
  std::vector<std::string> planned;
  std::vector<SwitchPlan> applied;
  SwitchPlan nextPlan;
  SwitchWriter::Outcome nextOutcome;
  // The lambdas capture this, so the kit must not be copied or moved while its engine is in use.
  AskEngine engine{
      [this] { return groups; },
      [this] { return enabled; },
      [this](const std::string& group, bool turnOn) {
        planned.push_back(group + (turnOn ? " on" : " off"));
        return nextPlan;
      },
      [this](const std::string& group,
             const std::vector<std::string>& hide,
             const std::vector<std::string>& show) {
        // Records just the first name of each list. Hiding search gives "github hide search show "
        // with a space at the end; showing it gives "github hide  show search" with two spaces in
        // the middle.
        planned.push_back(group + " hide " + (hide.empty() ? "" : hide[0]) + " show " +
                          (show.empty() ? "" : show[0]));
        return nextPlan;
      },
      [this](const SwitchPlan& plan, std::function<void(SwitchWriter::Outcome)> done) {
        applied.push_back(plan);
        // Reports back before returning, so the ask's new state can be read as soon as confirm
        // returns.
        done(nextOutcome);
      },
  };
  AskAnswers answers{center, engine};

  // The default plan holds one change, so a yes gives a Planned result unless the test sets
  // another plan.
  AnswerKit() {
    nextPlan.server = "github";
    SwitchChange change;
    change.path = "/home/ana/.claude.json";
    nextPlan.changes.push_back(change);
    center.start();
  }
  // Writes the request as an agent would and reloads the center at once. The default server name
  // has other capitals than the group "github", so the lookup by normalized name is exercised too.
  AgentAsk file(Action action, std::optional<std::string> tool, const std::string& server = "GitHub") {
    AgentAsk ask;
    ask.id = UUID::random();
    ask.server = server;
    ask.tool = std::move(tool);
    ask.action = action;
    ask.reason = "never used";
    ask.agent = "Codex";
    ask.asked = kNow - 1min;
    // write returns a value only when it fails.
    EXPECT_FALSE(AskBox::write(ask, home.path() / "asks").has_value());
    center.reload();
    return ask;
  }
  // Searches waiting and answered records alike. A missing record throws, so a lost ask cannot
  // pass for one in some state.
  AskRecord::State outcomeOf(const AgentAsk& ask) const {
    for (const auto& record : center.records()) {
      if (record.id == ask.id) {
        return record.state;
      }
    }
    throw std::runtime_error("no record");
  }
  /// The line torvik_switches shows the agent for the ask, from the records the status file
  /// publishes.
  std::string switchesLine(const AgentAsk& ask) const {
    for (const auto& line : StatusReport::askLines(center.records(), kNow)) {
      // The id ends the line, which tells apart asks about the same server. Without a match the
      // result is empty and the caller's search for a phrase fails.
      if (line.ends_with("id " + ask.id)) {
        return line;
      }
    }
    return "";
  }
};

// The plan has no changes, so only the skipped agents and the problems decide whether there is
// anything to show.
SwitchPlan planWith(std::vector<std::string> skipped, std::vector<std::string> problems) {
  SwitchPlan plan;
  plan.server = "github";
  plan.skipped = std::move(skipped);
  plan.problems = std::move(problems);
  return plan;
}

TEST(AskAnswers, YesPlansTheSwitchAndTheConfirmedWriteCompletesTheAsk) {
  AnswerKit kit;
  const AgentAsk ask = kit.file(Action::hideTool, "search");
  const auto yes = kit.answers.yes(ask.id);
  ASSERT_TRUE(std::holds_alternative<AskAnswers::Planned>(yes));
  EXPECT_EQ(kit.planned, std::vector<std::string>{"github hide search show "})
      << "planned under the group's name";
  EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::waiting) << "a yes alone changes nothing";

  std::optional<SwitchWriter::Outcome> told;
  // The write happens here, not at the yes. The ask becomes done only after the outcome has come
  // back without an error.
  kit.answers.confirm(std::get<AskAnswers::Planned>(yes), [&told](SwitchWriter::Outcome o) { told = o; });
  EXPECT_EQ(kit.applied.size(), 1u);
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::done);
}

TEST(AskAnswers, FailedWriteLeavesTheAskWaiting) {
  AnswerKit kit;
  const AgentAsk ask = kit.file(Action::turnOff, std::nullopt);
  // Set before the confirm, since the engine hands back nextOutcome during that call.
  kit.nextOutcome.error = SwitchWriter::WriteError::fileChanged("/home/ana/.claude.json");
  const auto yes = kit.answers.yes(ask.id);
  EXPECT_EQ(kit.planned, std::vector<std::string>{"github off"});
  kit.answers.confirm(std::get<AskAnswers::Planned>(yes));
  EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::waiting);
}

// A plan with no changes, problems or skipped agents completes the ask at once. One with a problem
// or a skipped agent is shown and leaves the ask waiting, even though it changes nothing.
TEST(AskAnswers, AYesIsPlannedAgainstTheEngineNowAndNeverRecordedAsNo) {
  struct Case {
    const char* name;
    std::string server;
    Action action;
    std::optional<std::string> tool;
    SwitchPlan plan; ///< what the engine plans now
    std::string planned;
    bool shown;        ///< the plan waits for the user's confirmation; else the ask is done at once
    const char* reads; ///< what torvik_switches tells the agent
  };
  const std::vector<Case> cases = {
      // No entry of the server is left to change: the ask is done, nothing needs changing.
      {"server gone", "gitlab", Action::turnOff, std::nullopt, planWith({}, {}), "gitlab off", false,
       "the user said yes; it is done"},
      {"tool already visible", "github", Action::showTool, "search", planWith({}, {}),
       "github hide  show search", false, "the user said yes; it is done"},
      {"tool no longer listed", "github", Action::hideTool, "drop_tables", planWith({}, {kProblem}),
       "github hide drop_tables show ", true, "waiting for the user's answer"},
      {"only problems", "GitHub", Action::turnOff, std::nullopt, planWith({}, {kProblem}), "github off", true,
       "waiting for the user's answer"},
      {"only skipped agents", "github", Action::hideTool, "search", planWith({"Cursor"}, {}),
       "github hide search show ", true, "waiting for the user's answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new kit for each case keeps recorded calls and records from running into the next one.
    AnswerKit kit;
    kit.nextPlan = c.plan;
    const AgentAsk ask = kit.file(c.action, c.tool, c.server);
    const auto yes = kit.answers.yes(ask.id);
    EXPECT_EQ(kit.planned, std::vector<std::string>{c.planned});
    // A yes must not write, not even when it completes the ask.
    EXPECT_TRUE(kit.applied.empty());
    if (c.shown) {
      ASSERT_TRUE(std::holds_alternative<AskAnswers::Planned>(yes));
      const SwitchPlan& shown = std::get<AskAnswers::Planned>(yes).plan;
      EXPECT_EQ(shown.problems, c.plan.problems) << "the preview shows them";
      EXPECT_EQ(shown.skipped, c.plan.skipped);
      EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::waiting);
    } else {
      EXPECT_TRUE(std::holds_alternative<AskAnswers::Completed>(yes));
      EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::done);
    }
    EXPECT_NE(kit.switchesLine(ask).find(c.reads), std::string::npos) << kit.switchesLine(ask);
  }

  // Only the user's own no reads as no.
  AnswerKit kit;
  // The default plan still holds a change here, so the empty list of planned calls shows that a no
  // never consults the engine for a plan.
  const AgentAsk ask = kit.file(Action::turnOff, std::nullopt);
  kit.answers.no(ask.id);
  EXPECT_TRUE(kit.planned.empty());
  EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::no);
  EXPECT_NE(kit.switchesLine(ask).find("the user said no"), std::string::npos) << kit.switchesLine(ask);
}

TEST(AskAnswers, AnAskNoPlanMayBeMadeFromIsRefusedAndNothingIsPlanned) {
  // The mailbox keeps such requests out; an ask handed in from elsewhere is judged all the same.
  AnswerKit kit;
  AgentAsk ask;
  ask.id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  ask.server = "github";
  ask.action = Action::hideTool;
  // The line break sets this name apart from the plain ones the other tests use.
  ask.tool = "search\n[mcp_servers.other]";
  ask.reason = "never used";
  ask.agent = "Codex";
  // decide takes the ask itself and needs no center, so this request can skip the mailbox and its
  // checks.
  const auto yes = AskAnswers::decide(ask, kit.engine);
  ASSERT_TRUE(std::holds_alternative<AskAnswers::Refused>(yes));
  EXPECT_FALSE(std::get<AskAnswers::Refused>(yes).reason.empty());
  EXPECT_TRUE(kit.planned.empty());
}

// A show must land in the second list; mixing up the two lists would hide the tool instead.
TEST(AskAnswers, ShowingAToolIsPlannedAsAShow) {
  AnswerKit kit;
  const AgentAsk ask = kit.file(Action::showTool, "delete_repo");
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Planned>(kit.answers.yes(ask.id)));
  EXPECT_EQ(kit.planned, std::vector<std::string>{"github hide  show delete_repo"});
}

TEST(AskAnswers, NothingToChangeCompletesAtOnceAndDemoModeDoesNothing) {
  AnswerKit kit;
  const AgentAsk first = kit.file(Action::turnOn, std::nullopt);
  // With its one change removed the plan is empty, so the yes has nothing to confirm.
  kit.nextPlan.changes.clear();
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Completed>(kit.answers.yes(first.id)));
  EXPECT_EQ(kit.outcomeOf(first), AskRecord::State::done);
  // The first yes already completed the ask, and a second must not plan or record again.
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Ignored>(kit.answers.yes(first.id))) << "no longer waits";

  const AgentAsk second = kit.file(Action::turnOff, std::nullopt);
  // While the engine is disabled a yes leaves the ask waiting, yet a no is still recorded, because
  // it needs no plan.
  kit.enabled = false;
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Ignored>(kit.answers.yes(second.id)));
  EXPECT_EQ(kit.outcomeOf(second), AskRecord::State::waiting);
  kit.answers.no(second.id);
  EXPECT_EQ(kit.outcomeOf(second), AskRecord::State::no);
}

} // namespace
} // namespace torvik::ask_answers_test
