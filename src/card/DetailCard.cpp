// The top of the detail card (title row, problem boxes, notes, agents' asks), the choice between
// details, comparison and switch preview, and the commands the card's views send back.

#include "card/DetailCard.h"

#include "card/SwitchSheet.h"
#include "discovery/AgentRegistry.h"
#include "exchange/AskCenter.h"
#include "exchange/AskText.h"
#include "model/AgentBadge.h"
#include "model/HealthMark.h"
#include "model/NextStep.h"
#include "panel/PanelState.h"

#include <algorithm>

namespace torvik::DetailCard {

namespace {

/// The colour of the state word, the why box and its reasons.
CardTone stateTone(const ServerGroup& group) {
  switch (group.state) {
  case HealthState::broken:
    return CardTone::broken;
  case HealthState::degraded:
    return CardTone::degraded;
  case HealthState::healthy:
    // A healthy server that still wants attention is coloured like a degraded one, so the word and
    // the tone can say different things.
    return group.attentionWhileHealthy() ? CardTone::degraded : CardTone::healthy;
  default:
    return CardTone::neutral;
  }
}

// Shared by the why box and the differs box, so both word the step alike; none when the group has
// no next step.
std::optional<std::string> nextStepLine(const ServerGroup& group) {
  if (const auto line = NextStep::line(group)) {
    return "Next step: " + *line;
  }
  return std::nullopt;
}

CardHeaderView header(const PanelState& state, const ServerGroup& group, Date now) {
  CardHeaderView view;
  view.name = group.name;
  // Only the mark is overridden here. The word and its tone below are still worked out from the
  // group itself, so a group that needs a variable can show the needs-app mark with the tone of
  // its real state.
  view.markState = group.needsVariable() || group.signedInByAgent() ? HealthState::needsApp : group.state;
  view.checking = state.checkingNames().contains(group.name);
  view.word = HealthMark::word(group);
  view.wordTone = stateTone(group);
  view.subLine = CardText::subLine(group, now);
  view.isPinned = state.isPinned(group.name);
  return view;
}

CardWhyBoxView whyBox(const ServerGroup& group, const std::string& home) {
  CardWhyBoxView box;
  box.title = CardText::whyTitle(group);
  box.lines = CardText::whyLines(group);
  box.tone = stateTone(group);
  box.nextStep = nextStepLine(group);
  // The path and its button title are set together: without a failing config file the box has no
  // path and an empty title.
  if (const auto path = CardText::failingConfigPath(group)) {
    box.revealPath = *path;
    box.revealTitle = "Show " + CardText::shortPath(*path, home) + " in File Manager";
  }
  // The same two conditions that give the header its needs-app mark also take the copy buttons
  // away.
  box.copyButtons = !group.needsVariable() && !group.signedInByAgent();
  return box;
}

std::vector<std::string> displayLabels(const std::vector<std::string>& agents) {
  std::vector<std::string> names;
  for (const auto& agent : agents) {
    names.push_back(AgentBadge::displayLabel(agent));
  }
  return names;
}

// Picks at most one note by state. Where several could apply, the first one returned wins, so the
// order inside each case is the order of importance.
std::optional<std::string> quietNote(const ServerGroup& group, Date now, const std::string& home) {
  switch (group.state) {
  case HealthState::unknown:
    return "Waiting for the first check.";
  case HealthState::healthy:
    // A note on dropped sessions outranks the one about an awaiting file, which is asked for only
    // when there are no drops to report.
    if (const auto drops = CardText::sessionDropNote(group.sessionDrops, now)) {
      return drops;
    }
    return CardText::awaitingFileNote(group, home);
  case HealthState::degraded:
  case HealthState::broken:
    return CardText::awaitingFileNote(group, home);
  case HealthState::selfManaged: {
    const auto agents = group.agents();
    // The test for a cloud host must come before the built-in sentence, which would otherwise be
    // shown for cloud agents too.
    if (const auto cloud = AgentRegistry::cloudHost(agents)) {
      return CardText::cloudNote(agents, *cloud);
    }
    return "Built into " + CardText::list(displayLabels(agents)) +
           ". It runs inside that app, so torvik doesn't check it.";
  }
  case HealthState::paused:
    // While a file is awaited, that note replaces the one about resuming.
    if (const auto note = CardText::awaitingFileNote(group, home)) {
      return note;
    }
    return "Paused. torvik won't launch this server until you resume it (right-click the row).";
  case HealthState::needsApp: {
    // The fallback keeps the sentence readable without a known name: "Needs its app open."
    const std::string app = group.needsAppName.value_or("its app");
    return "Needs " + app + " open. It belongs to " + app + ", which is closed, so it can't answer now. " +
           "torvik checks it again once " + app + " is running.";
  }
  case HealthState::off:
    return "Turned off in every agent that has it, so nothing starts it and torvik doesn't check it.";
  }
  return std::nullopt;
}

// Returns a pointer into `view`, valid only while that view lives and its rows stay unchanged;
// null when no row has the id.
const CardUsedByRowView* findSource(const CardView& view, const std::string& configID) {
  const auto& rows = view.usedBy.rows;
  const auto row = std::find_if(rows.begin(), rows.end(), [&configID](const CardUsedByRowView& one) {
    return one.configID == configID;
  });
  return row == rows.end() ? nullptr : &*row;
}

// Searches used, more, unused and hidden in that order and returns the first row with the name. A
// folded section holds no rows, so its tools are not found until it is expanded.
const CardToolRowView* findTool(const CardToolsView& tools, const std::string& name) {
  // The folds are looked at where the view holds them: the rows found are the view's own.
  std::vector<const std::vector<CardToolRowView>*> lists = {&tools.used, &tools.more};
  for (const auto* fold : {&tools.unused, &tools.hidden}) {
    if (*fold) {
      lists.push_back(&(*fold)->rows);
    }
  }
  for (const auto* list : lists) {
    for (const auto& row : *list) {
      if (row.name == name) {
        return &row;
      }
    }
  }
  return nullptr;
}

// `kind` is the enum value in decimal, so the pin button, fourth in the enum, arrives as "3".
// Reordering the enum changes these numbers. The button must be in the drawn view and enabled, or
// nothing is done.
bool performAction(PanelState& state,
                   const ServerGroup& group,
                   const CardView& view,
                   const std::string& kind) {
  const auto action =
      std::find_if(view.actions.begin(), view.actions.end(), [&kind](const CardActionView& one) {
        return std::to_string(static_cast<int>(one.kind)) == kind;
      });
  if (action == view.actions.end() || !action->enabled) {
    return false;
  }
  const ServerRowActions rowActions = state.rowActions(group.name);
  switch (action->kind) {
  case CardActionView::Kind::allowFile:
    rowActions.allowFile();
    break;
  case CardActionView::Kind::resume:
    state.togglePause(group.name);
    break;
  case CardActionView::Kind::checkAgain:
    state.checkAgain(group.name);
    break;
  case CardActionView::Kind::pin:
    rowActions.togglePin();
    break;
  case CardActionView::Kind::hide:
    state.hide(group.name);
    break;
  }
  return true;
}

SwitchSheet::Command sheetCommand(Command command) {
  switch (command) {
  case Command::tick:
    return SwitchSheet::Command::tick;
  case Command::toggleExactChange:
    return SwitchSheet::Command::toggleExactChange;
  case Command::dismissSheet:
    return SwitchSheet::Command::dismiss;
  // Everything not named above becomes a confirm, which writes the plan. `perform` passes only the
  // four sheet commands, so here this means `confirmSheet`; a new sheet command needs its own
  // case.
  default:
    return SwitchSheet::Command::confirm;
  }
}

/// The switch of the card an ask is about: the tool's, or the server's for every agent, or for its
/// one agent that can switch when there is no switch of them all.
std::string askedSwitch(const ServerGroup& group, const AgentAsk& ask) {
  // The text has to equal the switch's spoken name: an ask about the tool get-env gives "get-env
  // switch".
  if (ask.tool) {
    return *ask.tool + " switch";
  }
  if (CardText::everywhereSwitch(group)) {
    return "everywhereSwitch";
  }
  const auto one = std::find_if(group.sources.begin(), group.sources.end(),
                                [](const GroupSource& source) { return source.canSwitch; });
  // Empty when no declaration can switch, so the ask points at no switch.
  return one != group.sources.end() ? AgentBadge::displayLabel(one->label) + " switch" : std::string();
}

} // namespace

CardAskRowView askRow(const PanelState& state, const AgentAsk& ask, bool namesServer, Date now) {
  // Filled by position, so the order must follow the fields of `CardAskRowView`. The last one,
  // `switchKey`, stays empty here; `view` sets it for the card's rows.
  return {ask.id,
          CardText::agentLabel(ask.agent),
          AskText::title(ask, namesServer),
          state.askReason(ask),
          AskText::when(ask, now),
          {}};
}

std::vector<AgentAsk> answerableAsks(const PanelState& state, const std::string& server, Date now) {
  if (!state.switchesEnabled() || state.asks() == nullptr) {
    return {};
  }
  // A local list, so dropping expired asks below leaves the ask center's own list alone.
  auto asks = state.asks()->asks(server);
  // The ask center ends an ask at its deadline; until its timer has run, none is offered.
  std::erase_if(asks, [now](const AgentAsk& ask) { return AskCenter::isExpired(ask, now); });
  return asks;
}

// Puts the whole card together from the state without changing it. The header, boxes, asks and
// tools are filled in every mode; only the sheet and the comparison rows depend on the mode.
CardView
view(const PanelState& state, const ServerGroup& group, const CardFolds& folds, const Context& context) {
  CardView card;
  // A pending plan wins over comparing: with both set, the mode is sheet and no comparison rows
  // are built.
  if (const auto& plan = state.pendingSwitch()) {
    card.mode = CardView::Mode::sheet;
    card.sheet = SwitchSheet::view(state, *plan, context.home);
  } else if (state.isComparing()) {
    card.mode = CardView::Mode::compare;
  }
  card.header = header(state, group, context.now);
  for (const auto problem : CardText::problems(group)) {
    switch (problem) {
    case CardText::Problem::why:
      card.why = whyBox(group, context.home);
      break;
    case CardText::Problem::differs:
      card.differs = CardDiffersBoxView{CardText::differsSentence(group), nextStepLine(group)};
      break;
    case CardText::Problem::marked: {
      // `differsSentence` reads the group's `differs`, so a copy carries the acknowledged
      // differences in that field while the real group stays as it is.
      ServerGroup acknowledged = group;
      acknowledged.differs = group.acknowledgedDiffers;
      card.markedHelp = CardText::differsSentence(acknowledged);
      break;
    }
    }
  }
  card.quietNote = quietNote(group, context.now, context.home);
  card.httpWarning = CardText::plainHTTPWarning(group);
  for (const auto& ask : answerableAsks(state, group.name, context.now)) {
    card.asks.push_back(askRow(state, ask, false, context.now));
    card.asks.back().switchKey = askedSwitch(group, ask);
  }
  // With switches off the card lists no asks, so an earlier refusal is left out as well.
  if (state.switchesEnabled()) {
    card.askRefusal = state.askRefusal();
  }
  card.usedBy = usedBy(state, group, folds.allSources, context.home);
  card.tools = tools(state, group, folds, context);
  card.actions = actions(state, group);
  if (card.mode == CardView::Mode::compare) {
    card.compare = compareRows(group, context.home);
  }
  return card;
}

// Checks each switch, fold, notice, ask or sheet command against the view the user clicked on,
// then passes it to the panel state. What gets flipped is taken from that view, so the result is
// what the card offered even if the state has moved on since.
bool perform(PanelState& state,
             const ServerGroup& group,
             const CardView& view,
             Command command,
             const std::string& argument) {
  switch (command) {
  case Command::flipSource: {
    const auto* row = findSource(view, argument);
    const auto source =
        std::find_if(group.sources.begin(), group.sources.end(),
                     [&argument](const GroupSource& one) { return one.configID == argument; });
    // The id must be in both the drawn rows and the current group: the row tells the direction,
    // the group supplies the declaration to switch. A row without a switch is refused.
    if (row == nullptr || !row->flip || source == group.sources.end()) {
      return false;
    }
    state.askSwitch(group.name, *source, row->turnsOn);
    return true;
  }
  case Command::flipEverywhere:
    if (!view.usedBy.everywhere) {
      return false;
    }
    // No declaration is passed, which makes this a request for all agents instead of one.
    state.askSwitch(group.name, std::nullopt, view.usedBy.everywhereTurnsOn);
    return true;
  case Command::flipTool: {
    const auto* row = findTool(view.tools, argument);
    if (row == nullptr || !row->flip) {
      return false;
    }
    state.askTools(group.name, row->flipHide, row->flipShow);
    return true;
  }
  case Command::hideUnused:
  case Command::showHidden: {
    const auto& fold = command == Command::hideUnused ? view.tools.unused : view.tools.hidden;
    // A fold without a button title has no button, so there is nothing the click could have come
    // from.
    if (!fold || !fold->buttonTitle) {
      return false;
    }
    state.askTools(group.name, fold->hide, fold->show);
    return true;
  }
  case Command::setUpFilter:
  case Command::removeFilter:
    if (!(command == Command::setUpFilter ? view.tools.setUpNotice : view.tools.removeNotice)) {
      return false;
    }
    state.askFilter(group.name, command == Command::setUpFilter);
    return true;
  case Command::compare:
  case Command::doneComparing:
    state.setComparing(command == Command::compare);
    return true;
  case Command::markIntended:
  case Command::unmarkIntended:
    // Both commands share this line: marking passes true, unmarking false.
    state.rowActions(group.name).setIntended(command == Command::markIntended);
    return true;
  case Command::askAgent:
    return state.copyAskAgentText(group.name);
  case Command::copyErrors:
    return state.copyErrorReport(group.name);
  case Command::action:
    return performAction(state, group, view, argument);
  case Command::answerYes:
  case Command::answerNo: {
    // Only an ask the card lists can be answered from it: one past its deadline is not.
    const bool listed = std::any_of(view.asks.begin(), view.asks.end(),
                                    [&argument](const CardAskRowView& row) { return row.id == argument; });
    // Being listed is not enough: the ask may have ended since the card was drawn, and then the
    // lookup yields none and the click reports false.
    const auto ask = listed && state.asks() != nullptr ? state.asks()->ask(argument) : std::nullopt;
    if (!ask) {
      return false;
    }
    state.answerAsk(*ask, command == Command::answerYes);
    return true;
  }
  case Command::tick:
  case Command::toggleExactChange:
  case Command::dismissSheet:
  case Command::confirmSheet:
    // Without a sheet in the drawn view the command stops here and gives false. `argument` matters
    // only for a tick, where it is the path of the change.
    return view.sheet && SwitchSheet::perform(state, *view.sheet, sheetCommand(command), argument);
  }
  return false;
}

} // namespace torvik::DetailCard
