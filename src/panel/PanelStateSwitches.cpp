/*
 * Takes a change to the agents' files from preview to result, whether it turns a server on or off,
 * sets a filter or hides tools. The plan waits in m_pendingSwitch and nothing is written until
 * confirmSwitch hands it to the engine; switchWritten then clears it, or plans again and shows the
 * error. A yes to an agent's ask goes the same way, with m_pendingAskID tying the ask to the
 * preview until the write succeeds. The panel can also be led to the server an ask is about, at
 * once or when it next opens.
 */
#include "discovery/ClaudeProjectOff.h"
#include "exchange/AskAnswers.h"
#include "exchange/AskCenter.h"
#include "exchange/AskText.h"
#include "model/NormalizedName.h"
#include "panel/PanelState.h"
#include "panel/PanelStateBatch.h"

#include <filesystem>

namespace torvik {

namespace {

// A plan with neither tools nor a filter turns a server on or off.
bool isSwitchPlan(const SwitchPlan& plan) {
  return !plan.tools && !plan.filter;
}

/// The engine as an ask's yes is planned against: every entry of the server.
AskEngine askEngineOf(PanelEngine& engine) {
  // The functions hold the engine by reference, so the result must not outlive it.
  AskEngine ask;
  ask.groups = [&engine] { return engine.groups(); };
  ask.switchesEnabled = [&engine] { return engine.switchesEnabled(); };
  ask.switchPlan = [&engine](const std::string& groupName, bool turnOn) {
    return engine.switchPlan(groupName, std::nullopt, turnOn);
  };
  ask.toolPlan = [&engine](const std::string& groupName, const std::vector<std::string>& hide,
                           const std::vector<std::string>& show) {
    return engine.toolPlan(groupName, std::nullopt, hide, show);
  };
  ask.applySwitch = [&engine](const SwitchPlan& plan, std::function<void(SwitchWriter::Outcome)> done) {
    engine.applySwitch(plan, std::move(done));
  };
  return ask;
}

} // namespace

// Clears what the last preview left on screen. The plan, its entry IDs and the unticked paths are
// for the callers to set.
void PanelState::startPlan() {
  setComparing(false);
  assign(m_switchError, std::optional<std::string>(), PanelField::switchError);
  setSwitchShowsChange(false);
}

void PanelState::showPlan(SwitchPlan plan) {
  startPlan();
  // No IDs means every entry of the server. Left over from an askSwitch for one source, they would
  // narrow the plan that switchWritten makes again after an error.
  assign(m_pendingSwitchIDs, std::optional<std::set<std::string>>(), PanelField::pendingSwitchIDs);
  assign(m_pendingSwitch, std::optional<SwitchPlan>(std::move(plan)), PanelField::pendingSwitch);
}

void PanelState::askSwitch(const std::string& name, const std::optional<GroupSource>& source, bool turnOn) {
  Batch batch(*this);
  if (!m_engine.switchesEnabled()) {
    return;
  }
  startPlan();
  // With a source only its own entry is switched, without one the whole server.
  const auto ids = source ? std::optional<std::set<std::string>>({source->configID}) : std::nullopt;
  assign(m_pendingSwitchIDs, ids, PanelField::pendingSwitchIDs);
  assign(m_pendingSwitch, std::optional<SwitchPlan>(m_engine.switchPlan(name, ids, turnOn)),
         PanelField::pendingSwitch);
}

void PanelState::askFilter(const std::string& name, bool setUp) {
  Batch batch(*this);
  if (!m_engine.switchesEnabled()) {
    return;
  }
  // Ticks belong to one preview: a path unticked in the last one must not be left out of this one
  // unseen.
  setUntickedPaths({});
  showPlan(m_engine.filterPlan(name, setUp));
}

void PanelState::askTools(const std::string& name,
                          const std::vector<std::string>& hide,
                          const std::vector<std::string>& show) {
  Batch batch(*this);
  if (!m_engine.switchesEnabled() || (hide.empty() && show.empty())) {
    return;
  }
  setUntickedPaths({});
  showPlan(m_engine.toolPlan(name, std::nullopt, hide, show));
}

void PanelState::loadHiddenTools(const std::string& name) {
  Batch batch(*this);
  assign(m_hiddenToolsGroup, std::optional<std::string>(name), PanelField::hiddenToolsGroup);
  // What the engine already holds is shown at once, and only then is a refresh started.
  assign(m_hiddenTools, m_engine.hiddenTools(name), PanelField::hiddenTools);
  m_engine.refreshHiddenTools();
}

void PanelState::cancelSwitch() {
  Batch batch(*this);
  clearPendingSwitchUnlessApplying();
}

void PanelState::toggleTick(const std::string& path) {
  Batch batch(*this);
  auto unticked = m_untickedPaths;
  // erase returns 0 for a path that was still ticked, which is then added to the unticked ones.
  if (!unticked.erase(path)) {
    unticked.insert(path);
  }
  setUntickedPaths(unticked);
}

// Leaves out the changes to unticked files: with changes to a.json and b.json and b.json unticked,
// only a.json is written.
SwitchPlan PanelState::ticked(const SwitchPlan& plan, const std::set<std::string>& unticked) {
  // Ticks count for plans with tools only, so paths still unticked from an earlier preview don't
  // narrow a plan that turns a server on or off.
  if (!plan.tools || unticked.empty()) {
    return plan;
  }
  SwitchPlan narrowed = plan;
  std::erase_if(narrowed.changes, [&](const SwitchChange& change) { return unticked.contains(change.path); });
  // A narrowed plan is no longer the whole filter. With the filter still set, switchWritten would
  // make a filter plan after an error and not one for these tools.
  narrowed.filter.reset();
  return narrowed;
}

void PanelState::confirmSwitch() {
  Batch batch(*this);
  if (!m_pendingSwitch || m_isApplyingSwitch) {
    return;
  }
  SwitchPlan plan = ticked(*m_pendingSwitch, m_untickedPaths);
  // With every file unticked there is nothing to write, and the preview stays open.
  if (plan.changes.empty()) {
    return;
  }
  // Set before the write is handed over: it turns away a second confirm, and if the outcome came
  // at once, setting it afterwards would leave it on for good.
  assign(m_isApplyingSwitch, true, PanelField::isApplyingSwitch);
  // The write keeps its own copy of the plan: a plan made meanwhile may replace the preview.
  m_engine.applySwitch(plan, [this, weak = m_owner.weak(), plan](const SwitchWriter::Outcome& outcome) {
    if (!weak.expired()) {
      switchWritten(plan, outcome);
    }
  });
}

// Runs after a success and after an error. The notes go by the files listed as written, so a file
// written before another one failed still gets its note.
void PanelState::switchWritten(const SwitchPlan& plan, const SwitchWriter::Outcome& outcome) {
  Batch batch(*this);
  assign(m_isApplyingSwitch, false, PanelField::isApplyingSwitch);
  std::map<std::string, std::string> whenByPath;
  for (const auto& change : plan.changes) {
    // Of several changes to one file the first one's text is kept.
    whenByPath.try_emplace(change.path, change.when);
  }
  if (isSwitchPlan(plan)) {
    const auto& groups = m_engine.groups();
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&plan](const ServerGroup& one) { return one.name == plan.server; });
    // The server may have left the engine's groups while the files were written; the notes then
    // stay as they were.
    if (group != groups.end()) {
      // Starts from the notes there are, so those of other entries are kept.
      auto notes = m_switchNotes;
      const std::string settings = m_engine.claudeSettingsPath();
      for (const auto& source : group->sources) {
        // Claude Code turns servers off and on in its settings file, whatever file declares them.
        const std::string& key = source.agent == "Code" ? settings : source.path;
        const auto when = whenByPath.find(key);
        const bool written =
            std::find(outcome.written.begin(), outcome.written.end(), key) != outcome.written.end();
        // Both are needed: a file that was planned but not written gets no note, nor does a
        // written one that no change lists.
        if (written && when != whenByPath.end()) {
          notes[source.configID] = when->second;
        }
      }
      assign(m_switchNotes, notes, PanelField::switchNotes);
    }
  } else {
    assign(m_hiddenToolsGroup, std::optional<std::string>(plan.server), PanelField::hiddenToolsGroup);
    assign(m_hiddenTools, m_engine.hiddenTools(plan.server), PanelField::hiddenTools);
    m_engine.refreshHiddenTools();
  }

  if (!outcome.error) {
    assign(m_pendingSwitch, std::optional<SwitchPlan>(), PanelField::pendingSwitch);
    if (m_pendingAskID) {
      // Copied and cleared before the ask center is told, so whatever completed sets off finds no
      // ask pending.
      const std::string id = *m_pendingAskID;
      assign(m_pendingAskID, std::optional<std::string>(), PanelField::pendingAskID);
      if (m_asks != nullptr) {
        m_asks->completed(id);
      }
    }
    return;
  }
  // Nothing is retried: the plan is made again from the files as they are now, with the error
  // above it and the ask still attached.
  assign(m_switchError, std::optional<std::string>(switchErrorText(*outcome.error, plan)),
         PanelField::switchError);
  SwitchPlan again;
  // The filter is tested first because a plan can carry tools beside it. The unticked paths are
  // left alone here, so they hold for the new tools plan too.
  if (plan.filter) {
    again = m_engine.filterPlan(plan.server, *plan.filter);
  } else if (plan.tools) {
    again = m_engine.toolPlan(plan.server, m_pendingSwitchIDs, plan.tools->hide, plan.tools->show);
  } else {
    again = m_engine.switchPlan(plan.server, m_pendingSwitchIDs, plan.turnOn);
  }
  assign(m_pendingSwitch, std::optional<SwitchPlan>(std::move(again)), PanelField::pendingSwitch);
}

// A failed path that a change lists for Cursor gives "Cursor's file", and an unlisted one ending
// in config.json gives "config.json".
std::string PanelState::switchErrorText(const SwitchWriter::WriteError& error, const SwitchPlan& plan) {
  // The agent's name when the change names one ("Cursor's file ..."); otherwise the file speaks
  // for itself by its name, which a plan made elsewhere (a file no change lists) still has.
  std::string subject;
  const auto change = std::find_if(plan.changes.begin(), plan.changes.end(),
                                   [&error](const SwitchChange& one) { return one.path == error.path; });
  if (change != plan.changes.end() && !change->agents.empty()) {
    subject = change->agents.front() + "'s file";
  } else if (const std::string name = std::filesystem::path(error.path).filename().string(); !name.empty()) {
    subject = name;
  } else {
    subject = "A file";
  }
  // Joined without a space, so the reason has to bring its own.
  return subject + SwitchWriter::errorReason(error);
}

// A no goes straight to the ask center. A yes writes nothing: it opens a preview for the user to
// confirm, shows why it can't be done, or ends the ask when nothing needs changing.
void PanelState::answerAsk(const AgentAsk& given, bool yes) {
  Batch batch(*this);
  assign(m_askRefusal, std::optional<std::string>(), PanelField::askRefusal);
  if (!yes) {
    if (m_asks != nullptr) {
      m_asks->answerNo(given.id);
    }
    return;
  }
  // Judge the ask as the center holds it now, not as a view handed it in: it may have been
  // answered elsewhere or have expired meanwhile.
  const std::optional<AgentAsk> ask = m_asks != nullptr ? m_asks->ask(given.id) : std::optional(given);
  if (!ask) {
    return;
  }
  // An ask past its deadline is no longer the agent's to have: the ask center ends it.
  if (AskCenter::isExpired(*ask, m_now())) {
    return;
  }
  AskAnswers::Yes decided = AskAnswers::decide(*ask, askEngineOf(m_engine));
  if (auto* planned = std::get_if<AskAnswers::Planned>(&decided)) {
    if (AgentAsk::needsTool(ask->action)) {
      setUntickedPaths({});
    }
    showPlan(std::move(planned->plan));
    // switchWritten completes the ask by this ID, and only after a write without an error.
    assign(m_pendingAskID, std::optional<std::string>(ask->id), PanelField::pendingAskID);
    return;
  }
  if (const auto* refused = std::get_if<AskAnswers::Refused>(&decided)) {
    // Only the user says no: the ask keeps waiting for that, with the reason shown.
    assign(m_askRefusal, std::optional<std::string>(refused->reason), PanelField::askRefusal);
    return;
  }
  if (std::holds_alternative<AskAnswers::Completed>(decided)) {
    // The server is already as the agent asked: no preview, and the ask is done.
    assign(m_pendingSwitch, std::optional<SwitchPlan>(), PanelField::pendingSwitch);
    if (m_asks != nullptr) {
      m_asks->completed(ask->id);
    }
  }
}

// Looked up in the ask center each time, so the answer follows what the center holds and not a
// copy from when the plan was made.
std::optional<AgentAsk> PanelState::pendingAsk() const {
  if (!m_pendingAskID || m_asks == nullptr) {
    return std::nullopt;
  }
  return m_asks->ask(*m_pendingAskID);
}

std::string PanelState::askReason(const AgentAsk& ask) const {
  return AskText::quotedReason(
      ask, AskText::knownSecrets(m_engine.servers(), ask.server).value_or(std::vector<std::string>{}),
      m_engine.knownSet().get(), AskText::toolNames(m_engine.groups(), ask.server));
}

// Leads to the server an ask names, and does nothing when no group has that name.
void PanelState::showAsk(const std::string& server) {
  Batch batch(*this);
  const std::string key = normalizedName(server);
  const auto& groups = m_engine.groups();
  const auto group = std::find_if(groups.begin(), groups.end(),
                                  [&key](const ServerGroup& one) { return normalizedName(one.name) == key; });
  if (group == groups.end()) {
    return;
  }
  // The group's own spelling, as the ask may spell the name differently and the rows compare the
  // selection exactly. It is a copy, so it doesn't depend on the groups staying unchanged during
  // the calls below.
  const std::string name = group->name;
  setTab(PanelTab::servers);
  setSelectedName(name);
  if (m_isPanelOpen && m_windows.hasPanelWindow() && m_windows.isPanelWindowVisible()) {
    openCard();
  } else {
    // No panel is on screen to show a card in, so the name is kept for openAskedCard.
    m_serverToOpen = name;
  }
}

void PanelState::openAskedCard() {
  Batch batch(*this);
  if (!m_serverToOpen) {
    return;
  }
  const std::string name = *m_serverToOpen;
  // Cleared before the card opens, so one ask opens it once and later openings of the panel don't
  // repeat it.
  m_serverToOpen.reset();
  setTab(PanelTab::servers);
  setSelectedName(name);
  openCard();
}

std::optional<std::string> PanelState::projectOffNote(const std::string& server,
                                                      const GroupSource& source) const {
  // The note is for the plain "Code" entry only, whose label is the agent's own name. An entry
  // that is off gets none.
  if (source.agent != "Code" || source.label != source.agent || source.state == HealthState::off) {
    return std::nullopt;
  }
  // A server that is not in the map is passed on as one with no projects.
  const auto found = m_claudeProjectOff.find(server);
  return ClaudeProjectOff::note(found == m_claudeProjectOff.end() ? std::vector<std::string>()
                                                                  : found->second);
}

} // namespace torvik
