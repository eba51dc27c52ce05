/*
 * Turns the panel's drawn state into what QML can bind to, and the views' named clicks into calls
 * on one callback. setView takes a whole PanelView, fills a keyed model per list and one map for
 * the rest, then signals; setSelection later patches the same rows in place. Both work on m_panel,
 * the kept copy of the last view, whose rows must stay in step with the models by index. Copying
 * one server's errors or one agent's problems is answered from that copy and scrubbed before it
 * reaches the clipboard.
 */
#include "ui/panel/PanelBridge.h"

#include "masking/SecretMask.h"
#include "model/MenuText.h"
#include "probe/ClaudeConnectors.h"
#include "ui/base/QtText.h"
#include "ui/panel/EmptyStates.h"
#include "ui/panel/PanelRowMaps.h"
#include "ui/panel/ServerRowLook.h"

#include <QPointer>
#include <array>
#include <utility>

namespace torvik {

namespace {

using QtText::text;

// Ties the names used by the views to the actions, read forwards by perform and backwards by
// actionName. The size is written out and must grow with the list: too small does not compile, and
// too large leaves entries with an empty name that stand for the first enumerator, panelOpened.
constexpr std::array<std::pair<std::string_view, PanelAction>, 31> kActions{{
    {"panelOpened", PanelAction::panelOpened},
    {"panelClosed", PanelAction::panelClosed},
    {"refreshFooter", PanelAction::refreshFooter},
    {"setTab", PanelAction::setTab},
    {"setQuery", PanelAction::setQuery},
    {"openSearch", PanelAction::openSearch},
    {"closeSearch", PanelAction::closeSearch},
    {"pickFilter", PanelAction::pickFilter},
    {"toggleTurnedOff", PanelAction::toggleTurnedOff},
    {"select", PanelAction::select},
    {"selectByKeys", PanelAction::selectByKeys},
    {"moveSelection", PanelAction::moveSelection},
    {"checkAgain", PanelAction::checkAgain},
    {"hide", PanelAction::hide},
    {"togglePause", PanelAction::togglePause},
    {"allowFile", PanelAction::allowFile},
    {"togglePin", PanelAction::togglePin},
    {"markIntended", PanelAction::markIntended},
    {"unmarkIntended", PanelAction::unmarkIntended},
    {"askAgent", PanelAction::askAgent},
    {"toggleAgent", PanelAction::toggleAgent},
    {"toggleServerFold", PanelAction::toggleServerFold},
    {"checkAll", PanelAction::checkAll},
    {"undoHide", PanelAction::undoHide},
    {"undoHideKeyboard", PanelAction::undoHideKeyboard},
    {"copyAllProblems", PanelAction::copyAllProblems},
    {"countProblems", PanelAction::countProblems},
    {"usageNoteOK", PanelAction::usageNoteOK},
    {"usageNoteTurnOff", PanelAction::usageNoteTurnOff},
    {"welcomeOK", PanelAction::welcomeOK},
    {"openManagedOnline", PanelAction::openManagedOnline},
}};

// The keys are present even when a text is empty, so a view reads an empty string and not
// undefined.
QVariantMap emptyMap(const EmptyStates::EmptyState& state) {
  return {{QStringLiteral("title"), text(state.title)},
          {QStringLiteral("detail"), text(state.detail)},
          {QStringLiteral("action"), text(state.action)},
          {QStringLiteral("spoken"), text(state.spoken)}};
}

// Numbers and flags go over as they are, so a view can compare them, while the sentences arrive
// already worded and are not put together here.
QVariantMap overviewMap(const OverviewText& o) {
  return {{QStringLiteral("inUse"), o.inUse},
          {QStringLiteral("toolsOff"), o.toolsOff},
          {QStringLiteral("toolsTotal"), o.toolsTotal},
          {QStringLiteral("needYou"), o.needYou},
          {QStringLiteral("hasBroken"), o.hasBroken},
          {QStringLiteral("needLine"), text(o.needLine)},
          {QStringLiteral("checkingLine"), text(o.checkingLine)},
          {QStringLiteral("inUseLine"), text(o.inUseLine)},
          {QStringLiteral("toolsOffLine"), text(o.toolsOffLine)},
          {QStringLiteral("toolsOffSpoken"), text(o.toolsOffSpoken)}};
}

// These names are the roles a delegate can bind to. setSelection writes "isSelected" by name, so
// the server, agent and agent-server lists must keep that role.
const QList<QByteArray> kServerRoles{
    "kind",       "title",     "count",    "isOpen",     "help",       "spoken",  "name",    "iconKind",
    "iconName",   "badge",     "word",     "reason",     "noteRole",   "trouble", "noTools", "countsText",
    "countsHelp", "countsTip", "isPinned", "isSelected", "isChecking", "asksYou", "menu"};
const QList<QByteArray> kAgentRoles{
    "label",     "displayName", "mark",         "problemText",  "hasServers", "countsText",      "countsHelp",
    "isOpen",    "isSelected",  "isDimmed",     "dividerAbove", "callsLine",  "emptyLine",       "restText",
    "foldTitle", "foldHelp",    "foldExpanded", "paths",        "shortPaths", "canCopyProblems", "countsTip"};
// One list of roles serves both halves of the open agent's rows, above and below the fold, so a
// row offers the same roles in either model.
const QList<QByteArray> kAgentServerRoles{"name",       "markState",  "note",     "noteRole",   "noTools",
                                          "countsText", "countsHelp", "isPinned", "isSelected", "isChecking",
                                          "hasMenu",    "menu",       "countsTip"};
// There is no "isSelected" here or in the managed roles: setSelection does not touch these rows,
// and they change through setView alone.
const QList<QByteArray> kConnectorRoles{"name",     "host",           "markState",   "phrase",
                                        "trailing", "trailingIsWord", "trailingBad", "help"};
const QList<QByteArray> kManagedRoles{"name", "names", "help", "spoken"};

} // namespace

// The members are built in the order the header declares them, so m_home is already filled when
// m_paths takes its text. The reveal handler reads m_paths when it is called, not while m_paths is
// still being made.
PanelBridge::PanelBridge(QString home,
                         ServerIcons& icons,
                         Perform perform,
                         Clipboard& clipboard,
                         DesktopOpener& opener,
                         QObject* parent)
    : QObject(parent), m_home(std::move(home)), m_icons(icons), m_perform(std::move(perform)),
      m_clipboard(clipboard),
      m_paths(std::make_unique<ConfigPathActions>(
          m_home.toStdString(),
          ConfigPathActions::Handlers{[this, &opener](const std::string& path) {
                                        // The panel says so when nothing could show the file.
                                        opener.revealFileThen(
                                            path, [paths = QPointer(m_paths.get()), path](bool shown) {
                                              // Should the answer come after m_paths is destroyed,
                                              // the QPointer is null and the answer is dropped.
                                              if (!shown && paths) {
                                                paths->revealFailed(path);
                                              }
                                            });
                                      },
                                      [&clipboard](const std::string& text) { clipboard.setText(text); },
                                      [&opener](const std::string& path) { opener.openFile(path); }})),
      m_serverRows(std::make_unique<KeyedListModel>(kServerRoles)),
      m_agentRows(std::make_unique<KeyedListModel>(kAgentRoles)),
      m_openAgentRows(std::make_unique<KeyedListModel>(kAgentServerRoles)),
      m_moreAgentRows(std::make_unique<KeyedListModel>(kAgentServerRoles)),
      m_connectorRows(std::make_unique<KeyedListModel>(kConnectorRoles)),
      m_managedOnlineRows(std::make_unique<KeyedListModel>(kManagedRoles)) {
  // An empty view gives m_view its full set of keys at once, so bindings made before the first
  // real state find values instead of undefined.
  setView(PanelView{});
}

PanelBridge::~PanelBridge() = default;

void PanelBridge::setHasTray(bool hasTray) {
  if (hasTray == m_hasTray) {
    return;
  }
  // Stored before the signal, because a binding reads hasTray() again while the signal is being
  // handled.
  m_hasTray = hasTray;
  Q_EMIT hasTrayChanged();
}

// Builds the rows first, then fills the models, then replaces m_view and signals. A view that
// reacts to viewChanged thus finds the new rows already in the models.
void PanelBridge::setView(const PanelView& panel) {
  m_panel = panel;
  const bool problems = panel.filter == "problems";

  // One model row per item and in the same order, headers and folds included: setSelection uses
  // the index in m_panel.serverRows as the row number in the model.
  QList<QVariantMap> servers;
  for (const auto& item : panel.serverRows) {
    servers.append(PanelRowMaps::serverRow(item, m_icons));
  }
  QList<QVariantMap> agents;
  for (const auto& item : panel.agentRows) {
    agents.append(PanelRowMaps::agentRow(item, m_home));
  }
  // The split keeps the order within each part; setSelection later counts its way through
  // openAgentRows by the same belowFold flag.
  QList<QVariantMap> agentServers;
  QList<QVariantMap> moreAgentServers;
  for (const auto& item : panel.openAgentRows) {
    (item.belowFold ? moreAgentServers : agentServers).append(PanelRowMaps::agentServerRow(item));
  }
  // With the problems filter only the connectors that fail or need a sign-in are listed, and
  // the online services not at all.
  QList<QVariantMap> connectors;
  for (const auto& item : panel.connectors) {
    const auto state = item.connector.state;
    if (!problems || state == ClaudeConnector::State::failing ||
        state == ClaudeConnector::State::needsSignIn) {
      connectors.append(PanelRowMaps::connectorRow(item));
    }
  }
  QList<QVariantMap> managed;
  if (!problems) {
    for (const auto& item : panel.managedOnline) {
      managed.append(PanelRowMaps::managedOnlineRow(item));
    }
  }
  // The section needs a row or, without the problems filter, a note. With no connectors but a note
  // it shows under the filter for all servers and not under "problems"; with one failing connector
  // it shows under both; with the preference off, under neither.
  const bool showsClaude =
      panel.includeClaudeConnectors && (!connectors.isEmpty() || (panel.connectorsNote && !problems));
  const QString note = panel.connectorsNote
                           ? text(*panel.connectorsNote)
                           : QStringLiteral("Best effort. Needs Claude Code signed in with a ") +
                                 text(ClaudeConnectors::kWebServiceName) + QStringLiteral(" account.");

  m_serverRows->assign(std::move(servers));
  m_agentRows->assign(std::move(agents));
  m_openAgentRows->assign(std::move(agentServers));
  m_moreAgentRows->assign(std::move(moreAgentServers));
  m_connectorRows->assign(connectors);
  // Passed without a move, because showsManaged below still asks whether the list is empty.
  m_managedOnlineRows->assign(managed);

  // Replaced as a whole, so a key left out here would vanish from the views. A worstRank of -1
  // stands for no rank, and showsAccounts treats a query that trims to nothing as no query.
  m_view = {{QStringLiteral("inGlassPanel"), panel.inGlassPanel},
            {QStringLiteral("tab"), text(panel.tab)},
            {QStringLiteral("filter"), text(panel.filter)},
            {QStringLiteral("query"), text(panel.query)},
            {QStringLiteral("isSearchOpen"), panel.isSearchOpen},
            {QStringLiteral("searchFocusRequest"), panel.searchFocusRequest},
            {QStringLiteral("selectedName"), text(panel.selectedName)},
            {QStringLiteral("selectedAgent"), text(panel.selectedAgent)},
            {QStringLiteral("expandedAgent"), text(panel.expandedAgent)},
            {QStringLiteral("isChecking"), panel.isChecking},
            {QStringLiteral("hasBroken"), panel.hasBroken},
            {QStringLiteral("needsYouCount"), panel.needsYouCount},
            {QStringLiteral("worstRank"), panel.worstNeedsYouRank.value_or(-1)},
            {QStringLiteral("showsUsageNote"), panel.showsUsageNote},
            {QStringLiteral("showsWelcome"), panel.showsWelcome},
            {QStringLiteral("undoHideName"), text(panel.undoHideName)},
            {QStringLiteral("footerText"), text(panel.footerText)},
            {QStringLiteral("footerTooltip"), text(panel.footerTooltip)},
            {QStringLiteral("overview"), overviewMap(panel.overview)},
            {QStringLiteral("serversEmpty"), emptyMap(EmptyStates::servers(panel))},
            {QStringLiteral("agentsEmpty"), emptyMap(EmptyStates::agents(panel))},
            {QStringLiteral("showsAccounts"), ServerRowLook::trimSpaces(panel.query).empty()},
            {QStringLiteral("showsClaude"), showsClaude},
            {QStringLiteral("connectorsNote"), note},
            {QStringLiteral("showsManaged"), !managed.isEmpty()}};
  Q_EMIT viewChanged();
}

void PanelBridge::setDrawingDue(bool due) {
  // exchange stores the new value and hands back the old one, so a repeated value stays silent and
  // a listener already reads the new one.
  if (std::exchange(m_drawingDue, due) != due) {
    Q_EMIT drawingDueChanged();
  }
}

// Compares each row's kept mark with the one it should have now and writes to the model where they
// differ. Moving from the server in row 2 to the one in row 5 thus sets two values in
// m_serverRows. An empty optional equals no name, so it clears the marks.
void PanelBridge::setSelection(const std::optional<std::string>& selectedName,
                               const std::optional<std::string>& selectedAgent) {
  m_panel.selectedName = selectedName;
  m_panel.selectedAgent = selectedAgent;
  const QByteArray role = QByteArrayLiteral("isSelected");
  for (std::size_t i = 0; i < m_panel.serverRows.size(); ++i) {
    auto& item = m_panel.serverRows[i];
    const bool selected = item.kind == ServerListItem::Kind::server && selectedName == item.group.name;
    // The mark in m_panel changes together with the model's. Were it left behind, the next call
    // would compare with a stale mark and skip a needed change.
    if (std::exchange(item.isSelected, selected) != selected) {
      m_serverRows->setValue(static_cast<int>(i), role, selected);
    }
  }
  for (std::size_t i = 0; i < m_panel.agentRows.size(); ++i) {
    auto& item = m_panel.agentRows[i];
    const bool selected = selectedAgent == item.section.agent;
    if (std::exchange(item.isSelected, selected) != selected) {
      m_agentRows->setValue(static_cast<int>(i), role, selected);
    }
  }
  // Each row's place is counted in the model that holds it: above the fold or below it.
  int above = 0;
  int below = 0;
  for (auto& item : m_panel.openAgentRows) {
    KeyedListModel& model = item.belowFold ? *m_moreAgentRows : *m_openAgentRows;
    // For rows with belowFold false, false, true the places come out as 0 and 1 in m_openAgentRows
    // and 0 in m_moreAgentRows.
    const int at = item.belowFold ? below++ : above++;
    const bool selected = selectedName == item.server.name;
    if (std::exchange(item.isSelected, selected) != selected) {
      model.setValue(at, role, selected);
    }
  }
  const QString name = text(selectedName);
  const QString agent = text(selectedAgent);
  // viewChanged makes bindings on the whole map read again, so it is sent only when one of the two
  // names differs from what the map holds.
  if (m_view.value(QStringLiteral("selectedName")) != name ||
      m_view.value(QStringLiteral("selectedAgent")) != agent) {
    m_view.insert(QStringLiteral("selectedName"), name);
    m_view.insert(QStringLiteral("selectedAgent"), agent);
    Q_EMIT viewChanged();
  }
}

// Looks the name up in kActions and hands the action to the callback. The result is the callback's
// number; 0 also stands for an unknown name or no callback.
int PanelBridge::perform(const QString& action, const QString& argument) {
  const std::string name = action.toStdString();
  for (const auto& [known, value] : kActions) {
    if (known == name) {
      // A typed query stays as typed; any other argument names what a view shows.
      const std::string named =
          value == PanelAction::setQuery ? argument.toStdString() : QtText::core(argument);
      return m_perform ? m_perform(value, named) : 0;
    }
  }
  return 0;
}

// The result refers to a literal in kActions and stays valid for the whole run; an action missing
// from the table gives an empty one.
std::string_view PanelBridge::actionName(PanelAction action) {
  for (const auto& [name, value] : kActions) {
    if (value == action) {
      return name;
    }
  }
  return {};
}

// Searches the server rows first, then the open agent's rows, whose group may be absent. The
// pointer leads into m_panel, so it must not be kept past the next setView.
const ServerGroup* PanelBridge::groupNamed(const std::string& name) const {
  for (const auto& item : m_panel.serverRows) {
    if (item.kind == ServerListItem::Kind::server && item.group.name == name) {
      return &item.group;
    }
  }
  for (const auto& item : m_panel.openAgentRows) {
    if (item.group && item.group->name == name) {
      return &*item.group;
    }
  }
  return nullptr;
}

// "copyErrors" is not in kActions and is answered here. Other names go on with the raw argument,
// because perform takes its core itself.
void PanelBridge::serverMenuAction(const QString& action, const QString& name) {
  if (action != QStringLiteral("copyErrors")) {
    perform(action, name);
    return;
  }
  if (const ServerGroup* group = groupNamed(QtText::core(name))) {
    if (const auto report = MenuText::copyError(*group)) {
      // Masking runs on the finished report, as the last step before the text goes where other
      // programs can read it. With no report the clipboard keeps what it had.
      m_clipboard.setText(SecretMask::scrub(*report));
    }
  }
}

// Takes the first row with that label that has a report. If there is none, the clipboard stays as
// it was.
void PanelBridge::copyAgentProblems(const QString& agent) {
  const std::string label = QtText::core(agent);
  for (const auto& item : m_panel.agentRows) {
    if (item.section.agent == label && item.problemsReport) {
      m_clipboard.setText(SecretMask::scrub(*item.problemsReport));
      return;
    }
  }
}

} // namespace torvik
