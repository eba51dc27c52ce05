#pragma once

#include "engine/PanelSections.h"
#include "model/AgentSection.h"
#include "model/PanelFilter.h"
#include "model/SwitchPlan.h"
#include "model/ToolUsage.h"
#include "panel/KeyEvent.h"
#include "panel/KeyedRows.h"
#include "panel/ManagedOnline.h"
#include "panel/PanelAsks.h"
#include "panel/PanelDesktop.h"
#include "panel/PanelEngine.h"
#include "panel/PanelFooter.h"
#include "panel/PanelOverview.h"
#include "panel/PanelRows.h"
#include "panel/PanelUsage.h"
#include "panel/ServerRowActions.h"
#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/Paths.h"
#include "platform/RunThenPost.h"
#include "platform/Signal.h"
#include "platform/UserDefaults.h"
#include "probe/ClaudeConnectors.h"
#include "status/AgentAsk.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unicode/timezone.h>
#include <variant>
#include <vector>

namespace torvik {

/// The two lists the panel shows.
enum class PanelTab { servers, agents };
/// "servers" or "agents".
std::string_view rawValue(PanelTab tab);

/// The observed fields of the panel state; `PanelState::changed` names the one that changed.
/// `results` says that what is derived from the engine (sections, counts, overview, the selected
/// group, the rows) may read differently now.
enum class PanelField {
  asks,
  pendingAskID,
  askRefusal,
  tab,
  filter,
  query,
  isSearchOpen,
  selectedName,
  selectedAgent,
  isCardOpen,
  isComparing,
  pendingSwitch,
  pendingSwitchIDs,
  switchShowsChange,
  switchError,
  isApplyingSwitch,
  switchNotes,
  hiddenTools,
  hiddenToolsGroup,
  untickedPaths,
  showsTurnedOff,
  searchFocusRequest,
  undoHideName,
  checkingNames,
  expandedAgent,
  expandedFoldAgents,
  showsWelcome,
  showsUsageNote,
  claudeProjectOff,
  connectors,
  connectorsNote,
  results,
};

/// The one view model of the tray panel: which tab, filter, search, selection and unfolded
/// agent; the switch preview and its confirmation, agents' asks, the hide undo, the checks the
/// user asked for and the Claude account's connectors. Lists and counts are derived from the
/// engine on every read; the rows the views draw are published as keyed updates.
///
/// Lives on the main loop for the whole run. Views observe `changed()` and the row lists, call
/// the actions, and hand key presses to `handleKey`.
class PanelState final {
public:
  /// Server name to the Claude Code projects that switch it off.
  using ProjectOffMap = std::map<std::string, std::vector<std::string>>;
  /// Asks Claude Code for the account's connectors. Runs on a worker and blocks; ends early (its
  /// child process tree ended) once the token is stopped.
  using ConnectorsLoader = std::function<ClaudeConnectors::LoadResult(std::stop_token)>;
  /// Reads Claude Code's per-project switch-offs. Runs on a worker.
  using ProjectOffLoader = std::function<ProjectOffMap()>;
  /// The Markdown report of all problems of a status document.
  using ErrorReport = std::function<std::string(const TorvikStatus&, Date)>;

  /// The pair of loaders that replace the defaults (demo mode).
  struct StandIns {
    ConnectorsLoader connectors;
    ProjectOffLoader projectOff;
  };
  /// The demo loaders when `isDemo`; none otherwise (the defaults stay).
  static std::optional<StandIns> standIns(bool isDemo, bool isHostingTests);
  /// Runs `claude mcp list` with a 90-second limit; `services` must outlive the loader.
  static ConnectorsLoader defaultConnectorsLoader(const ClaudeConnectors::Services& services,
                                                  std::string claudeJSONPath);
  /// Reads the switch-offs from Claude Code's user file in the agent catalogue of `paths`.
  static ProjectOffLoader defaultProjectOffLoader(Paths paths);

  /// What the state works with. Everything must outlive the state.
  struct Services {
    Loop& loop;
    Executor& executor;
    PanelEngine& engine;
    std::shared_ptr<UserDefaults> defaults;
    Clipboard& clipboard;
    PanelWindows& windows;
    ConnectorsLoader loadConnectors;
    ProjectOffLoader loadClaudeProjectOff;
    /// Opens the online services' pages; none: their rows open nothing.
    DesktopOpener* opener = nullptr;
    /// The report "Copy All Problems" copies; none: the error report (ErrorExport).
    ErrorReport errorReport;
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
    std::function<std::unique_ptr<icu::TimeZone>()> timeZone = [] {
      return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    };
  };

  /// Reads "panelFilter"; starts nothing.
  explicit PanelState(Services services);
  /// Stops the connector query (its child process tree is ended) and every timer.
  ~PanelState();
  PanelState(const PanelState&) = delete;
  PanelState& operator=(const PanelState&) = delete;

  /// Told after an observed field changed to a different value.
  Signal<PanelField>& changed() { return m_changed; }
  /// A field only the detail card and the ask window draw: no row or word of the panel reads it.
  static bool drawnOnlyByTheCard(PanelField field);
  /// A field the panel's rows show only as their selection mark.
  static bool onlyMarksRows(PanelField field);

  // Neighbours the app shell sets after creation.

  /// The usage counts the rows show; none: no row shows calls.
  void setUsage(PanelUsage* usage);
  /// The ask center (none in demo mode).
  void setAsks(PanelAsks* asks);
  PanelAsks* asks() const { return m_asks; }
  /// Closes the panel; set while the panel is hosted in a window that can close itself.
  std::function<void()> requestClose;

  // Observed fields.

  PanelTab tab() const { return m_tab; }
  void setTab(PanelTab tab);
  PanelFilter filter() const { return m_filter; }
  /// The user's (or a view binding's) filter: stored under "panelFilter" even when unchanged.
  void setFilter(PanelFilter filter);
  const std::string& query() const { return m_query; }
  void setQuery(const std::string& query);
  bool isSearchOpen() const { return m_isSearchOpen; }
  void setSearchOpen(bool open);
  const std::optional<std::string>& selectedName() const { return m_selectedName; }
  void setSelectedName(const std::optional<std::string>& name);
  const std::optional<std::string>& selectedAgent() const { return m_selectedAgent; }
  void setSelectedAgent(const std::optional<std::string>& agent);
  bool isCardOpen() const { return m_isCardOpen; }
  bool isComparing() const { return m_isComparing; }
  void setComparing(bool comparing);
  bool showsTurnedOff() const { return m_showsTurnedOff; }
  void setShowsTurnedOff(bool shows);
  int searchFocusRequest() const { return m_searchFocusRequest; }
  const std::optional<std::string>& expandedAgent() const { return m_expandedAgent; }
  const std::set<std::string>& expandedFoldAgents() const { return m_expandedFoldAgents; }
  const std::optional<std::string>& undoHideName() const { return m_undoHideName; }
  const std::set<std::string>& checkingNames() const { return m_checkingNames; }
  bool showsWelcome() const { return m_showsWelcome; }
  void setShowsWelcome(bool shows);
  bool showsUsageNote() const { return m_showsUsageNote; }
  void setShowsUsageNote(bool shows);
  bool isPanelOpen() const { return m_isPanelOpen; }

  // The switch preview.

  const std::optional<SwitchPlan>& pendingSwitch() const { return m_pendingSwitch; }
  const std::optional<std::set<std::string>>& pendingSwitchIDs() const { return m_pendingSwitchIDs; }
  bool switchShowsChange() const { return m_switchShowsChange; }
  void setSwitchShowsChange(bool shows);
  const std::optional<std::string>& switchError() const { return m_switchError; }
  bool isApplyingSwitch() const { return m_isApplyingSwitch; }
  const std::map<std::string, std::string>& switchNotes() const { return m_switchNotes; }
  const std::map<std::string, std::set<std::string>>& hiddenTools() const { return m_hiddenTools; }
  const std::optional<std::string>& hiddenToolsGroup() const { return m_hiddenToolsGroup; }
  const std::set<std::string>& untickedPaths() const { return m_untickedPaths; }
  void setUntickedPaths(const std::set<std::string>& paths);
  const std::optional<std::string>& pendingAskID() const { return m_pendingAskID; }
  /// Why no plan could be made from the last ask the user said yes to (a name holds line
  /// breaks, a tool ask names no tool); the ask still waits. Cleared by the next answer and when
  /// the panel closes.
  const std::optional<std::string>& askRefusal() const { return m_askRefusal; }
  const std::optional<std::string>& serverToOpen() const { return m_serverToOpen; }

  // The Claude account.

  const std::vector<ClaudeConnector>& connectors() const { return m_connectors; }
  const std::optional<std::string>& connectorsNote() const { return m_connectorsNote; }
  /// Claude Code's calls of an account connector in the usage window; none when counting is off,
  /// there is no usage store or nothing was counted.
  std::optional<int64_t> connectorCalls(const ClaudeConnector& connector, Date now) const;
  /// The usage window as stored.
  UsageWindow usageWindow() const;
  const ProjectOffMap& claudeProjectOff() const { return m_claudeProjectOff; }
  /// A connector query runs.
  bool isAskingConnectors() const { return m_connectorsQuery.has_value(); }

  // Derived values, computed on every read.

  /// The engine's groups without the hidden ones (a hidden server that breaks stays visible);
  /// kept until the engine reports a change.
  const std::vector<ServerGroup>& visibleGroups() const;
  /// The Servers tab's sections for the current filter and query.
  std::vector<PanelSection> sections() const;
  /// The agent sections for the current query and filter.
  std::vector<AgentSection> agentSections() const;
  /// Every agent's section, whatever the query and filter; kept until the engine reports a change.
  const std::vector<AgentSection>& allAgentSections() const;
  /// The turned-off fold is open, or a non-blank query opens it.
  bool turnedOffIsOpen() const;
  /// The server names in the order their rows stand (the keyboard's order).
  std::vector<std::string> orderedNames() const;
  /// What needs the user, counted for the current tab.
  int needsYouCount() const;
  /// The servers the search finds that the needs-you filter leaves out of the Servers tab; 0 with
  /// every server shown or a blank search.
  int matchesOutsideFilter() const;
  /// The lowest needs-you rank for the current tab; tints the filter toggle.
  std::optional<int> worstNeedsYouRank() const;
  /// The first group (hidden ones included) named exactly `selectedName`.
  std::optional<ServerGroup> selectedGroup() const;
  /// The overview tiles.
  PanelOverview overview() const;
  /// A check of all servers runs, or the engine's first pass has not ended.
  bool isChecking() const;
  /// The footer's status line and its help text at `now`.
  PanelFooter footer(Date now) const;
  /// The online services the Agents tab lists now.
  std::vector<ManagedOnlineAgent> managedOnline() const;
  /// The server names the user typed for a service.
  std::vector<std::string> managedOnlineNames(const ManagedOnlineAgent& agent) const;
  /// The ask the pending plan answers, while it waits.
  std::optional<AgentAsk> pendingAsk() const;
  /// An ask's reason as the views show it: quoted, and masked with the secret values of the
  /// asked server's entries.
  std::string askReason(const AgentAsk& ask) const;
  /// Switches can be planned and written (false in demo mode).
  bool switchesEnabled() const { return m_engine.switchesEnabled(); }
  /// The user pinned the server.
  bool isPinned(const std::string& name) const;
  /// The calls of each of the server's tools (by normalized tool name) in the usage window; none
  /// when nothing is counted.
  std::optional<std::map<std::string, ToolUsage>> toolUsage(const std::string& server, Date now) const;

  /// `expanded` when some section is that agent, else none.
  static std::optional<std::string> openAgent(const std::vector<AgentSection>& sections,
                                              const std::optional<std::string>& expanded);
  /// The listed servers of the open agent's section; empty without one.
  static std::vector<std::string> agentServerNames(const std::vector<AgentSection>& sections,
                                                   const std::optional<std::string>& open);

  // Rows for the views, published as keyed updates after every change.

  KeyedRows<ServerListRow>& serverRows() { return m_serverRows; }
  KeyedRows<AgentListRow>& agentRows() { return m_agentRows; }
  /// The shown servers of the unfolded agent.
  KeyedRows<AgentServerRow>& openAgentRows() { return m_openAgentRows; }
  KeyedRows<ConnectorRow>& connectorRows() { return m_connectorRows; }
  KeyedRows<ManagedOnlineRow>& managedOnlineRows() { return m_managedOnlineRows; }

  // Lifecycle, called by the panel's root view.

  /// Every time the panel is shown.
  void panelOpened();
  /// Every time the panel disappears: closes the card and the search. A running connector query
  /// goes on and keeps its answer.
  void panelClosed();
  /// Something the rows show changed outside the engine (new usage counts): the rows are built
  /// again, and the automatic filter follows the results.
  void resultsChanged();

  // Actions of the views.

  /// The user chose a filter; stored, and no automatic filter change follows in this opening.
  void pickFilter(PanelFilter filter);
  /// The usage note's buttons; with `turnOff` usage counting is switched off.
  void dismissUsageNote(bool turnOff);
  /// A click on a server row.
  void rowClicked(const std::string& name);
  void openCard();
  void closeCard();
  /// Shows the search field and asks for the focus in it.
  void openSearch();
  /// Hides the search field and empties the query.
  void closeSearch();
  /// Unfolds the agent (folding any other) or folds it.
  void toggleAgent(const std::string& agent);
  /// Shows all or only the first servers of an unfolded agent.
  void toggleServerFold(const std::string& agent);
  /// Opens an online service's page; only its constant https address is ever opened.
  bool openManagedOnline(const std::string& id);

  // Keyboard.

  /// One key press; true when the panel handled it (the view then consumes it).
  bool handleKey(const KeyEvent& event);
  /// Closes one layer; false when nothing was left to close.
  bool handleEscape();
  /// Moves the selection by rows (+1 down, -1 up).
  void moveSelection(int step);
  /// The same in the Agents tab, over agent and server stops.
  void moveAgentStop(int step);
  /// Unfolds (`open`) or folds the agent from the keyboard; true when something happened.
  bool openAgentFromKeyboard(bool open);

  /// A keyboard stop of the Agents tab: an agent's row or a server row of the unfolded agent.
  struct AgentStop {
    enum class Kind { agent, server };
    Kind kind = Kind::agent;
    std::string name;
    bool operator==(const AgentStop&) const = default;
  };
  /// Every agent, and after the open one its listed servers, in the order they show unfolded.
  static std::vector<AgentStop> agentStops(const std::vector<AgentSection>& sections,
                                           const std::optional<std::string>& open);
  /// The item `step` away from `current`, held to the list's ends; the first item when `current`
  /// is none or not in the list; none for an empty list.
  template <class Item>
  static std::optional<Item>
  nextSelection(const std::vector<Item>& items, const std::optional<Item>& current, int step);
  /// What Command-C copies for a group: the error report of a failing group, else its details.
  std::string copyText(const ServerGroup& group, Date now) const;

  // Row actions.

  ServerRowActions rowActions(const std::string& name);
  /// Hides the server, offering an undo for five seconds; longer while "Undo hide" has the keyboard.
  void hide(const std::string& name);
  /// Brings back the server hidden last, pinned again when it was.
  void undoHide();
  /// Whether "Undo hide" has the keyboard: the offer stays while it has, and for a few seconds after
  /// it leaves, so that a Return on it a moment late still undoes rather than acts elsewhere.
  void setUndoHideHasKeyboard(bool has);
  /// How long the offer stays at least once the keyboard has left "Undo hide".
  static constexpr std::chrono::seconds kUndoAfterKeyboard{3};
  void togglePause(const std::string& name);
  /// Checks the server again, marking its row until the check has ended.
  void checkAgain(const std::string& name);
  /// The footer's "Check all servers now": nothing while a check runs; otherwise a check of all
  /// servers, after which the account's connectors are asked for again.
  void checkAllServers();
  /// Copies the report of all problems; returns how many there are (nothing is copied for 0).
  int copyAllProblems(Date now);
  /// How many problems "Copy All Problems" would copy now, from the engine's status snapshot.
  int problemCount(Date now) const;
  /// The ask-an-agent prompt of a server that needs something; none otherwise.
  std::optional<std::string> askAgentText(const std::string& name, Date now) const;
  /// Copies the prompt; true when there was one.
  bool copyAskAgentText(const std::string& name);
  /// Copies the server's error report (masked, what servers and configs wrote fenced); true when
  /// the server is known.
  bool copyErrorReport(const std::string& name);
  /// Copies a config file's path.
  void copyPath(const std::string& path);
  /// Shows a config file in the file manager; `shown` is told whether anything could.
  void revealPath(const std::string& path, DesktopOpener::Shown shown = {});
  /// Opens a config file in its editor (the view has asked the user first).
  void openPath(const std::string& path);

  // The Claude account's connectors and Claude Code's per-project switch-offs.

  /// Asks Claude Code again when the feature is on, no query runs and the last answer is 30
  /// minutes old (or `force`); when the feature is off, stops a running query and forgets
  /// everything.
  void refreshConnectorsIfDue(bool force, Date now);
  /// Reads the per-project switch-offs again in the background.
  void refreshClaudeProjectOff();
  /// "This list is from 14:05." or "This list is from 3 Mar, 14:05."
  static std::string listAge(Date date, Date now, const icu::TimeZone& zone);
  /// The note under Claude Code's user-wide entry of a server that some projects switch off.
  std::optional<std::string> projectOffNote(const std::string& server, const GroupSource& source) const;

  // Switches and agents' asks.

  /// Plans turning the server off or on, in one source or (none) every instance.
  void askSwitch(const std::string& name, const std::optional<GroupSource>& source, bool turnOn);
  /// Plans setting the tool filter up or removing it.
  void askFilter(const std::string& name, bool setUp);
  /// Plans hiding and showing tools in every instance.
  void askTools(const std::string& name,
                const std::vector<std::string>& hide,
                const std::vector<std::string>& show);
  /// The card's tools section appeared: loads what each instance hides.
  void loadHiddenTools(const std::string& name);
  /// The sheet's cancel: drops the preview unless it is being written.
  void cancelSwitch();
  /// A tick of the preview: leaves the file out of a tool plan, or takes it in again.
  void toggleTick(const std::string& path);
  /// Writes the pending plan (its unticked files left out of a tool plan).
  void confirmSwitch();
  /// A tool plan without the unticked files; any other plan unchanged.
  static SwitchPlan ticked(const SwitchPlan& plan, const std::set<std::string>& unticked);
  /// The user's words for a failed write, naming the file by its first agent, or by its own name
  /// where no change names an agent for it.
  static std::string switchErrorText(const SwitchWriter::WriteError& error, const SwitchPlan& plan);
  /// The user answered an agent's ask. A no is recorded as no; a yes plans the waiting ask
  /// against the engine now: a plan with nothing in it (already as asked, or the server is gone)
  /// completes the ask, any other is shown for confirmation with its changes, skipped agents and
  /// problems. An ask no plan can be made from keeps waiting (see askRefusal).
  void answerAsk(const AgentAsk& ask, bool yes);
  /// The notification of an ask was opened: selects its server and opens its card now, or when
  /// the panel has opened.
  void showAsk(const std::string& server);
  /// Opens the card remembered by showAsk.
  void openAskedCard();
  /// Forgets the card remembered by showAsk (the ask went to the ask window instead).
  void clearServerToOpen() { m_serverToOpen.reset(); }

private:
  class Batch;
  friend class Batch;

  // The servers agents' waiting asks are about (PanelStateAsked.cpp).
  /// The normalized names of the servers an agent's waiting ask is about.
  std::set<std::string> askedKeys() const;
  /// The sections with every server an ask waits on, hidden ones too, under "Needs you" after
  /// those that need the user for their state, as the query finds them.
  std::vector<PanelSection> withAskedServers(std::vector<PanelSection> sections) const;
  /// The groups (hidden ones included) that an ask waits on and whose state puts them nowhere
  /// under "Needs you".
  std::vector<ServerGroup> askedOutsideNeedsYou(const std::set<std::string>& asked) const;

  // Field writes (PanelState.cpp).
  template <class T> bool assign(T& field, T value, PanelField which);
  void notify(PanelField field);
  void dropUnlistedSelection();
  void dropStaleAgentSelection();
  void expandFoldIfHidden(const std::optional<std::string>& name);
  void automaticFilter(PanelFilter filter);
  void jumpToNeedsYouIfBroken();
  void followResults();
  void clearPendingSwitchUnlessApplying();
  void engineChanged();

  // Rows (PanelStateRows.cpp).
  void publish();
  /// Only the selection moved: marks the rows anew, building none.
  void publishSelection();
  std::vector<ServerListRow> buildServerRows() const;
  void buildAgentRows(std::vector<AgentListRow>& agents, std::vector<AgentServerRow>& servers) const;

  // Connectors (PanelStateConnectors.cpp).
  void startConnectorQuery();
  void waitThenAskConnectors(int stepsLeft);
  void connectorsAnswered(const ClaudeConnectors::LoadResult& result);
  void cancelConnectorQuery();
  void loadSavedConnectors();
  void forgetConnectors();
  std::optional<Date> storedDate(std::string_view key) const;

  // Row actions (PanelStateActions.cpp).
  /// Ends the undo offer at `m_undoEnds`, or once the keyboard leaves "Undo hide" after that.
  void scheduleUndoEnd();

  // Switches (PanelStateSwitches.cpp).
  void startPlan();
  void showPlan(SwitchPlan plan);
  void switchWritten(const SwitchPlan& plan, const SwitchWriter::Outcome& outcome);

  Loop& m_loop;
  Executor& m_executor;
  PanelEngine& m_engine;
  const std::shared_ptr<UserDefaults> m_defaults;
  Clipboard& m_clipboard;
  PanelWindows& m_windows;
  DesktopOpener* m_opener;
  ErrorReport m_errorReport;
  std::function<Date()> m_now;
  std::function<std::unique_ptr<icu::TimeZone>()> m_timeZone;
  ConnectorsLoader m_loadConnectors;
  ProjectOffLoader m_loadClaudeProjectOff;
  PanelUsage* m_usage = nullptr;
  PanelAsks* m_asks = nullptr;
  Signal<PanelField> m_changed;
  Signal<>::Connection m_engineConnection = 0;
  Signal<>::Connection m_asksConnection = 0;

  std::optional<std::string> m_pendingAskID;
  std::optional<std::string> m_askRefusal;
  std::optional<std::string> m_serverToOpen;
  PanelTab m_tab = PanelTab::agents;
  PanelFilter m_filter = PanelFilter::all;
  std::string m_query;
  bool m_isSearchOpen = false;
  std::optional<std::string> m_selectedName;
  std::optional<std::string> m_selectedAgent;
  bool m_isCardOpen = false;
  bool m_isComparing = false;
  std::optional<SwitchPlan> m_pendingSwitch;
  std::optional<std::set<std::string>> m_pendingSwitchIDs;
  bool m_switchShowsChange = false;
  std::optional<std::string> m_switchError;
  bool m_isApplyingSwitch = false;
  std::map<std::string, std::string> m_switchNotes;
  std::map<std::string, std::set<std::string>> m_hiddenTools;
  std::optional<std::string> m_hiddenToolsGroup;
  std::set<std::string> m_untickedPaths;
  bool m_showsTurnedOff = false;
  int m_searchFocusRequest = 0;
  std::optional<std::string> m_undoHideName;
  std::set<std::string> m_checkingNames;
  std::optional<std::string> m_expandedAgent;
  std::set<std::string> m_expandedFoldAgents;
  std::optional<Loop::TimerId> m_undoTimer;
  /// When the undo offer ends unless "Undo hide" has the keyboard then.
  Loop::Clock::time_point m_undoEnds;
  bool m_undoHasKeyboard = false;
  bool m_undoHideWasPinned = false;
  bool m_isAutoFiltering = false;
  bool m_isPanelOpen = false;
  bool m_userPickedFilter = false;
  bool m_didJumpToNeedsYou = false;
  bool m_showsWelcome = false;
  bool m_showsUsageNote = false;
  ProjectOffMap m_claudeProjectOff;
  std::vector<ClaudeConnector> m_connectors;
  std::optional<std::string> m_connectorsNote;
  /// The running connector query: its stop source, which also ends Claude Code's process tree.
  std::optional<std::stop_source> m_connectorsQuery;
  std::optional<Loop::TimerId> m_connectorsWaitTimer;
  std::optional<Loop::TimerId> m_askedCardTimer;

  // Published rows and what resultsChanged() last saw.
  KeyedRows<ServerListRow> m_serverRows;
  KeyedRows<AgentListRow> m_agentRows;
  KeyedRows<AgentServerRow> m_openAgentRows;
  KeyedRows<ConnectorRow> m_connectorRows;
  KeyedRows<ManagedOnlineRow> m_managedOnlineRows;
  int m_batchDepth = 0;
  bool m_rowsDirty = false;
  bool m_rowsStale = false; ///< changes came while the panel was closed: its rows are built on opening
  bool m_selectionDirty = false;
  /// The visible groups since the engine's last change; none once it changed.
  mutable std::optional<std::vector<ServerGroup>> m_visibleGroups;
  /// Every agent's section of the visible groups, unfiltered; none once the engine changed.
  mutable std::optional<std::vector<AgentSection>> m_allAgentSections;
  std::optional<std::pair<bool, int>> m_lastResults;

  OwnerGuard m_owner; ///< last: work that finishes after the state is gone is dropped
};

template <class Item>
std::optional<Item>
PanelState::nextSelection(const std::vector<Item>& items, const std::optional<Item>& current, int step) {
  if (items.empty()) {
    return std::nullopt;
  }
  if (current) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == *current) {
        const auto last = static_cast<long>(items.size()) - 1;
        const long target = std::clamp(static_cast<long>(i) + step, 0L, last);
        return items[static_cast<std::size_t>(target)];
      }
    }
  }
  return items.front();
}

} // namespace torvik
