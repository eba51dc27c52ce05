/*
 * Draws the panel state and feeds the user's input back into it. Signals from PanelState ask for a
 * drawing, and schedulePublish gathers them into one posted turn of the loop; that turn either
 * moves the selection marks or has build copy state, engine and preferences into a fresh PanelView
 * for the bridge. In the other direction perform maps an action to a call on the state, and
 * handleKey turns a Qt key press into a KeyEvent. Apart from the footer refresh, neither draws by
 * itself: the state's signals lead back to schedulePublish. State and bridge must outlive the
 * presenter, whose destructor still calls both.
 */
#include "ui/panel/PanelPresenter.h"

#include "engine/PanelSections.h"
#include "model/AppPreferences.h"
#include "model/MenuText.h"
#include "model/NormalizedName.h"

#include <Qt>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <utility>

namespace torvik {

namespace {

CountsText countsText(const RowCounts& counts) {
  return CountsText{counts.words(), counts.help(), counts.tip()};
}

// The switch has no default, so a compiler can warn when a new kind gets no title; the empty
// string after it covers a value outside the enumeration.
std::string sectionTitle(PanelSection::Kind kind) {
  switch (kind) {
  case PanelSection::Kind::needsYou:
    return "Needs you";
  case PanelSection::Kind::pinned:
    return "Pinned";
  case PanelSection::Kind::everythingElse:
    return "All servers";
  case PanelSection::Kind::turnedOff:
    return "Turned off";
  }
  return {};
}

// Title, count, group and open state are filled whatever the kind of row, so a reader has to go by
// item.kind to know which of them matter.
ServerListItem serverItem(const ServerListRow& row) {
  ServerListItem item;
  item.key = row.key;
  item.kind = row.kind == ServerListRow::Kind::header ? ServerListItem::Kind::header
              : row.kind == ServerListRow::Kind::fold ? ServerListItem::Kind::fold
                                                      : ServerListItem::Kind::server;
  item.title = sectionTitle(row.section);
  item.count = row.count;
  item.isOpen = row.isOpen;
  item.group = row.group;
  item.isPinned = row.isPinned;
  item.isSelected = row.isSelected;
  item.isChecking = row.isChecking;
  item.asksYou = row.asksYou;
  item.counts = countsText(row.counts);
  return item;
}

// `groups` holds the visible servers by name and is handed to agentProblems with the section. The
// report is made along with the row, so a later copy gives the text that belongs to the drawn
// view.
AgentListItem agentItem(const AgentListRow& row, const std::map<std::string, ServerGroup>& groups) {
  AgentListItem item;
  item.key = row.key;
  item.section = row.section;
  item.isOpen = row.isOpen;
  item.isSelected = row.isSelected;
  item.isDimmed = row.isDimmed;
  item.dividerAbove = row.dividerAbove;
  item.brokenCount =
      static_cast<int>(std::count_if(row.section.servers.begin(), row.section.servers.end(),
                                     [](const AgentServer& s) { return s.state == HealthState::broken; }));
  item.problemText = row.problemText;
  item.emptyLine = row.emptyLine;
  item.restText = row.restText;
  item.callsLine = row.counts.callsLine();
  item.foldHiddenCount = row.foldHiddenCount;
  item.foldExpanded = row.foldExpanded;
  item.problemsReport = MenuText::agentProblems(row.section, groups);
  item.counts = countsText(row.counts);
  return item;
}

// The values are given by position and must follow the order of the fields in AgentServerItem; two
// neighbouring flags swapped would still compile.
AgentServerItem agentServerItem(const AgentServerRow& row) {
  return AgentServerItem{row.key,        row.server,     row.group,     row.isPinned,
                         row.isSelected, row.isChecking, row.belowFold, countsText(row.counts)};
}

// Several bits can be set together: Control with Shift gives command and shift. Control and Super
// set the same bit, so holding both equals holding one.
uint32_t keyModifiers(int modifiers) {
  uint32_t bits = 0;
  if (modifiers & Qt::ShiftModifier) {
    bits |= KeyModifier::shift;
  }
  // Copy and the other shortcuts the panel knows sit on Control on this desktop, as on Super.
  if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
    bits |= KeyModifier::command;
  }
  if (modifiers & Qt::AltModifier) {
    bits |= KeyModifier::option;
  }
  if (modifiers & Qt::KeypadModifier) {
    bits |= KeyModifier::numericPad;
  }
  return bits;
}

} // namespace

PanelPresenter::PanelPresenter(Services services) : m_services(std::move(services)) {
  PanelState& state = m_services.state;
  // Takes signals of differing types: the handler ignores their arguments, and the id is hidden
  // behind a plain function, so the destructor can undo each connection in the same way. That
  // function keeps a reference to the signal inside the state.
  const auto connect = [this](auto& signal) {
    // Rows change with a field of the state that asks for a whole drawing, unless only the
    // selection moved: then their marks are all there is to draw.
    const auto id = signal.connect([this](const auto&...) { schedulePublish(Drawing::selection); });
    m_disconnects.push_back([&signal, id] { signal.disconnect(id); });
  };
  const auto fields = state.changed().connect([this](PanelField field) {
    if (PanelState::drawnOnlyByTheCard(field)) {
      return;
    }
    schedulePublish(PanelState::onlyMarksRows(field) ? Drawing::selection : Drawing::whole);
  });
  m_disconnects.push_back([&state, fields] { state.changed().disconnect(fields); });
  connect(state.serverRows().changed());
  connect(state.agentRows().changed());
  connect(state.openAgentRows().changed());
  connect(state.connectorRows().changed());
  connect(state.managedOnlineRows().changed());
  m_services.bridge.setKeyHandler(
      [this](int key, int modifiers, const std::string& text, bool textHasFocus, bool textHasSelection) {
        return handleKey(key, modifiers, text, textHasFocus, textHasSelection);
      });
  // The first drawing is made at once and not posted, so the bridge has real content before the
  // loop turns.
  publish();
}

PanelPresenter::~PanelPresenter() {
  // The handler holds `this`, so it is taken away first; from then on the bridge answers false to
  // a key press.
  m_services.bridge.setKeyHandler({});
  for (auto& disconnect : m_disconnects) {
    disconnect();
  }
}

// Joins the requests of one turn into one drawing. Selection, whole and selection again post a
// single closure and leave m_pending at whole.
void PanelPresenter::schedulePublish(Drawing drawing) {
  const bool posted = m_pending != Drawing::none;
  // Relies on the order of Drawing, none lowest and whole highest, so a small request cannot
  // shrink a larger one that is already waiting.
  m_pending = std::max(m_pending, drawing);
  if (posted) {
    return;
  }
  // Raised before the loop turns, so a view that has just caused a change can see at once that its
  // drawing is still to come.
  m_services.bridge.setDrawingDue(true);
  // `weak` is tested before any member is touched, because the closure may run after the presenter
  // is gone.
  m_services.loop.post([this, weak = m_owner.weak()] {
    if (weak.expired()) {
      return;
    }
    // Reset before drawing, so a change signalled meanwhile posts a turn of its own instead of
    // being taken for one already waiting.
    const Drawing due = std::exchange(m_pending, Drawing::none);
    if (due == Drawing::selection) {
      // Only the selection moved: its marks, not the whole panel built again.
      m_services.bridge.setSelection(m_services.state.selectedName(), m_services.state.selectedAgent());
    } else {
      publish();
    }
    // Lowered after the bridge has the new rows or marks, so a view that waited finds them in
    // place.
    m_services.bridge.setDrawingDue(false);
  });
}

// Draws straight away and leaves m_pending alone, so a turn already posted still runs and draws
// again. Without a theme function the theme is "system".
void PanelPresenter::publish() {
  const std::string theme = m_services.theme ? m_services.theme() : std::string("system");
  m_services.bridge.setView(
      build(m_services.state, m_services.engine, *m_services.defaults, theme, m_services.now()));
}

// Works from its arguments and reads no member. `now` is a single reading of the clock shared by
// the footer and the connectors' calls, so the two cannot disagree about the time.
PanelView PanelPresenter::build(PanelState& state,
                                PanelEngine& engine,
                                const UserDefaults& defaults,
                                const std::string& theme,
                                Date now) {
  PanelView view;
  view.theme = theme;
  // On this desktop the panel always lives in its own frameless window.
  view.inGlassPanel = true;
  view.tab = std::string(rawValue(state.tab()));
  view.filter = std::string(rawValue(state.filter()));
  view.query = state.query();
  view.isSearchOpen = state.isSearchOpen();
  view.searchFocusRequest = state.searchFocusRequest();
  view.selectedName = state.selectedName();
  view.selectedAgent = state.selectedAgent();
  view.expandedAgent = state.expandedAgent();

  const std::vector<ServerGroup>& visible = state.visibleGroups();
  // Two flags keep two cases apart: no servers known at all (hasGroups false), and servers known
  // but none visible (hasGroups true, anyVisible false).
  view.hasGroups = !engine.groups().empty();
  view.anyVisible = !visible.empty();
  view.firstPassDone = engine.hasCompletedFirstPass();
  const PanelFooter footer = state.footer(now);
  view.isChecking = footer.isChecking;
  view.footerText = footer.text;
  view.footerTooltip = footer.tooltip;
  // Looks through `visible` alone: a broken server outside it does not set the flag.
  view.hasBroken = std::any_of(visible.begin(), visible.end(),
                               [](const ServerGroup& g) { return g.state == HealthState::broken; });
  view.needsYouCount = state.needsYouCount();
  view.matchesOutsideFilter = state.matchesOutsideFilter();
  view.worstNeedsYouRank = state.worstNeedsYouRank();
  view.showsUsageNote = state.showsUsageNote();
  view.showsWelcome = state.showsWelcome();
  view.undoHideName = state.undoHideName();

  view.overview = PanelPresenter::overviewText(state.overview());

  for (const auto& row : state.serverRows().rows()) {
    view.serverRows.push_back(serverItem(row));
  }
  // Built once and shared by the agent rows below. A server outside `visible` has no entry, and of
  // two groups with the same name emplace keeps the first.
  std::map<std::string, ServerGroup> byName;
  for (const auto& group : visible) {
    byName.emplace(group.name, group);
  }
  for (const auto& row : state.agentRows().rows()) {
    view.agentRows.push_back(agentItem(row, byName));
  }
  for (const auto& row : state.openAgentRows().rows()) {
    view.openAgentRows.push_back(agentServerItem(row));
  }

  // An unset preference is told apart from one set to false: the first takes the default, the
  // second stays false.
  view.includeClaudeConnectors = defaults.boolean(AppPreferences::Keys::kIncludeClaudeConnectors)
                                     .value_or(AppPreferences::Defaults::kIncludeClaudeConnectors);
  for (const auto& row : state.connectorRows().rows()) {
    view.connectors.push_back(
        ConnectorItem{row.connector, state.connectorCalls(row.connector, now), state.usageWindow()});
  }
  view.connectorsNote = state.connectorsNote();
  for (const auto& row : state.managedOnlineRows().rows()) {
    view.managedOnline.push_back(ManagedOnlineItem{row.agent.id, row.agent.name, row.agent.help, row.names});
  }
  return view;
}

// The argument arrives as text and each case reads it in its own way. The result is 0 except for
// the two actions that give a number of problems.
int PanelPresenter::perform(PanelAction action, const std::string& argument) {
  PanelState& state = m_services.state;
  switch (action) {
  case PanelAction::panelOpened:
    state.panelOpened();
    break;
  case PanelAction::panelClosed:
    state.panelClosed();
    break;
  case PanelAction::refreshFooter:
    // The footer's "checked … ago" follows the clock, not the state.
    publish();
    break;
  case PanelAction::setTab:
    // Any text but "agents" means the Servers tab, the empty string included; pickFilter falls
    // back to all servers in the same way.
    state.setTab(argument == "agents" ? PanelTab::agents : PanelTab::servers);
    break;
  case PanelAction::setQuery:
    state.setQuery(argument);
    break;
  case PanelAction::openSearch:
    state.openSearch();
    break;
  case PanelAction::closeSearch:
    state.closeSearch();
    break;
  case PanelAction::pickFilter:
    state.pickFilter(argument == "problems" ? PanelFilter::problems : PanelFilter::all);
    break;
  case PanelAction::toggleTurnedOff:
    state.setShowsTurnedOff(!state.showsTurnedOff());
    break;
  case PanelAction::select:
    state.rowClicked(argument);
    break;
  case PanelAction::selectByKeys:
    state.setSelectedName(argument);
    break;
  case PanelAction::moveSelection:
    // strtol gives 0 for text that is not a number and the limit of long for one too large; the
    // clamp then makes the cast to int fit. "-3" moves by -3, "abc" by 0 and "250000" by 100000.
    state.moveSelection(
        static_cast<int>(std::clamp(std::strtol(argument.c_str(), nullptr, 10), -100000L, 100000L)));
    break;
  case PanelAction::checkAgain:
    state.checkAgain(argument);
    break;
  case PanelAction::hide:
    state.hide(argument);
    break;
  case PanelAction::togglePause:
    state.togglePause(argument);
    break;
  case PanelAction::allowFile:
    state.rowActions(argument).allowFile();
    break;
  case PanelAction::togglePin:
    state.rowActions(argument).togglePin();
    break;
  case PanelAction::markIntended:
    state.rowActions(argument).setIntended(true);
    break;
  case PanelAction::unmarkIntended:
    state.rowActions(argument).setIntended(false);
    break;
  case PanelAction::askAgent:
    state.copyAskAgentText(argument);
    break;
  case PanelAction::toggleAgent:
    // A click unfolds or folds the agent; the keyboard's place on an agent row goes with it.
    state.setSelectedAgent(std::nullopt);
    state.toggleAgent(argument);
    break;
  case PanelAction::toggleServerFold:
    state.toggleServerFold(argument);
    break;
  case PanelAction::checkAll:
    state.checkAllServers();
    break;
  case PanelAction::undoHide:
    state.undoHide();
    break;
  case PanelAction::undoHideKeyboard:
    state.setUndoHideHasKeyboard(argument == "held");
    break;
  case PanelAction::copyAllProblems:
    // This action and the next return at once, since their number is the result. Both read the
    // clock afresh instead of using the time of the last drawing.
    return state.copyAllProblems(m_services.now());
  case PanelAction::countProblems:
    return state.problemCount(m_services.now());
  case PanelAction::usageNoteOK:
    state.dismissUsageNote(false);
    break;
  case PanelAction::usageNoteTurnOff:
    state.dismissUsageNote(true);
    break;
  case PanelAction::welcomeOK:
    state.setShowsWelcome(false);
    break;
  case PanelAction::openManagedOnline:
    state.openManagedOnline(argument);
    break;
  }
  return 0;
}

// Keys with a KeyEvent::Key of their own are mapped to it; the rest are given as characters and
// leave event.key as constructed, which handleKey compares with `other`.
KeyEvent PanelPresenter::keyEvent(int key, int modifiers, const std::string& text) {
  KeyEvent event;
  event.modifiers = keyModifiers(modifiers);
  switch (key) {
  case Qt::Key_Return:
    event.key = KeyEvent::Key::returnKey;
    break;
  case Qt::Key_Enter:
    event.key = KeyEvent::Key::keypadEnter;
    break;
  case Qt::Key_Escape:
    event.key = KeyEvent::Key::escape;
    break;
  case Qt::Key_Left:
    event.key = KeyEvent::Key::left;
    break;
  case Qt::Key_Right:
    event.key = KeyEvent::Key::right;
    break;
  case Qt::Key_Up:
    event.key = KeyEvent::Key::up;
    break;
  case Qt::Key_Down:
    event.key = KeyEvent::Key::down;
    break;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    // Shift+Tab reaches a Qt program as Key_Backtab. Both become a tab character, and the shift
    // bit in the modifiers still tells the direction.
    event.characters.assign(1, '\t');
    break;
  default:
    // With Control held Qt types a control character; the panel wants the key's own letter.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
      // Qt numbers the letter keys in a row from Key_A, so Control+C, whose text is the character
      // 3, gives 'a' + 2 = "c". The letter is lower case with Shift too.
      event.characters = std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    } else if (std::none_of(text.begin(), text.end(),
                            [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
      event.characters = text;
    }
    break;
  }
  return event;
}

// Completes the event with what has the focus and lets the state decide. Its answer goes back
// through the bridge to the view, which learns from it whether the key was used.
bool PanelPresenter::handleKey(
    int key, int modifiers, const std::string& text, bool textHasFocus, bool textHasSelection) {
  KeyEvent event = keyEvent(key, modifiers, text);
  event.textHasFocus = textHasFocus;
  // A selection counts only together with the focus, so one left behind in a text item without the
  // keyboard is not reported.
  event.textHasSelection = textHasFocus && textHasSelection;
  // Letters typed without Control go to the search as the user typed them (upper case too).
  if (!(event.modifiers & KeyModifier::command) && !text.empty() && event.key == KeyEvent::Key::other &&
      event.characters != "\t") {
    // Shift+C came out of keyEvent as "c" and becomes "C" again here. With the command bit set the
    // plain letter stays, so Control+Shift+C still reads "c"; the test for a tab keeps the
    // character chosen for Tab and Backtab.
    event.characters = text;
  }
  return m_services.state.handleKey(event);
}

// The lines are asked of the overview here and stored as text, so the bridge needs no
// PanelOverview. A missing checking line becomes an empty string.
OverviewText PanelPresenter::overviewText(const PanelOverview& overview) {
  OverviewText text;
  text.inUse = overview.inUse;
  text.toolsOff = overview.toolsOff;
  text.toolsTotal = overview.toolsTotal;
  text.needYou = overview.needYou;
  text.hasBroken = overview.hasBroken;
  text.needLine = overview.needLine;
  text.checkingLine = overview.checkingLine.value_or("");
  text.inUseLine = overview.inUseLine();
  text.toolsOffLine = overview.toolsOffLine();
  text.toolsOffSpoken = overview.toolsOffSpoken();
  return text;
}

} // namespace torvik
