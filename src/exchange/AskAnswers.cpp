#include "exchange/AskAnswers.h"

#include "exchange/AskValidation.h"

namespace torvik {

AskAnswers::AskAnswers(AskCenter& center, AskEngine engine) : m_center(center), m_engine(std::move(engine)) {}

void AskAnswers::no(const std::string& askID) {
  m_center.answerNo(askID);
}

AskAnswers::Yes AskAnswers::yes(const std::string& askID) {
  const auto ask = m_center.ask(askID);
  if (!ask || !m_engine.switchesEnabled || !m_engine.switchesEnabled()) {
    return Ignored{};
  }
  // What torvik-mcp accepted is not trusted: the request file is outside input, and the engine
  // may know more by now than the status file the helper read.
  const auto hidden =
      m_engine.hiddenToolsByConfig ? m_engine.hiddenToolsByConfig() : StatusSnapshot::HiddenByConfig{};
  const auto checked = AskValidation::check(*ask, m_engine.groups(), hidden);
  if (const auto* invalid = std::get_if<AskValidation::Invalid>(&checked)) {
    m_center.answerNo(askID);
    return Refused{invalid->reason};
  }
  const std::string& groupName = std::get<AskValidation::Valid>(checked).groupName;

  SwitchPlan plan;
  switch (ask->action) {
  case AgentAsk::Action::turnOff:
  case AgentAsk::Action::turnOn:
    plan = m_engine.switchPlan(groupName, ask->action == AgentAsk::Action::turnOn);
    break;
  case AgentAsk::Action::hideTool:
    plan = m_engine.toolPlan(groupName, {*ask->tool}, {});
    break;
  case AgentAsk::Action::showTool:
    plan = m_engine.toolPlan(groupName, {}, {*ask->tool});
    break;
  }
  if (plan.changes.empty() && plan.skipped.empty() && plan.problems.empty()) {
    m_center.completed(askID);
    return Completed{};
  }
  return Planned{askID, std::move(plan)};
}

void AskAnswers::confirm(const Planned& planned, std::function<void(SwitchWriter::Outcome)> done) {
  m_engine.applySwitch(planned.plan, [this, weak = m_owner.weak(), id = planned.askID,
                                      done = std::move(done)](SwitchWriter::Outcome outcome) {
    if (!weak.expired() && !outcome.error) {
      m_center.completed(id);
    }
    if (done) {
      done(std::move(outcome));
    }
  });
}

} // namespace torvik
