#pragma once

#include "exchange/AskCenter.h"
#include "model/ServerGroup.h"
#include "model/SwitchPlan.h"
#include "platform/RunThenPost.h"
#include "switches/SwitchWriter.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace torvik {

class HealthMonitor;

/// What answering an ask needs of the health engine. The application fills it from its one
/// engine; tests hand in their own.
struct AskEngine {
  /// The groups by server name as the engine has them now.
  std::function<std::vector<ServerGroup>()> groups;
  /// False in demo mode: nothing is planned or written.
  std::function<bool()> switchesEnabled;
  /// The plan that turns every entry of the group off or on.
  std::function<SwitchPlan(const std::string& groupName, bool turnOn)> switchPlan;
  /// The plan that hides or shows tools in every entry of the group.
  std::function<SwitchPlan(const std::string& groupName,
                           const std::vector<std::string>& hide,
                           const std::vector<std::string>& show)>
      toolPlan;
  /// Writes a plan off the main thread; the outcome comes back on the main thread.
  std::function<void(const SwitchPlan& plan, std::function<void(SwitchWriter::Outcome)> done)> applySwitch;

  /// The operations of the one engine of the run, which must outlive the result.
  static AskEngine of(HealthMonitor& monitor);
};

/// The user's answers to agents' asks: a no is recorded at once; a yes plans the switch against
/// the engine now, completes the ask at once when the plan holds nothing, and otherwise, once the
/// user has seen the plan and confirmed it, writes it and completes the ask. Only a no of the user
/// is recorded as no. Main thread.
class AskAnswers final {
public:
  /// The switch is planned and waits for the user's confirmation.
  struct Planned {
    std::string askID;
    SwitchPlan plan;
  };
  /// No plan can be made from the ask (a field holds line breaks, a tool ask names no tool):
  /// nothing was planned or written and the ask still waits for the user, who may say no; the
  /// reason is for the user.
  struct Refused {
    std::string reason;
  };
  /// There was nothing to change (already as asked, or no entry of that server is left): the ask
  /// is done.
  struct Completed {};
  /// The ask does not wait any more, or switches are off (demo mode): nothing happened.
  struct Ignored {};
  using Yes = std::variant<Planned, Refused, Completed, Ignored>;

  /// The center and the engine must outlive the answers.
  AskAnswers(AskCenter& center, AskEngine engine);

  /// The user said no.
  void no(const std::string& askID);
  /// The user said yes.
  Yes yes(const std::string& askID);
  /// What a yes to `ask` comes to against the engine now, without answering the ask: ignored
  /// while switches are off, refused when no plan can be made from it, completed when the plan
  /// holds nothing, else the plan to show (its changes, skipped agents and problems). Every yes,
  /// wherever the user gave it, is judged here, so none is planned straight from the request file.
  static Yes decide(const AgentAsk& ask, const AskEngine& engine);
  /// The user confirmed the planned switch: it is written, and on success the ask is done. A
  /// failed write leaves the ask waiting. `done` gets the writer's outcome on the main thread.
  void confirm(const Planned& planned, std::function<void(SwitchWriter::Outcome)> done = {});

private:
  AskCenter& m_center;
  const AskEngine m_engine;
  OwnerGuard m_owner; ///< last: a write that ends after the answers are gone completes nothing
};

} // namespace torvik
