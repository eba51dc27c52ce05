/*
 * Turns a pending switch plan and the panel state into the preview the user confirms, and carries
 * clicks on that preview back into the state. view builds a row per changed file and then the
 * button bar, whose title and enabled flag follow from the number of ticked files. perform checks
 * each click against the sheet that was drawn before it touches the state. Since the ticks and the
 * exact-change flag live in the state, a new view is needed to show the effect of a click.
 */
#include "card/SwitchSheet.h"

#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "panel/PanelState.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <optional>
#include <string>

namespace torvik::SwitchSheet {

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

// Only the first character counts, so a line of context without a sign stays neutral.
CardTone diffTone(const std::string& line) {
  if (line.starts_with("+")) {
    return CardTone::healthy;
  }
  if (line.starts_with("-")) {
    return CardTone::broken;
  }
  return CardTone::neutral;
}

SwitchChangeRowView changeRow(const PanelState& state,
                              const SwitchPlan& plan,
                              const SwitchChange& change,
                              const std::string& home) {
  SwitchChangeRowView row;
  row.path = change.path;
  // The state keeps the paths that were unticked, so a file starts out ticked without having to be
  // listed.
  const bool isTicked = !state.untickedPaths().contains(change.path);
  const std::string first = change.agents.empty() ? "this agent" : change.agents.front();
  // Only a tool edit lets single files be left out. Other plans never set the tick here, and
  // perform then refuses a tick click on the row.
  if (plan.tools) {
    row.dimmed = !isTicked;
    row.ticked = isTicked;
    row.tickHelp = isTicked ? "Leave " + first + " as it is" : "Change " + first + " too";
    row.tickSpoken = joined(change.agents);
  }
  row.badgeLabel = CardText::agentLabel(change.agents.empty() ? std::string() : change.agents.front());
  row.agents = joined(change.agents);
  row.what = change.what;
  row.when = change.when;
  // The short path and the lines of the diff are filled in only while the exact change is open.
  if (state.switchShowsChange()) {
    row.shortPath = CardText::shortPath(change.path, home);
    for (const auto& line : change.diff) {
      row.diff.push_back({line, diffTone(line)});
    }
  }
  return row;
}

/// The changes `PanelState::ticked` keeps.
std::size_t tickedCount(const SwitchPlan& plan, const std::set<std::string>& unticked) {
  // Unticked paths don't count for a plan without a tool edit, because its rows have no ticks.
  if (!plan.tools) {
    return plan.changes.size();
  }
  return static_cast<std::size_t>(
      std::count_if(plan.changes.begin(), plan.changes.end(),
                    [&unticked](const SwitchChange& change) { return !unticked.contains(change.path); }));
}

} // namespace

std::string confirmTitle(const SwitchPlan& plan, std::size_t ticked) {
  std::string verb;
  // The filter is tested first, then the tool edit; turnOn decides only when the plan has neither.
  // A tool edit with at least one name to hide reads "Hide", even if it shows others.
  if (plan.filter) {
    verb = *plan.filter ? "Use the Filter" : "Remove the Filter";
  } else if (plan.tools) {
    verb = plan.tools->hide.empty() ? "Show" : "Hide";
  } else {
    verb = plan.turnOn ? "Turn On" : "Turn Off";
  }
  // With three files and all ticked the title is "Hide"; with two ticked it is "Hide in 2 agents",
  // and with one "Hide in 1 agent".
  if (!plan.tools || ticked >= plan.changes.size()) {
    return verb;
  }
  return verb + " in " + Numbers::text(static_cast<uint64_t>(ticked)) + " agent" + (ticked == 1 ? "" : "s");
}

std::string doneText(const SwitchPlan& plan, std::size_t ticked) {
  std::string question = plan.title();
  // The question mark has to go before ": done" is added, or it would end up in the middle of the
  // sentence.
  if (question.ends_with("?")) {
    question.pop_back();
  }
  std::string text = question + ": done";
  if (plan.tools && ticked < plan.changes.size()) {
    text += " in " + Numbers::text(static_cast<uint64_t>(ticked)) + " agent" + (ticked == 1 ? "" : "s");
  }
  return text + ".";
}

namespace {

/// The switch of the card that a plan flips, when it is one: a tool's, or every agent's.
std::string switchKey(const PanelState& state, const SwitchPlan& plan) {
  if (plan.tools) {
    const auto& tools = *plan.tools;
    // A tool edit matches a switch on the card only when it names exactly one tool, hidden or
    // shown. A fold's button with several tools has no single switch, so the key stays empty.
    if (tools.hide.size() + tools.show.size() != 1) {
      return {};
    }
    return (tools.hide.empty() ? tools.show.front() : tools.hide.front()) + " switch";
  }
  if (plan.filter) {
    return {};
  }
  // A used-by row's switch is called by the row's name.
  const auto rowSwitch = [](const GroupSource& source) {
    // This must be the same text that usedByRow in the detail card gives its switch, or the key
    // matches no row.
    return AgentBadge::displayLabel(source.label) + " switch";
  };
  const std::optional<ServerGroup> group = state.selectedGroup();
  const bool inItsCard = group && group->name == plan.server;
  if (!state.pendingSwitchIDs()) {
    // Every declaration (an agent's ask, or the switch of them all): below two agents that can
    // switch there is no switch of them all, and the one agent's row switch is the one flipped.
    if (inItsCard && !CardText::everywhereSwitch(*group)) {
      const auto one = std::find_if(group->sources.begin(), group->sources.end(),
                                    [](const GroupSource& source) { return source.canSwitch; });
      if (one != group->sources.end()) {
        return rowSwitch(*one);
      }
    }
    return "everywhereSwitch";
  }
  // One declaration (its row's switch, or the one an agent asked about): its row's switch.
  const auto& ids = *state.pendingSwitchIDs();
  // A set of several declarations has no single row, and without the plan's own server selected
  // there is no label to look up; both give an empty key.
  if (ids.size() != 1 || !inItsCard) {
    return {};
  }
  for (const auto& source : group->sources) {
    if (source.configID == *ids.begin()) {
      return rowSwitch(source);
    }
  }
  return {};
}

} // namespace

SwitchSheetView view(const PanelState& state, const SwitchPlan& plan, const std::string& home) {
  SwitchSheetView sheet;
  if (const auto ask = state.pendingAsk()) {
    sheet.askBadgeLabel = CardText::agentLabel(ask->agent);
    sheet.askedLine = ask->agent + " asked";
    sheet.askReason = state.askReason(*ask);
  }
  // A plan without changes still gets its title, skipped agents, notes and error, but no toggle
  // and no confirm title, so perform refuses both of those clicks and leaves only "Close".
  const bool hasChanges = !plan.changes.empty();
  sheet.title = hasChanges ? plan.title() : "Nothing to change";
  if (hasChanges) {
    sheet.reassurance = plan.reassuranceText();
  }
  for (const auto& change : plan.changes) {
    sheet.changes.push_back(changeRow(state, plan, change, home));
  }
  if (plan.tools) {
    for (const auto& agent : plan.skipped) {
      sheet.skipped.push_back({agent, CardText::agentLabel(agent),
                               "Can't hide single tools from its file. Use its own tool list, or turn " +
                                   plan.server + " off there."});
    }
  }
  if (hasChanges) {
    sheet.toggleExpanded = state.switchShowsChange();
    sheet.toggleTitle = sheet.toggleExpanded ? "Hide the exact change" : "Show the exact change in each file";
    sheet.toggleHelp = "The lines that change, keys hidden";
  }
  sheet.notes = CardText::switchNotes(plan);
  sheet.error = state.switchError();
  if (hasChanges) {
    sheet.backupLine = "A backup of each file is saved first.";
  }

  sheet.dismissTitle = hasChanges ? "Cancel" : "Close";
  // Dismiss and confirm are both blocked while a switch is being written, so it can't be cancelled
  // or started twice from this sheet.
  sheet.dismissActive = !state.isApplyingSwitch();
  if (hasChanges) {
    // Counted, not narrowed: a plan holds every file's whole text before and after.
    const std::size_t ticked = tickedCount(plan, state.untickedPaths());
    sheet.confirmTitle = confirmTitle(plan, ticked);
    sheet.confirmEnabled = ticked > 0 && !state.isApplyingSwitch();
    if (ticked == 0) {
      sheet.confirmBlocked = "Nothing to write: tick at least one agent above.";
    }
    // The closing text and the switch key are worked out with the preview, from the ticks as they
    // stand now.
    sheet.doneText = doneText(plan, ticked);
    sheet.switchKey = switchKey(state, plan);
  }
  return sheet;
}

bool perform(PanelState& state, const SwitchSheetView& shown, Command command, const std::string& argument) {
  switch (command) {
  case Command::tick:
    for (const auto& change : shown.changes) {
      // The path has to belong to a row of the drawn sheet; an unknown one changes nothing and
      // returns false.
      if (change.path == argument && change.ticked) {
        state.toggleTick(argument);
        return true;
      }
    }
    return false;
  case Command::toggleExactChange:
    if (!shown.toggleTitle) {
      return false;
    }
    // Flips the live value in the state, while `shown` only tells whether the toggle was there to
    // click.
    state.setSwitchShowsChange(!state.switchShowsChange());
    return true;
  case Command::dismiss:
    if (!shown.dismissActive) {
      return false;
    }
    state.cancelSwitch();
    return true;
  case Command::confirm:
    if (!shown.confirmTitle || !shown.confirmEnabled) {
      return false;
    }
    state.confirmSwitch();
    return true;
  }
  // Reached only by a value outside the enumeration, as each named command returns above.
  return false;
}

} // namespace torvik::SwitchSheet
