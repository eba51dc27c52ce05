/*
 * Turns a user's answer to an agent's ask into a change made by the health engine. A yes looks up
 * the waiting ask, checks it against the engine's current groups and asks the engine for a plan;
 * an empty plan completes the ask at once, and any other goes back to the caller. Only confirm()
 * writes, and the ask is completed when that write succeeds.
 */
#include "exchange/AskAnswers.h"

#include "engine/HealthMonitor.h"
#include "exchange/AskValidation.h"

namespace torvik {

AskEngine AskEngine::of(HealthMonitor& monitor) {
  AskEngine engine;
  // Each closure holds the monitor by reference and asks it anew on every call, so answers reflect
  // its state at that moment.
  engine.groups = [&monitor] { return monitor.groups(); };
  engine.switchesEnabled = [&monitor] { return monitor.switchesEnabled(); };
  engine.switchPlan = [&monitor](const std::string& groupName, bool turnOn) {
    return monitor.switchPlan(groupName, std::nullopt, turnOn);
  };
  engine.toolPlan = [&monitor](const std::string& groupName, const std::vector<std::string>& hide,
                               const std::vector<std::string>& show) {
    return monitor.toolPlan(groupName, std::nullopt, hide, show);
  };
  engine.applySwitch = [&monitor](const SwitchPlan& plan, std::function<void(SwitchWriter::Outcome)> done) {
    monitor.applySwitch(plan, std::move(done));
  };
  return engine;
}

AskAnswers::AskAnswers(AskCenter& center, AskEngine engine) : m_center(center), m_engine(std::move(engine)) {}

void AskAnswers::no(const std::string& askID) {
  m_center.answerNo(askID);
}

AskAnswers::Yes AskAnswers::yes(const std::string& askID) {
  const auto ask = m_center.ask(askID);
  if (!ask) {
    return Ignored{};
  }
  Yes decided = decide(*ask, m_engine);
  if (std::holds_alternative<Completed>(decided)) {
    m_center.completed(askID);
  }
  return decided;
}

AskAnswers::Yes AskAnswers::decide(const AgentAsk& ask, const AskEngine& engine) {
  // An engine without a switchesEnabled function counts as switched off.
  if (!engine.switchesEnabled || !engine.switchesEnabled()) {
    return Ignored{};
  }
  // What torvik-mcp accepted is not trusted: the request file is outside input, and the engine
  // may know more by now than the status file the helper read. A server or tool that has changed
  // since is the plan's to find: a yes is never turned into a no.
  const auto checked = AskValidation::check(ask, engine.groups());
  if (const auto* invalid = std::get_if<AskValidation::Invalid>(&checked)) {
    return Refused{invalid->reason};
  }
  const std::string& groupName = std::get<AskValidation::Valid>(checked).groupName;

  SwitchPlan plan;
  switch (ask.action) {
  case AgentAsk::Action::turnOff:
  case AgentAsk::Action::turnOn:
    plan = engine.switchPlan(groupName, ask.action == AgentAsk::Action::turnOn);
    break;
  case AgentAsk::Action::hideTool:
    // Reading the tool without a test relies on the check above having refused a tool ask that
    // names none.
    plan = engine.toolPlan(groupName, {*ask.tool}, {});
    break;
  case AgentAsk::Action::showTool:
    plan = engine.toolPlan(groupName, {}, {*ask.tool});
    break;
  }
  // A plan without changes that still has skipped agents or problems is not complete: it is
  // returned so that the user can see them.
  if (plan.changes.empty() && plan.skipped.empty() && plan.problems.empty()) {
    return Completed{};
  }
  return Planned{ask.id, std::move(plan)};
}

void AskAnswers::confirm(const Planned& planned, std::function<void(SwitchWriter::Outcome)> done) {
  m_engine.applySwitch(planned.plan, [this, weak = m_owner.weak(), id = planned.askID,
                                      done = std::move(done)](SwitchWriter::Outcome outcome) {
    // The weak owner is tested before m_center is reached through this, as the answers may be gone
    // when the write ends. The caller's done runs either way.
    if (!weak.expired() && !outcome.error) {
      m_center.completed(id);
    }
    if (done) {
      done(std::move(outcome));
    }
  });
}

} // namespace torvik
