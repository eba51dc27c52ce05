/*
 * Holds what the panel shows: tab, filter, search, selection, card and folds, and derives its
 * lists from the engine's groups. Setters open a Batch and write through assign; notify sorts a
 * field into rows to rebuild, selection marks to redraw or neither, then emits it. After a change
 * to the lists, the selection is checked again so that it does not point at an unlisted server or
 * agent. Engine changes drop two cached lists, while lists that depend on query or filter are
 * built on each call. Filter changes made automatically are kept apart from the user's own, which
 * alone are stored.
 */
#include "panel/PanelState.h"

#include "engine/AgentSections.h"
#include "engine/ServerGrouping.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"
#include "panel/PanelStateBatch.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <utility>

namespace torvik {

namespace Keys = AppPreferences::Keys;

std::string_view rawValue(PanelTab tab) {
  return tab == PanelTab::servers ? "servers" : "agents";
}

// The stored filter goes straight into m_filter: using setFilter would write it back to the
// defaults.
PanelState::PanelState(Services services)
    : m_loop(services.loop), m_executor(services.executor), m_engine(services.engine),
      m_defaults(std::move(services.defaults)), m_clipboard(services.clipboard), m_windows(services.windows),
      m_opener(services.opener), m_errorReport(std::move(services.errorReport)),
      m_now(std::move(services.now)), m_timeZone(std::move(services.timeZone)),
      m_loadConnectors(std::move(services.loadConnectors)),
      m_loadClaudeProjectOff(std::move(services.loadClaudeProjectOff)) {
  m_filter = panelFilterFromStored(m_defaults->string(Keys::kPanelFilter));
  m_engineConnection = m_engine.changed().connect([this] { engineChanged(); });
  Batch batch(*this);
  // Marks the rows for building without emitting a field, since nothing has changed yet for an
  // observer to hear of.
  m_rowsDirty = true;
}

// The signal handlers and timers capture this, so each is disconnected or cancelled before the
// members go. The engine, the loop and a set m_asks must still be alive here; an asks object that
// goes earlier has to be taken out with setAsks(nullptr).
PanelState::~PanelState() {
  m_engine.changed().disconnect(m_engineConnection);
  if (m_asks != nullptr) {
    m_asks->changed().disconnect(m_asksConnection);
  }
  cancelConnectorQuery();
  for (const auto& timer : {m_undoTimer, m_askedCardTimer}) {
    if (timer) {
      m_loop.cancel(*timer);
    }
  }
}

// Null is accepted: dismissUsageNote tests the pointer before it uses it.
void PanelState::setUsage(PanelUsage* usage) {
  Batch batch(*this);
  m_usage = usage;
  notify(PanelField::results);
}

// The old object is disconnected before the pointer is replaced, or it would go on notifying this
// panel. Passing the same object twice therefore still leaves one connection, and null leaves
// none.
void PanelState::setAsks(PanelAsks* asks) {
  Batch batch(*this);
  if (m_asks != nullptr) {
    m_asks->changed().disconnect(m_asksConnection);
  }
  m_asks = asks;
  if (m_asks != nullptr) {
    m_asksConnection = m_asks->changed().connect([this] {
      Batch inner(*this);
      notify(PanelField::asks);
    });
  }
  notify(PanelField::asks);
}

// --- Field writes ---------------------------------------------------------------------------

bool PanelState::drawnOnlyByTheCard(PanelField field) {
  // A field that is not listed falls to the default and rebuilds the rows. A new field left out of
  // this list thus costs extra work but cannot leave rows out of date; one listed wrongly can.
  switch (field) {
  case PanelField::isCardOpen:
  case PanelField::pendingAskID:
  case PanelField::isComparing:
  case PanelField::pendingSwitch:
  case PanelField::pendingSwitchIDs:
  case PanelField::switchShowsChange:
  case PanelField::switchError:
  case PanelField::isApplyingSwitch:
  case PanelField::switchNotes:
  case PanelField::hiddenTools:
  case PanelField::hiddenToolsGroup:
  case PanelField::untickedPaths:
    return true;
  default:
    return false;
  }
}

// These fields change no row's content, just its isSelected flag, which publishSelection sets in
// place.
bool PanelState::onlyMarksRows(PanelField field) {
  return field == PanelField::selectedName || field == PanelField::selectedAgent;
}

// The flag is set before the field is emitted. For example, filter marks the rows dirty,
// selectedName marks the selection dirty, and isCardOpen marks neither.
void PanelState::notify(PanelField field) {
  if (onlyMarksRows(field)) {
    m_selectionDirty = true;
  } else if (!drawnOnlyByTheCard(field)) {
    m_rowsDirty = true;
  }
  m_changed.emit(field);
}

// Each callback stores the new flag and returns whether it differs from the old one. Moving the
// selection from one server to another returns true for the rows of those two and false for the
// rest. An empty selection equals no name, so it clears every mark.
void PanelState::publishSelection() {
  m_serverRows.updateEach([this](ServerListRow& row) {
    const bool selected = row.kind == ServerListRow::Kind::server && m_selectedName == row.group.name;
    return std::exchange(row.isSelected, selected) != selected;
  });
  m_agentRows.updateEach([this](AgentListRow& row) {
    const bool selected = m_selectedAgent == row.section.agent;
    return std::exchange(row.isSelected, selected) != selected;
  });
  m_openAgentRows.updateEach([this](AgentServerRow& row) {
    const bool selected = m_selectedName == row.server.name;
    return std::exchange(row.isSelected, selected) != selected;
  });
}

// Setting the tab already shown returns early and keeps card and selection. A real change clears
// both, since the two tabs list different things.
void PanelState::setTab(PanelTab tab) {
  Batch batch(*this);
  if (!assign(m_tab, tab, PanelField::tab)) {
    return;
  }
  closeCard();
  setSelectedName(std::nullopt);
  setSelectedAgent(std::nullopt);
}

void PanelState::setFilter(PanelFilter filter) {
  Batch batch(*this);
  // Stored even when m_filter already has this value: after an automatic jump to problems, a user
  // who picks problems changes nothing on screen, yet the choice must still reach the defaults.
  if (!m_isAutoFiltering) {
    m_defaults->set(Keys::kPanelFilter, std::string(rawValue(filter)));
  }
  assign(m_filter, filter, PanelField::filter);
}

void PanelState::setQuery(const std::string& query) {
  Batch batch(*this);
  // The checks run after the write because they rebuild the lists from m_query.
  if (assign(m_query, query, PanelField::query)) {
    dropUnlistedSelection();
    dropStaleAgentSelection();
  }
}

void PanelState::setSearchOpen(bool open) {
  Batch batch(*this);
  assign(m_isSearchOpen, open, PanelField::isSearchOpen);
}

// Choosing a server clears the agent selection; clearing the server leaves the agent alone.
// Comparison and pending switch belong to the previous server and are reset, but selecting the
// same name again returns early and keeps them.
void PanelState::setSelectedName(const std::optional<std::string>& name) {
  Batch batch(*this);
  if (!assign(m_selectedName, name, PanelField::selectedName)) {
    return;
  }
  if (name) {
    setSelectedAgent(std::nullopt);
  }
  setComparing(false);
  clearPendingSwitchUnlessApplying();
  expandFoldIfHidden(name);
}

void PanelState::setSelectedAgent(const std::optional<std::string>& agent) {
  Batch batch(*this);
  assign(m_selectedAgent, agent, PanelField::selectedAgent);
}

void PanelState::setComparing(bool comparing) {
  Batch batch(*this);
  assign(m_isComparing, comparing, PanelField::isComparing);
}

void PanelState::setShowsTurnedOff(bool shows) {
  Batch batch(*this);
  // Closing the turned-off fold takes its servers out of orderedNames, so a selected one among
  // them has to be dropped.
  if (assign(m_showsTurnedOff, shows, PanelField::showsTurnedOff)) {
    dropUnlistedSelection();
    dropStaleAgentSelection();
  }
}

void PanelState::setShowsWelcome(bool shows) {
  Batch batch(*this);
  assign(m_showsWelcome, shows, PanelField::showsWelcome);
}

void PanelState::setShowsUsageNote(bool shows) {
  Batch batch(*this);
  assign(m_showsUsageNote, shows, PanelField::showsUsageNote);
}

void PanelState::setSwitchShowsChange(bool shows) {
  Batch batch(*this);
  assign(m_switchShowsChange, shows, PanelField::switchShowsChange);
}

void PanelState::setUntickedPaths(const std::set<std::string>& paths) {
  Batch batch(*this);
  assign(m_untickedPaths, paths, PanelField::untickedPaths);
}

// Plan, error and ask ID are cleared together. While a switch is being applied they all stay, so
// closing the card or selecting another server midway does not lose them.
void PanelState::clearPendingSwitchUnlessApplying() {
  if (m_isApplyingSwitch) {
    return;
  }
  assign(m_pendingSwitch, std::optional<SwitchPlan>(), PanelField::pendingSwitch);
  assign(m_switchError, std::optional<std::string>(), PanelField::switchError);
  assign(m_pendingAskID, std::optional<std::string>(), PanelField::pendingAskID);
}

// Judges by orderedNames, so tab, filter, query and folds must already have their new values. On
// the Agents tab just the open agent's servers count; with no agent open, any selected server is
// dropped.
void PanelState::dropUnlistedSelection() {
  if (!m_selectedName) {
    return;
  }
  const auto names = orderedNames();
  if (std::find(names.begin(), names.end(), *m_selectedName) == names.end()) {
    closeCard();
    setSelectedName(std::nullopt);
  }
}

// The sections follow query and filter, so an agent that the search no longer finds loses its
// selection too.
void PanelState::dropStaleAgentSelection() {
  if (!m_selectedAgent) {
    return;
  }
  const auto sections = agentSections();
  const bool present = std::any_of(sections.begin(), sections.end(), [this](const AgentSection& section) {
    return section.agent == *m_selectedAgent;
  });
  if (!present) {
    setSelectedAgent(std::nullopt);
  }
}

// Opens the server fold of the open agent when the selected server lies beyond the rows shown
// while folded; otherwise the selection would have no visible row. It never closes a fold.
void PanelState::expandFoldIfHidden(const std::optional<std::string>& name) {
  if (m_tab != PanelTab::agents || !name) {
    return;
  }
  const auto sections = agentSections();
  const auto open = openAgent(sections, m_expandedAgent);
  if (!open || m_expandedFoldAgents.contains(*open)) {
    return;
  }
  const auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const AgentSection& one) { return one.agent == *open; });
  if (section == sections.end()) {
    return;
  }
  // Asks for the folded form (false) on purpose, to learn whether the server is visible without
  // expanding.
  const auto shown = AgentSections::ServerFold::shown(section->listed, false, AgentSections::kFoldLimit);
  const bool onScreen = std::any_of(shown.rows.begin(), shown.rows.end(),
                                    [&](const AgentServer& server) { return server.name == *name; });
  if (!onScreen) {
    // Changes a copy, so that assign receives old and new set and emits the field.
    auto expanded = m_expandedFoldAgents;
    expanded.insert(*open);
    assign(m_expandedFoldAgents, expanded, PanelField::expandedFoldAgents);
  }
}

// The flag holds just for this call and makes setFilter skip the defaults, so the stored filter
// remains the user's own choice.
void PanelState::automaticFilter(PanelFilter filter) {
  m_isAutoFiltering = true;
  setFilter(filter);
  m_isAutoFiltering = false;
}

// Looks at all visible groups, whatever the query. A filter picked by the user blocks the jump
// until the next panelOpened. m_didJumpToNeedsYou is set just when a jump was really made, as
// followResults may undo no other.
void PanelState::jumpToNeedsYouIfBroken() {
  const auto& visible = visibleGroups();
  const bool anyBroken = std::any_of(visible.begin(), visible.end(), [](const ServerGroup& group) {
    return group.state == HealthState::broken;
  });
  if (!anyBroken || m_filter == PanelFilter::problems || m_userPickedFilter) {
    return;
  }
  automaticFilter(PanelFilter::problems);
  m_didJumpToNeedsYou = true;
  dropUnlistedSelection();
  dropStaleAgentSelection();
}

// Both caches are dropped before anyone is notified; an observer that read the lists first would
// get groups from the old engine state.
void PanelState::engineChanged() {
  m_visibleGroups.reset();
  m_allAgentSections.reset();
  Batch batch(*this);
  notify(PanelField::results);
  // The card shows the selected group; when that group is gone the card closes itself.
  if (m_isCardOpen && !selectedGroup()) {
    closeCard();
  }
}

// --- Lifecycle --------------------------------------------------------------------------------

void PanelState::panelOpened() {
  Batch batch(*this);
  m_isPanelOpen = true;
  if (std::exchange(m_rowsStale, false)) {
    // Results that came while the panel was closed reached no row: the rows are built now, and
    // observers told that they read differently, as if the results had come this moment (a
    // view that heard only of new rows would take them for a new selection and draw its marks).
    notify(PanelField::results);
  }
  // Coming from the Servers tab this closes the card and clears the selections. If the Agents tab
  // was already set they survive, which is why they are checked again below.
  setTab(PanelTab::agents);
  m_engine.reloadSessionDrops();
  refreshConnectorsIfDue(false, m_now());
  refreshClaudeProjectOff();
  // Both flags are reset before the jump below, which would refuse to run with m_userPickedFilter
  // still set.
  m_userPickedFilter = false;
  m_didJumpToNeedsYou = false;
  // Undo a jump made during the previous opening, without storing anything.
  const PanelFilter stored = panelFilterFromStored(m_defaults->string(Keys::kPanelFilter));
  // If "all" is stored and the last opening jumped to problems, the filter first returns to all;
  // the next call jumps again if a server is still broken.
  if (stored != m_filter) {
    automaticFilter(stored);
  }
  jumpToNeedsYouIfBroken();
  // Checked once the tab and filter are settled, because orderedNames depends on both.
  if (m_selectedName) {
    const auto names = orderedNames();
    if (std::find(names.begin(), names.end(), *m_selectedName) == names.end()) {
      setSelectedName(std::nullopt);
    }
  }
  dropStaleAgentSelection();
  if (m_serverToOpen) {
    // Opening again before the timer fires replaces it, so at most one is pending.
    if (m_askedCardTimer) {
      m_loop.cancel(*m_askedCardTimer);
    }
    // The weak owner guards against a callback that runs after the owner is gone. The timer is
    // forgotten before openAskedCard runs, so nothing later cancels one that has already fired.
    m_askedCardTimer = m_loop.after(std::chrono::milliseconds(250), [this, weak = m_owner.weak()] {
      if (!weak.expired()) {
        m_askedCardTimer.reset();
        openAskedCard();
      }
    });
  }
}

void PanelState::panelClosed() {
  Batch batch(*this);
  m_isPanelOpen = false;
  // Its view is gone with the keyboard it had.
  setUndoHideHasKeyboard(false);
  closeCard();
  setSearchOpen(false);
  // Clearing the query goes through the selection checks. A selection that is still listed stays
  // for the next opening, and the filter is left for panelOpened to restore.
  setQuery("");
  assign(m_askRefusal, std::optional<std::string>(), PanelField::askRefusal);
}

// The batch spans both steps, so the new results and any filter change that follows from them
// belong together.
void PanelState::resultsChanged() {
  Batch batch(*this);
  notify(PanelField::results);
  followResults();
}

// Moves the filter with the results, and just while the panel is open. It returns to all when this
// opening made the jump, the user has not picked a filter and the count has reached 0. On the
// Servers tab the count includes servers an agent asks about, so an open ask can hold the filter
// at problems.
void PanelState::followResults() {
  Batch batch(*this);
  if (!m_isPanelOpen) {
    return;
  }
  jumpToNeedsYouIfBroken();
  if (m_didJumpToNeedsYou && m_filter == PanelFilter::problems && !m_userPickedFilter &&
      needsYouCount() == 0) {
    automaticFilter(PanelFilter::all);
    m_didJumpToNeedsYou = false;
  }
}

// --- Actions ----------------------------------------------------------------------------------

void PanelState::pickFilter(PanelFilter filter) {
  Batch batch(*this);
  // Set for the rest of this opening: later results then neither jump to problems nor return to
  // all.
  m_userPickedFilter = true;
  setFilter(filter);
  dropUnlistedSelection();
  dropStaleAgentSelection();
}

// Either answer records the note as shown. Turning off also stores a window of 0, before
// usageWindowChanged is called, and passes the engine's names in normalized form, where names that
// normalize alike count once.
void PanelState::dismissUsageNote(bool turnOff) {
  Batch batch(*this);
  setShowsUsageNote(false);
  m_defaults->set(Keys::kUsageNoteShown, true);
  if (!turnOff) {
    return;
  }
  m_defaults->set(Keys::kUsageWindow, int64_t{0});
  if (m_usage != nullptr) {
    std::set<std::string> known;
    for (const auto& group : m_engine.groups()) {
      known.insert(normalizedName(group.name));
    }
    m_usage->usageWindowChanged(known);
  }
  notify(PanelField::results);
}

// Closes just when this row is selected and its card is open; a selected row with a closed card
// opens it. The name is set first because openCard does nothing without one.
void PanelState::rowClicked(const std::string& name) {
  Batch batch(*this);
  if (m_selectedName == name && m_isCardOpen) {
    closeCard();
    return;
  }
  setSelectedName(name);
  openCard();
}

void PanelState::openCard() {
  Batch batch(*this);
  if (!m_selectedName) {
    return;
  }
  // The state says open even when there is no panel window; just the showing depends on it.
  assign(m_isCardOpen, true, PanelField::isCardOpen);
  if (m_windows.hasPanelWindow()) {
    m_windows.showCard();
  }
}

// Leaves the selection in place, so callers that want it gone clear it themselves. hideCard is
// called even if the card was already closed.
void PanelState::closeCard() {
  Batch batch(*this);
  assign(m_isCardOpen, false, PanelField::isCardOpen);
  setComparing(false);
  clearPendingSwitchUnlessApplying();
  m_windows.hideCard();
}

void PanelState::openSearch() {
  Batch batch(*this);
  setSearchOpen(true);
  // A counter rather than a flag, so asking again while search is open still gives a new value to
  // react to.
  ++m_searchFocusRequest;
  notify(PanelField::searchFocusRequest);
}

void PanelState::closeSearch() {
  Batch batch(*this);
  setSearchOpen(false);
  setQuery("");
}

// At most one agent is open: with A open, toggling B opens B, and toggling B again leaves none.
// The selected server must then be in the open agent's list, so closing the agent also drops the
// selection.
void PanelState::toggleAgent(const std::string& agent) {
  Batch batch(*this);
  const auto sections = agentSections();
  const auto open = openAgent(sections, m_expandedAgent);
  assign(m_expandedAgent, open == agent ? std::nullopt : std::optional<std::string>(agent),
         PanelField::expandedAgent);
  if (!m_selectedName) {
    return;
  }
  const auto names = agentServerNames(sections, m_expandedAgent);
  if (std::find(names.begin(), names.end(), *m_selectedName) == names.end()) {
    closeCard();
    setSelectedName(std::nullopt);
  }
}

// erase returns 0 when the agent was not in the set, and then it is added. Folding does not drop a
// selected server, since agentServerNames lists folded servers too.
void PanelState::toggleServerFold(const std::string& agent) {
  Batch batch(*this);
  auto expanded = m_expandedFoldAgents;
  if (!expanded.erase(agent)) {
    expanded.insert(agent);
  }
  assign(m_expandedFoldAgents, expanded, PanelField::expandedFoldAgents);
}

// False for an unknown id, an agent without an openable URL or a missing opener. True means the
// URL was handed over, not that a page opened.
bool PanelState::openManagedOnline(const std::string& id) {
  const auto row = ManagedOnline::agent(id);
  const auto url = row ? ManagedOnline::openableURL(*row) : std::nullopt;
  if (!url || m_opener == nullptr) {
    return false;
  }
  m_opener->openURL(*url);
  return true;
}

// --- Derived values ---------------------------------------------------------------------------

const std::vector<ServerGroup>& PanelState::visibleGroups() const {
  // Every derived list starts here, several times per drawing: the partition copies every group,
  // so it is made once per state of the engine.
  if (!m_visibleGroups) {
    m_visibleGroups = ServerGrouping::partition(m_engine.groups(), m_engine.hiddenNames()).visible;
  }
  // The reference points into the cache, which engineChanged resets; do not keep it across an
  // engine change.
  return *m_visibleGroups;
}

const std::vector<AgentSection>& PanelState::allAgentSections() const {
  // Counts, ranks and the footer each ask for every agent's section; built once per engine state.
  if (!m_allAgentSections) {
    // Built with no query and the all filter, so counts and ranks stay the same while the user
    // searches or filters.
    m_allAgentSections =
        AgentSections::build(visibleGroups(), "", PanelFilter::all, m_engine.serverlessAgentsOnPanel());
  }
  return *m_allAgentSections;
}

std::vector<PanelSection> PanelState::sections() const {
  return withAskedServers(PanelSections::build(visibleGroups(), m_engine.pinnedNames(), m_filter, m_query));
}

// Not cached, since query and filter change it. Callers that need it several times keep the
// returned vector.
std::vector<AgentSection> PanelState::agentSections() const {
  return AgentSections::build(visibleGroups(), m_query, m_filter, m_engine.serverlessAgentsOnPanel());
}

// Any query that is more than blanks opens the fold, so matches among turned-off servers are
// visible.
bool PanelState::turnedOffIsOpen() const {
  return m_showsTurnedOff || !Unicode::trimmed(m_query).empty();
}

// The server names that can hold the selection, in display order. A closed turned-off fold is left
// out on the Servers tab, while an agent's folded servers are included.
std::vector<std::string> PanelState::orderedNames() const {
  if (m_tab == PanelTab::agents) {
    const auto sections = agentSections();
    return agentServerNames(sections, openAgent(sections, m_expandedAgent));
  }
  std::vector<std::string> names;
  const bool foldOpen = turnedOffIsOpen();
  for (const auto& section : sections()) {
    if (section.kind == PanelSection::Kind::turnedOff && !foldOpen) {
      continue;
    }
    for (const auto& group : section.groups) {
      names.push_back(group.name);
    }
  }
  return names;
}

// Counts servers on the Servers tab and agents with problems on the Agents tab, regardless of
// query and filter. Servers asked about are added just where they have no rank of their own: 2
// ranked and 1 such asked server give 3.
int PanelState::needsYouCount() const {
  if (m_tab == PanelTab::servers) {
    const auto& visible = visibleGroups();
    const auto ranked = std::count_if(visible.begin(), visible.end(), [](const ServerGroup& group) {
      return PanelSections::needsYouRank(group).has_value();
    });
    return static_cast<int>(ranked + static_cast<std::ptrdiff_t>(askedOutsideNeedsYou(askedKeys()).size()));
  }
  const auto& sections = allAgentSections();
  return static_cast<int>(std::count_if(sections.begin(), sections.end(), [](const AgentSection& section) {
    return !section.problems().empty();
  }));
}

// Counts search matches that the problems filter hides. If three servers match and one of them has
// a rank or is asked about, the result is 2. Asked servers are compared by normalized name.
int PanelState::matchesOutsideFilter() const {
  if (m_filter != PanelFilter::problems || Unicode::trimmed(m_query).empty()) {
    return 0;
  }
  // The filter keeps exactly the servers with a needs-you rank, and those an agent asks about.
  const auto& visible = visibleGroups();
  const std::set<std::string> asked = askedKeys();
  return static_cast<int>(
      std::count_if(visible.begin(), visible.end(), [this, &asked](const ServerGroup& group) {
        return !PanelSections::needsYouRank(group) && !asked.contains(normalizedName(group.name)) &&
               PanelSections::matches(group, m_query);
      }));
}

std::optional<int> PanelState::worstNeedsYouRank() const {
  if (m_tab == PanelTab::servers) {
    return PanelSections::worstNeedsYouRank(visibleGroups());
  }
  return AgentSections::worstRank(allAgentSections());
}

// Searches all engine groups, not just visible ones, so a hidden server is still found. The copy
// returned stays valid when the engine changes.
std::optional<ServerGroup> PanelState::selectedGroup() const {
  if (!m_selectedName) {
    return std::nullopt;
  }
  for (const auto& group : m_engine.groups()) {
    if (group.name == *m_selectedName) {
      return group;
    }
  }
  return std::nullopt;
}

PanelOverview PanelState::overview() const {
  const auto& visible = visibleGroups();
  // Agents, not sections: an agent's file found by the scan counts with the agent.
  const int agents = AgentSections::agentCount(AgentSections::build(visible, "", PanelFilter::all, {}));
  // Connectors kept from before the user turned their listing off count for nothing.
  const bool connectorsOn = m_defaults->boolean(Keys::kIncludeClaudeConnectors)
                                .value_or(AppPreferences::Defaults::kIncludeClaudeConnectors);
  // Switching connectors off passes an empty list and leaves m_connectors itself untouched.
  return PanelOverview::build(
      visible, agents,
      [this](const ServerGroup& group) { return m_engine.hiddenToolCount(group.name, std::nullopt); },
      isChecking(), connectorsOn ? m_connectors : std::vector<ClaudeConnector>());
}

std::vector<ManagedOnlineAgent> PanelState::managedOnline() const {
  std::vector<std::string> agents;
  for (const auto& section : allAgentSections()) {
    agents.push_back(section.agent);
  }
  return ManagedOnline::shown(agents, AppPreferences::loadShowManagedOnline(*m_defaults));
}

std::vector<std::string> PanelState::managedOnlineNames(const ManagedOnlineAgent& agent) const {
  const auto stored = m_defaults->stringDictionary(Keys::kManagedOnlineServerNames);
  if (!stored) {
    return {};
  }
  const auto found = stored->find(agent.id);
  return ManagedOnline::names(found == stored->end() ? std::string() : found->second);
}

// An expanded agent that is missing from the sections counts as not open, but m_expandedAgent
// keeps its name. An agent filtered out by a search is thus open again once the search is cleared.
std::optional<std::string> PanelState::openAgent(const std::vector<AgentSection>& sections,
                                                 const std::optional<std::string>& expanded) {
  if (!expanded) {
    return std::nullopt;
  }
  const bool present = std::any_of(sections.begin(), sections.end(),
                                   [&](const AgentSection& section) { return section.agent == *expanded; });
  return present ? expanded : std::nullopt;
}

// Takes the whole listed vector, not the folded rows. No open agent, or one not in the sections,
// gives an empty list.
std::vector<std::string> PanelState::agentServerNames(const std::vector<AgentSection>& sections,
                                                      const std::optional<std::string>& open) {
  if (!open) {
    return {};
  }
  for (const auto& section : sections) {
    if (section.agent == *open) {
      std::vector<std::string> names;
      for (const auto& server : section.listed) {
        names.push_back(server.name);
      }
      return names;
    }
  }
  return {};
}

} // namespace torvik
