/*
 * Stands in for the application behind a real PanelBridge, so views can be tested on made-up
 * servers. The bridge calls back with actions and keys; these change `m_base` and the public sets
 * such as `hidden` and `pinned`, and `publish` then hands the bridge a view built afresh. `m_base`
 * holds the inputs, while rows and counts are worked out on a copy, so nothing derived can go
 * stale. A test that changes a set directly has to cause a publish before the bridge gets it.
 * `demoGroups` and `group` make the servers to start from.
 */
#include "support/DemoPanel.h"

#include "engine/AgentSections.h"
#include "engine/ServerGrouping.h"
#include "model/DemoData.h"
#include "model/MenuText.h"
#include "panel/AgentSectionTexts.h"
#include "panel/PanelOverview.h"
#include "panel/PanelState.h"
#include "panel/RowCounts.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ShellEnvironment.h"
#include "support/ProcessTestServices.h"
#include "ui/panel/PanelPresenter.h"
#include "ui/panel/ServerRowLook.h"

#include <QString>
#include <algorithm>
#include <map>

namespace torvik::test {

namespace {

// The lambda takes an unsigned char because `std::tolower` is undefined for negative values, which
// a plain char can hold for bytes beyond ASCII.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool contains(const std::string& text, const std::string& query) {
  return lower(text).find(lower(query)) != std::string::npos;
}

// An empty query matches every group. Otherwise the text may sit in the server's name, in the
// agent of a source or in a tool's name, whatever its case.
bool matches(const ServerGroup& group, const std::string& query) {
  if (query.empty() || contains(group.name, query)) {
    return true;
  }
  return std::any_of(group.sources.begin(), group.sources.end(),
                     [&](const GroupSource& s) { return contains(s.agent, query); }) ||
         std::any_of(group.tools.begin(), group.tools.end(),
                     [&](const MCPToolInfo& t) { return contains(t.name, query); });
}

bool needsYou(const ServerGroup& group) {
  return group.needsHelp();
}

// Adds up per source by config id, so a tool hidden in two sources of one group counts twice. A
// source without an entry adds nothing.
int hiddenCount(const ServerGroup& group) {
  int hidden = 0;
  for (const auto& source : group.sources) {
    const auto found = DemoData::hiddenTools().find(source.configID);
    if (found != DemoData::hiddenTools().end()) {
      hidden += static_cast<int>(found->second.size());
    }
  }
  return hidden;
}

// No tools gives empty texts, even if `hidden` is not zero. The unit is compared as a string_view,
// since comparing two char pointers would compare addresses.
CountsText toolCounts(int tools, int hidden, const char* unit) {
  if (tools == 0) {
    return {};
  }
  RowCounts counts;
  counts.tools = tools;
  counts.hidden = hidden;
  counts.unit = std::string_view(unit) == "server" ? RowCounts::Unit::servers : RowCounts::Unit::tools;
  return CountsText{counts.words(), counts.help(), counts.tip()};
}

} // namespace

std::vector<ServerGroup> demoGroups() {
  FakeSystemEnvironment system;
  system.m_home = "/home/ana";
  CloneLauncher launcher;
  ProcProcessTable table;
  ShellEnvironment shell{system, launcher, table};
  PathResolver resolver{system, shell, [](const std::string&) { return false; }};
  GroupingServices services{resolver, {}};
  std::vector<ServerSnapshot> snapshots;
  for (const auto& config : DemoData::configs()) {
    const ProbeResult result = DemoData::probeResult(config.id);
    ServerSnapshot snapshot;
    snapshot.config = config;
    // Being turned off outweighs the probe's result, and the name checked next outweighs both.
    snapshot.state = config.turnedOff ? HealthState::off : result.state;
    if (config.name == "cloudflare-docs") {
      snapshot.state = HealthState::paused;
    }
    snapshot.failureReason = result.failureReason;
    // A probe without a tool list is taken as one with no tools.
    snapshot.tools = result.tools.value_or(std::vector<MCPToolInfo>{});
    snapshots.push_back(snapshot);
  }
  return ServerGrouping::groupByName(snapshots, {}, {}, services);
}

// Makes a group with a single source. Name "docs", two tools, agent "Foo" and reason "timeout"
// give tools tool_0 and tool_1, config id "Foo:docs", path "/home/ana/.foo/mcp.json" and one
// issue. Without a reason there is no issue, even when the state is broken.
ServerGroup group(const std::string& name,
                  HealthState state,
                  int tools,
                  const std::string& agent,
                  std::optional<std::string> reason) {
  ServerGroup g;
  g.name = name;
  g.state = state;
  for (int i = 0; i < tools; ++i) {
    g.tools.push_back(MCPToolInfo{"tool_" + std::to_string(i), ""});
  }
  GroupSource source;
  source.configID = agent + ":" + name;
  source.label = agent;
  source.agent = agent;
  source.path = "/home/ana/." + lower(agent) + "/mcp.json";
  source.state = state;
  source.failureReason = reason;
  g.sources.push_back(source);
  g.sourceLabels = {agent};
  g.variantCount = 1;
  if (reason) {
    g.issues.push_back(ServerIssue{agent, *reason, ""});
  }
  return g;
}

// Both callbacks capture `this`, so the panel must stay at its address for as long as the bridge
// may call them. The bridge has to exist before the closing `publish`, which gives it the first
// view.
DemoPanel::DemoPanel(std::vector<ServerGroup> groups, QString home) : m_groups(std::move(groups)) {
  m_bridge = std::make_unique<PanelBridge>(
      std::move(home), m_icons,
      [this](PanelAction action, const std::string& argument) { return perform(action, argument); },
      m_desktop, m_desktop);
  m_bridge->setKeyHandler([this](int key, int modifiers, const std::string&, bool, bool textHasSelection) {
    return handleKey(key, modifiers, textHasSelection);
  });
  m_base.hasGroups = !m_groups.empty();
  m_base.anyVisible = !m_groups.empty();
  m_base.firstPassDone = true;
  m_base.footerText = "Checked just now";
  m_base.footerTooltip = "All servers checked\nChecked just now";
  publish();
}

// Returns whether the key was taken. Keys that reach the end are logged and published; a copy is
// recorded in `m_desktop.copied` instead and changes no view.
bool DemoPanel::handleKey(int key, int modifiers, bool textHasSelection) {
  if (key == Qt::Key_C && (modifiers & Qt::ControlModifier)) {
    // As the panel does: the selected server's report, unless a text's own selection is copied.
    if (textHasSelection || !m_base.selectedName) {
      return false;
    }
    m_desktop.copied.append(QStringLiteral("report:") + QString::fromStdString(*m_base.selectedName));
    return true;
  }
  const bool agents = m_base.tab == "agents";
  switch (key) {
  // Return and Enter change no state here, but are still logged as taken.
  case Qt::Key_Return:
  case Qt::Key_Enter:
    break;
  case Qt::Key_Left:
  case Qt::Key_Right: {
    const std::vector<AgentListItem> rows = build().agentRows;
    if (!agents || rows.empty()) {
      return false;
    }
    // With no agent selected, the arrow acts on the first agent listed under the present search
    // and filter.
    const std::string target = m_base.selectedAgent.value_or(rows.front().section.agent);
    const std::optional<std::string> open =
        key == Qt::Key_Right ? std::optional<std::string>(target) : std::nullopt;
    // Refused when nothing would change: Right on the agent already open, or Left with none open.
    // Right is also refused while a server is selected.
    if (open == m_base.expandedAgent || (key == Qt::Key_Right && m_base.selectedName)) {
      return false;
    }
    // Left moves the selection to the agent being closed, because the rows of its servers go away.
    // With agent A open and its server x selected, Left selects A and drops x. `expandedAgent` is
    // read here, so it must be overwritten afterwards.
    m_base.selectedAgent = key == Qt::Key_Right ? target : m_base.expandedAgent.value_or(target);
    m_base.selectedName.reset();
    m_base.expandedAgent = open;
    break;
  }
  case Qt::Key_Down:
  case Qt::Key_Up:
    if (agents) {
      moveAgentStop(key == Qt::Key_Down ? 1 : -1);
      break;
    }
    {
      // Takes the names in the order the rows are shown and skips headers and the fold, so the
      // arrows follow the search, the filter and the sections.
      std::vector<std::string> names;
      for (const auto& row : build().serverRows) {
        if (row.kind == ServerListItem::Kind::server) {
          names.push_back(row.group.name);
        }
      }
      // With no server listed the key is taken, but neither logged nor published.
      if (names.empty()) {
        return true;
      }
      m_base.selectedName =
          PanelState::nextSelection(names, m_base.selectedName, key == Qt::Key_Down ? 1 : -1);
    }
    break;
  default:
    return false;
  }
  m_log.append(QStringLiteral("key:") + QString::number(key));
  publish();
  return true;
}

void DemoPanel::moveAgentStop(int step) {
  // The panel state's own stops: each agent, and after the open one its listed servers.
  using Stop = PanelState::AgentStop;
  // The sections come from the built rows, so the stops are those of the agents now listed. The
  // caller publishes after the move.
  std::vector<AgentSection> sections;
  for (const auto& row : build().agentRows) {
    sections.push_back(row.section);
  }
  std::optional<Stop> now;
  if (m_base.selectedName) {
    now = Stop{Stop::Kind::server, *m_base.selectedName};
  } else if (m_base.selectedAgent) {
    now = Stop{Stop::Kind::agent, *m_base.selectedAgent};
  }
  const auto next =
      PanelState::nextSelection(PanelState::agentStops(sections, m_base.expandedAgent), now, step);
  // With no stop to go to, the selection stays as it was.
  if (!next) {
    return;
  }
  // Sets one of the two selections and clears the other, so the next step can tell from them where
  // it starts.
  if (next->kind == Stop::Kind::agent) {
    m_base.selectedName.reset();
    m_base.selectedAgent = next->name;
  } else {
    m_base.selectedAgent.reset();
    m_base.selectedName = next->name;
  }
}

void DemoPanel::publish() {
  m_bridge->setView(build());
}

// Logs each action as "name:argument" before looking at it, so a test can also see those this
// panel does not act on. Such actions return 0 without a publish. The result is 0 as well for the
// handled ones, except the two about problems, which answer the count in `problemCount`.
int DemoPanel::perform(PanelAction action, const std::string& argument) {
  const std::string_view name = PanelBridge::actionName(action);
  m_log.append(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + QLatin1Char(':') +
               QString::fromStdString(argument));
  int result = 0;
  switch (action) {
  case PanelAction::panelClosed:
    m_base.isSearchOpen = false;
    m_base.query.clear();
    break;
  case PanelAction::setTab:
    m_base.tab = argument;
    break;
  case PanelAction::setQuery:
    m_base.query = argument;
    break;
  case PanelAction::openSearch:
    m_base.isSearchOpen = true;
    // Counting up makes a new request visible in the view even when the search is already open.
    ++m_base.searchFocusRequest;
    break;
  case PanelAction::closeSearch:
    m_base.isSearchOpen = false;
    m_base.query.clear();
    break;
  case PanelAction::pickFilter:
    m_base.filter = argument;
    break;
  case PanelAction::toggleTurnedOff:
    showsTurnedOff = !showsTurnedOff;
    break;
  case PanelAction::select:
  case PanelAction::selectByKeys:
    m_base.selectedName = argument;
    m_base.selectedAgent.reset();
    break;
  case PanelAction::toggleAgent:
    m_base.selectedAgent.reset();
    // Naming the open agent closes it; naming another replaces it, so one agent at most is open.
    m_base.expandedAgent =
        m_base.expandedAgent == argument ? std::nullopt : std::optional<std::string>(argument);
    break;
  case PanelAction::welcomeOK:
    m_base.showsWelcome = false;
    break;
  case PanelAction::hide:
    // As the panel state hides: the row goes with its selection, and its undo is offered.
    hidden.insert(argument);
    // A second hide overwrites this name, so undo brings back the latest server and the earlier
    // one stays hidden.
    m_base.undoHideName = argument;
    if (m_base.selectedName == argument) {
      m_base.selectedName.reset();
    }
    break;
  case PanelAction::undoHide:
    if (m_base.undoHideName) {
      hidden.erase(*m_base.undoHideName);
      m_base.undoHideName.reset();
    }
    break;
  case PanelAction::usageNoteOK:
  case PanelAction::usageNoteTurnOff:
    m_base.showsUsageNote = false;
    break;
  case PanelAction::toggleServerFold:
    // `erase` returns how many entries it removed, so zero means the fold was closed and is now
    // opened.
    if (!expandedFold.erase(argument)) {
      expandedFold.insert(argument);
    }
    break;
  case PanelAction::copyAllProblems:
  case PanelAction::countProblems:
    result = problemCount;
    break;
  default:
    return 0;
  }
  publish();
  return result;
}

// Counts with no query and no filter, so the number stays the same while the user searches.
int DemoPanel::agentCount() const {
  return AgentSections::agentCount(AgentSections::build(m_groups, "", PanelFilter::all, {}));
}

// Starts from a copy of `m_base` and leaves the panel unchanged, which lets the key handling call
// it just to learn what is listed.
PanelView DemoPanel::build() const {
  PanelView view = m_base;
  // Spaces around the query are dropped for the servers tab, so a query of spaces alone counts as
  // empty there. `view.query` keeps them.
  const std::string query = ServerRowLook::trimSpaces(view.query);
  const bool problemsOnly = view.filter == "problems";
  std::map<std::string, ServerGroup> byName;
  for (const auto& g : m_groups) {
    byName.emplace(g.name, g);
    // Looks at every group, including those hidden or not matching the query.
    view.hasBroken = view.hasBroken || g.state == HealthState::broken;
  }

  // Servers tab.
  std::vector<const ServerGroup*> needs, pins, rest, off;
  // The first test that fits decides the section, so each group lands in one at most: a pinned
  // server that needs help is listed under "needsYou" and keeps its pin mark. The lists point into
  // `m_groups`, which must not change while the view is built.
  for (const auto& g : m_groups) {
    if (!matches(g, query) || hidden.contains(g.name)) {
      continue;
    }
    if (g.state == HealthState::off) {
      off.push_back(&g);
    } else if (needsYou(g)) {
      needs.push_back(&g);
    } else if (pinned.contains(g.name)) {
      pins.push_back(&g);
    } else {
      rest.push_back(&g);
    }
  }
  view.needsYouCount = static_cast<int>(needs.size());
  // Counts the matches the problems filter leaves out. One match that needs you, two others and
  // one turned off give 3.
  if (problemsOnly && !query.empty()) {
    view.matchesOutsideFilter = static_cast<int>(pins.size() + rest.size() + off.size());
  }
  if (!needs.empty()) {
    view.worstNeedsYouRank = view.hasBroken ? 0 : 1;
  }
  const auto addSection = [&](const char* kind, const char* title,
                              const std::vector<const ServerGroup*>& groups) {
    if (groups.empty()) {
      return;
    }
    const bool isOff = std::string(kind) == "turnedOff";
    // A search opens the fold, so turned off servers that match are shown without a click.
    const bool open = showsTurnedOff || !query.empty();
    ServerListItem head;
    head.kind = isOff ? ServerListItem::Kind::fold : ServerListItem::Kind::header;
    head.key = isOff ? "fold" : std::string("header:") + kind;
    head.title = title;
    head.count = static_cast<int>(groups.size());
    head.isOpen = open;
    view.serverRows.push_back(head);
    // A closed fold still has its head row with the count, but none of its servers.
    if (isOff && !open) {
      return;
    }
    for (const ServerGroup* g : groups) {
      ServerListItem row;
      // The section is part of the key, so a server that moves to another section gets a new key:
      // "pinned|docs" becomes "needsYou|docs".
      row.key = std::string(kind) + "|" + g->name;
      row.group = *g;
      row.isPinned = pinned.contains(g->name);
      row.isSelected = view.selectedName == g->name;
      row.isChecking = checking.contains(g->name);
      row.asksYou = asked.contains(g->name);
      row.counts = toolCounts(static_cast<int>(g->tools.size()), hiddenCount(*g), "tool");
      view.serverRows.push_back(row);
    }
  };
  // The tiles say what the panel's own overview says of these servers.
  view.overview = PanelPresenter::overviewText(PanelOverview::build(
      m_groups, agentCount(), [](const ServerGroup& g) { return hiddenCount(g); }, false, {}));
  addSection("needsYou", "Needs you", needs);
  if (!problemsOnly) {
    addSection("pinned", "Pinned", pins);
    addSection("everythingElse", "All servers", rest);
    addSection("turnedOff", "Turned off", off);
  }

  // Agents tab: the panel state's own sections and words, so a view test sees what the panel shows.
  const auto sections =
      AgentSections::build(m_groups, view.query, problemsOnly ? PanelFilter::problems : PanelFilter::all, {});
  const auto calm = std::find_if(sections.begin(), sections.end(),
                                 [](const AgentSection& section) { return section.problems().empty(); });
  for (const AgentSection& section : sections) {
    AgentListItem item;
    item.key = section.agent;
    item.section = section;
    item.brokenCount = section.brokenCount();
    item.problemText = AgentSections::problemText(section);
    item.emptyLine = AgentSections::emptyLine(section);
    if (section.listed.size() < section.servers.size()) {
      item.restText = AgentSections::restText(section);
    }
    item.problemsReport = MenuText::agentProblems(section, byName);
    item.isOpen = view.expandedAgent == section.agent;
    item.isSelected = view.selectedAgent == section.agent;
    item.isDimmed = problemsOnly && section.problems().empty();
    // Under the problems filter, marks the first agent without problems, unless it heads the list
    // and has nothing above it. Agents A with problems, then B and C without, get a divider above
    // B. The check against `end` must come before `calm` is dereferenced.
    item.dividerAbove =
        problemsOnly && calm != sections.begin() && calm != sections.end() && calm->agent == section.agent;
    item.foldExpanded = expandedFold.contains(section.agent);
    const auto fold =
        AgentSections::ServerFold::shown(section.listed, item.foldExpanded, AgentSections::kFoldLimit);
    item.foldHiddenCount = fold.hiddenCount;
    // Here servers are counted, with the turned off ones as hidden. Unlike `toolCounts`, this also
    // makes texts for an agent with no servers.
    RowCounts counts;
    counts.tools = static_cast<int>(section.servers.size());
    counts.hidden = section.offCount();
    counts.unit = RowCounts::Unit::servers;
    item.counts = CountsText{counts.words(), counts.help(), counts.tip()};
    view.agentRows.push_back(item);
    if (!item.isOpen) {
      continue;
    }
    // The last `belowFold` rows are those under the fold: with 10 rows and 3 below, rows 0 to 6
    // are above and 7 to 9 are marked.
    const std::size_t aboveFold = fold.rows.size() - static_cast<std::size_t>(fold.belowFold);
    for (std::size_t at = 0; at < fold.rows.size(); ++at) {
      const AgentServer& server = fold.rows[at];
      AgentServerItem row;
      row.key = "server:" + server.name;
      row.server = server;
      row.belowFold = at >= aboveFold;
      // A server without a group of that name still gets its row, with group and counts left at
      // their defaults.
      const auto found = byName.find(server.name);
      if (found != byName.end()) {
        row.group = found->second;
        row.counts =
            toolCounts(static_cast<int>(found->second.tools.size()), hiddenCount(found->second), "tool");
      }
      row.isPinned = pinned.contains(server.name);
      row.isSelected = view.selectedName == server.name;
      row.isChecking = checking.contains(server.name);
      view.openAgentRows.push_back(row);
    }
  }

  for (const auto& connector : connectors) {
    view.connectors.push_back(ConnectorItem{connector, std::nullopt, UsageWindow::thirtyDays});
  }
  return view;
}

} // namespace torvik::test
