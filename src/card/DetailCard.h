#pragma once

#include "card/CardView.h"
#include "card/DetailCardPresenter.h"
#include "platform/Date.h"
#include "status/AgentAsk.h"

#include <string>
#include <unicode/timezone.h>

namespace torvik {

class PanelState;

/// The detail card of one server as words and flags for its views, and the commands its views
/// send back. Every decision of the card is made here; the views only draw the result.
namespace DetailCard {

/// What the card is drawn against besides the panel state.
struct Context {
  Date now;
  std::string home; ///< the user's home folder, written "~"
  const icu::TimeZone& zone;
};

/// The card of `group` as the panel state has it now.
CardView
view(const PanelState& state, const ServerGroup& group, const CardFolds& folds, const Context& context);

/// One waiting ask; the card leaves the server unnamed, the ask window names it.
CardAskRowView askRow(const PanelState& state, const AgentAsk& ask, bool namesServer, Date now);

/// The asks of the server that can still be answered, in the ask center's order; none while
/// switches are off or there is no ask center.
std::vector<AgentAsk> answerableAsks(const PanelState& state, const std::string& server, Date now);

// The card's parts, built by `view` (each in its own file).
CardUsedByView
usedBy(const PanelState& state, const ServerGroup& group, bool expanded, const std::string& home);
CardToolsView
tools(const PanelState& state, const ServerGroup& group, const CardFolds& folds, const Context& context);
std::vector<CardActionView> actions(const PanelState& state, const ServerGroup& group);
std::vector<CardCompareRowView> compareRows(const ServerGroup& group, const std::string& home);

/// What a click on the card asks for.
enum class Command {
  flipSource,     ///< argument: the declaration's config id
  flipEverywhere, ///< the all-agents switch
  flipTool,       ///< argument: the tool's name
  hideUnused,     ///< the unused fold's "Hide all"
  showHidden,     ///< the hidden fold's "Show all"
  setUpFilter,
  removeFilter,
  compare,
  doneComparing,
  markIntended,
  unmarkIntended,
  askAgent,   ///< copies the prompt; true when copied
  copyErrors, ///< copies the error report; true when copied
  action,     ///< argument: the kind of the actions row's button, as its number
  answerYes,  ///< argument: the ask's id
  answerNo,   ///< argument: the ask's id
  tick,       ///< argument: the change's path
  toggleExactChange,
  dismissSheet,
  confirmSheet,
};

/// Carries out a click on the card drawn as `view` for `group`; true when something was copied
/// or done (a copy button flashes only then).
bool perform(PanelState& state,
             const ServerGroup& group,
             const CardView& view,
             Command command,
             const std::string& argument = {});

} // namespace DetailCard
} // namespace torvik
