#include "exchange/AskAnswers.h"

#include "platform/UUID.h"
#include "support/FakeLoop.h"
#include "support/TempHome.h"
#include "unit/exchange/ExchangeTestKit.h"

#include <gtest/gtest.h>

namespace torvik::ask_answers_test {
namespace {

using namespace torvik::test;
using namespace std::chrono_literals;

const Date kNow = dateFromSecondsSince1970(1'780'000'000);

/// An ask center over a temporary home, and an engine that records what it is asked to plan
/// and write.
struct AnswerKit {
  TempHome home;
  FakeLoop loop;
  AskCenter center{loop, home.path() / "asks", home.path() / "asks-answered.json", [] { return kNow; }};
  ServerSnapshot code = declared("Code", "github");
  std::vector<ServerGroup> groups = {groupOf({code}, HealthState::healthy, {"search", "delete_repo"})};
  StatusSnapshot::HiddenByConfig hidden;
  bool enabled = true;
  std::vector<std::string> planned;
  std::vector<SwitchPlan> applied;
  SwitchPlan nextPlan;
  SwitchWriter::Outcome nextOutcome;
  AskAnswers answers{center,
                     AskEngine{
                         [this] { return groups; },
                         [this] { return hidden; },
                         [this] { return enabled; },
                         [this](const std::string& group, bool turnOn) {
                           planned.push_back(group + (turnOn ? " on" : " off"));
                           return nextPlan;
                         },
                         [this](const std::string& group,
                                const std::vector<std::string>& hide,
                                const std::vector<std::string>& show) {
                           planned.push_back(group + " hide " + (hide.empty() ? "" : hide[0]) + " show " +
                                             (show.empty() ? "" : show[0]));
                           return nextPlan;
                         },
                         [this](const SwitchPlan& plan, std::function<void(SwitchWriter::Outcome)> done) {
                           applied.push_back(plan);
                           done(nextOutcome);
                         },
                     }};

  AnswerKit() {
    nextPlan.server = "github";
    SwitchChange change;
    change.path = "/home/ana/.claude.json";
    nextPlan.changes.push_back(change);
    center.start();
  }
  AgentAsk
  file(AgentAsk::Action action, std::optional<std::string> tool, const std::string& server = "GitHub") {
    AgentAsk ask;
    ask.id = UUID::random();
    ask.server = server;
    ask.tool = std::move(tool);
    ask.action = action;
    ask.reason = "never used";
    ask.agent = "Codex";
    ask.asked = kNow - 1min;
    EXPECT_FALSE(AskBox::write(ask, home.path() / "asks").has_value());
    center.reload();
    return ask;
  }
  AskRecord::State outcomeOf(const AgentAsk& ask) const {
    for (const auto& record : center.records()) {
      if (record.id == ask.id) {
        return record.state;
      }
    }
    throw std::runtime_error("no record");
  }
};

TEST(AskAnswers, YesPlansTheSwitchAndTheConfirmedWriteCompletesTheAsk) {
  AnswerKit kit;
  const AgentAsk ask = kit.file(AgentAsk::Action::hideTool, "search");
  const auto yes = kit.answers.yes(ask.id);
  ASSERT_TRUE(std::holds_alternative<AskAnswers::Planned>(yes));
  EXPECT_EQ(kit.planned, std::vector<std::string>{"github hide search show "})
      << "planned under the group's name";
  EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::waiting) << "a yes alone changes nothing";

  std::optional<SwitchWriter::Outcome> told;
  kit.answers.confirm(std::get<AskAnswers::Planned>(yes), [&told](SwitchWriter::Outcome o) { told = o; });
  EXPECT_EQ(kit.applied.size(), 1u);
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::done);
}

TEST(AskAnswers, FailedWriteLeavesTheAskWaiting) {
  AnswerKit kit;
  const AgentAsk ask = kit.file(AgentAsk::Action::turnOff, std::nullopt);
  kit.nextOutcome.error = SwitchWriter::WriteError::fileChanged("/home/ana/.claude.json");
  const auto yes = kit.answers.yes(ask.id);
  EXPECT_EQ(kit.planned, std::vector<std::string>{"github off"});
  kit.answers.confirm(std::get<AskAnswers::Planned>(yes));
  EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::waiting);
}

TEST(AskAnswers, AskThatNoLongerHoldsIsAnsweredNoAndNothingIsPlanned) {
  struct Case {
    const char* name;
    std::string server;
    AgentAsk::Action action;
    std::optional<std::string> tool;
  };
  const std::vector<Case> cases = {
      {"server gone", "gitlab", AgentAsk::Action::turnOff, std::nullopt},
      {"tool not in the list", "github", AgentAsk::Action::hideTool, "drop_tables"},
      {"tool to show is not hidden", "github", AgentAsk::Action::showTool, "search"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerKit kit;
    const AgentAsk ask = kit.file(c.action, c.tool, c.server);
    const auto yes = kit.answers.yes(ask.id);
    ASSERT_TRUE(std::holds_alternative<AskAnswers::Refused>(yes));
    EXPECT_FALSE(std::get<AskAnswers::Refused>(yes).reason.empty());
    EXPECT_TRUE(kit.planned.empty());
    EXPECT_TRUE(kit.applied.empty());
    EXPECT_EQ(kit.outcomeOf(ask), AskRecord::State::no);
  }
}

TEST(AskAnswers, ShowingAToolHiddenNowIsPlanned) {
  AnswerKit kit;
  kit.hidden = {{kit.code.config.id, {"delete_repo"}}};
  const AgentAsk ask = kit.file(AgentAsk::Action::showTool, "delete_repo");
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Planned>(kit.answers.yes(ask.id)));
  EXPECT_EQ(kit.planned, std::vector<std::string>{"github hide  show delete_repo"});
}

TEST(AskAnswers, NothingToChangeCompletesAtOnceAndDemoModeDoesNothing) {
  AnswerKit kit;
  const AgentAsk first = kit.file(AgentAsk::Action::turnOn, std::nullopt);
  kit.nextPlan.changes.clear();
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Completed>(kit.answers.yes(first.id)));
  EXPECT_EQ(kit.outcomeOf(first), AskRecord::State::done);
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Ignored>(kit.answers.yes(first.id))) << "no longer waits";

  const AgentAsk second = kit.file(AgentAsk::Action::turnOff, std::nullopt);
  kit.enabled = false;
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Ignored>(kit.answers.yes(second.id)));
  EXPECT_EQ(kit.outcomeOf(second), AskRecord::State::waiting);
  kit.answers.no(second.id);
  EXPECT_EQ(kit.outcomeOf(second), AskRecord::State::no);
}

} // namespace
} // namespace torvik::ask_answers_test
