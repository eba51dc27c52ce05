/*
 * Turns the state of the settings panes, the engine and the stored preferences into maps and keyed
 * list models for QML, and hands clicks, edits and key presses back to the panes' logic. An action
 * changes a pane, the engine or the store; then a followed signal or a direct call runs refresh(),
 * which rebuilds the four pane maps, fills the models on the way and emits changed() once. While
 * the window is hidden, refresh() only marks the maps stale, and setShown(true) catches up. The
 * bridge keeps pointers to the signals it follows, so the engine must outlive it.
 */
#include "ui/settings/SettingsBridge.h"

#include "model/AgentBadge.h"
#include "model/AppPreferences.h"
#include "panel/ManagedOnline.h"
#include "panel/PanelDesktop.h"
#include "settings/AboutText.h"
#include "settings/AgentsPane.h"
#include "settings/ServersPane.h"
#include "settings/SettingsEngine.h"
#include "settings/SettingsTab.h"
#include "settings/ShortcutKeys.h"
#include "ui/base/QtText.h"

#include <QPointer>

namespace torvik {

namespace {

using QtText::text;
namespace Keys = AppPreferences::Keys;

// The names must match the keys of the row maps built in serversMap(). Those maps carry one entry
// more, "key", which names the row and is not a role here. A field added to a row needs its name
// in this list too. The three lists below pair with agentsMap() and connectMap() in the same way.
const QList<QByteArray> kServerRoles{"name",      "markState", "markWord",   "hidden",
                                     "toolCount", "marked",    "visibility", "controlLabel"};
const QList<QByteArray> kAgentRoles{"agent", "displayName", "countText", "note", "paths", "pathUnknown"};
const QList<QByteArray> kConnectRoles{"name",       "badge",  "hasStatus", "status",    "statusWord",
                                      "statusHelp", "dimmed", "copyHelp",  "copyLabel", "copied"};
const QList<QByteArray> kTargetRoles{"name", "badge", "word", "copyHelp", "copyLabel", "copied"};

// The views get the tone as a word, so these strings are a contract with the QML. The switch has
// no default, which lets a compiler that checks enum switches point out a tone added later.
QString toneName(CaptionLine::Tone tone) {
  switch (tone) {
  case CaptionLine::Tone::warning:
    return QStringLiteral("warning");
  case CaptionLine::Tone::error:
    return QStringLiteral("error");
  case CaptionLine::Tone::explanation:
    break;
  }
  // Reached by explanation, which breaks out of the switch, and by a value outside the
  // enumerators, so each path returns a word.
  return QStringLiteral("explanation");
}

// Same shape as toneName(): notInstalled breaks out to the final return. A row that has no status
// yet does not come here; connectMap() gives it an empty string instead.
QString statusName(AgentHost::Status status) {
  switch (status) {
  case AgentHost::Status::connected:
    return QStringLiteral("connected");
  case AgentHost::Status::turnedOff:
    return QStringLiteral("turnedOff");
  case AgentHost::Status::notConnected:
    return QStringLiteral("notConnected");
  case AgentHost::Status::notInstalled:
    break;
  }
  return QStringLiteral("notInstalled");
}

// Keeps the order and any duplicates, and gives an empty list for an empty vector.
QStringList texts(const std::vector<std::string>& values) {
  QStringList list;
  for (const auto& value : values) {
    list.push_back(text(value));
  }
  return list;
}

} // namespace

// Members are initialised in the order the header declares them, not the order written here.
// m_services comes first there, and the panes, the recorder and the names read from it, because
// the parameter has been moved from by then. Moving m_services down in the class would hand them
// members not yet built. The store is dereferenced here and later without a check, so it must not
// be null.
SettingsBridge::SettingsBridge(SettingsServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_generalPane({m_services.loop, m_services.store, m_services.engine, m_services.usage, m_services.login,
                     [paths = m_services.paths] { return widgetsFolderUsable(paths); }}),
      m_connectPane({m_services.loop, m_services.executor,
                     AgentLookup::forEnvironment(m_services.paths, m_services.environment),
                     m_services.helperPath, m_services.clipboard, m_services.engine,
                     m_services.isTemporaryPlace}),
      m_recorder({m_services.setHotKeyRecording,
                  [this](const PanelShortcut& shortcut) {
                    // The pick goes first, so that the services told by storedPreference() look
                    // again after the new shortcut is in place. resetShortcut() keeps the same
                    // order.
                    m_generalPane.pick(shortcut);
                    storedPreference();
                  },
                  m_services.beep}),
      m_managedNames(AgentsPane::loadManagedNames(*m_services.store)),
      m_serverRows(std::make_unique<KeyedListModel>(kServerRoles)),
      m_agentRows(std::make_unique<KeyedListModel>(kAgentRoles)),
      m_connectRows(std::make_unique<KeyedListModel>(kConnectRoles)),
      m_targetRows(std::make_unique<KeyedListModel>(kTargetRoles)),
      m_paths(std::make_unique<ConfigPathActions>(
          m_services.paths.home().string(),
          ConfigPathActions::Handlers{
              // The window says so when nothing could show the file.
              [this](const std::string& path) {
                // m_paths is still null while its own handlers are being made; the lambda holds
                // this and reads the member only when a path is revealed. The answer may come
                // after the bridge is gone, so the inner callback holds a QPointer, which turns
                // null with the object, and a copy of the path rather than the reference.
                m_services.opener.revealFileThen(path, [paths = QPointer(m_paths.get()), path](bool shown) {
                  if (!shown && paths) {
                    paths->revealFailed(path);
                  }
                });
              },
              [this](const std::string& text) { m_services.clipboard.setText(text); },
              [this](const std::string& path) { m_services.opener.openFile(path); }})) {
  // Connects a signal to refresh() and notes the signal with its connection id, since the
  // destructor needs both to disconnect. A signal connected without this helper would keep calling
  // into a destroyed bridge.
  const auto follow = [this](Signal<>& signal) {
    m_connections.emplace_back(&signal, signal.connect([this] { refresh(); }));
  };
  follow(m_generalPane.changed());
  follow(m_generalPane.slider().changed());
  follow(m_recorder.changed());
  follow(m_connectPane.changed());
  // Without an engine there is nothing to follow; the maps then show the panes' states for a
  // missing engine.
  if (m_services.engine != nullptr) {
    follow(m_services.engine->changed());
  }
  // The window is not shown yet, but m_general is still empty, so this first call passes the
  // hidden check and fills the maps and models before a view can read them.
  refresh();
}

// Runs before the members are destroyed, so the signals inside the panes and the recorder are
// still there to disconnect from.
SettingsBridge::~SettingsBridge() {
  for (const auto& [signal, id] : m_connections) {
    signal->disconnect(id);
  }
  // Stopped after the disconnecting, so that a change it signals no longer runs refresh() on a
  // bridge being torn down.
  m_recorder.stop();
}

// The current tab and a raw value that names no tab are both ignored without a signal. The bridge
// starts on "general", so asking for that tab first returns early; the login item is then read by
// windowActivated().
void SettingsBridge::setTab(const QString& tab) {
  if (tab == m_tab || !settingsTabFromRaw(tab.toStdString())) {
    return;
  }
  // A pane's own view state does not survive a change of tab.
  m_recorder.stop();
  // Called whichever tab is being left, not only General, and before m_tab changes.
  m_generalPane.left();
  m_tab = tab;
  // Emitted before the new pane starts reading, so the views have switched when its results arrive
  // through changed().
  Q_EMIT tabChanged();
  if (m_tab == QLatin1String("connect")) {
    // The pane is shown anew: spinners until the agents are read again.
    m_connectPane.appear();
  }
  if (m_tab == QLatin1String("general")) {
    m_generalPane.readLoginItem();
  }
}

QVariantList SettingsBridge::tabs() const {
  QVariantList list;
  for (const SettingsTab tab : kAllSettingsTabs) {
    // The value is the raw form that setTab() accepts back; the title and symbol are for display.
    list.push_back(QVariantMap{{QStringLiteral("value"), text(rawValue(tab))},
                               {QStringLiteral("title"), text(title(tab))},
                               {QStringLiteral("symbol"), text(symbol(tab))}});
  }
  return list;
}

// The flag is set before refresh() is called, because refresh() would otherwise take the window
// for hidden and only mark the maps stale again. Ten changes while hidden thus cost one rebuild on
// showing, and showing with nothing changed costs none.
void SettingsBridge::setShown(bool shown) {
  m_shown = shown;
  if (m_shown && m_stale) {
    refresh();
  }
}

// Rebuilds all the pane maps, whichever tab is in front, so that a change of tab finds its map
// ready. It reads the state the panes hold and does not ask them to read agents or the login item
// again.
void SettingsBridge::refresh() {
  // The engine changes all through a check; a hidden window draws none of it.
  if (!m_shown && !m_general.isEmpty()) {
    // An empty m_general means nothing was ever built, the one case in which a hidden window is
    // drawn.
    m_stale = true;
    return;
  }
  // Cleared before the rebuild, so a change noted while it runs is not wiped out at the end.
  m_stale = false;
  m_general = generalMap();
  m_servers = serversMap();
  m_agents = agentsMap();
  m_connect = connectMap();
  // Sent once, after all four maps and the models are filled, so a view that reads several of them
  // in answer sees them from the same rebuild.
  Q_EMIT changed();
}

// The callback is optional. Callers store the new value first, because the listeners look it up
// again when told.
void SettingsBridge::storedPreference() {
  if (m_services.preferencesChanged) {
    m_services.preferencesChanged();
  }
}

// Const, unlike the other three builders, because General has no list model to fill.
QVariantMap SettingsBridge::generalMap() const {
  QVariantList themes;
  for (const auto& [value, title] : GeneralPane::themeOptions()) {
    themes.push_back(
        QVariantMap{{QStringLiteral("value"), text(value)}, {QStringLiteral("title"), text(title)}});
  }
  const PanelShortcut shortcut = m_generalPane.shortcut();
  const bool recording = m_recorder.isRecording();
  // Without a hotKeyGrab service the shortcut counts as usable, so the caption reports no failed
  // grab.
  const CaptionLine caption =
      m_generalPane.caption(m_services.hotKeyGrab ? m_services.hotKeyGrab() : ShortcutGrab::usable);
  QStringList labels;
  for (const auto& label : IntervalSlider::labels()) {
    labels.push_back(text(label));
  }
  // The label and the minutes are both taken from slider().shown(), so the words and the number
  // offered to assistive technology agree; the handle's place is read separately from position().
  return {{QStringLiteral("theme"), text(m_generalPane.theme())},
          {QStringLiteral("themeOptions"), themes},
          {QStringLiteral("usageCounting"), m_generalPane.usageCounting()},
          {QStringLiteral("sliderPosition"), m_generalPane.slider().position()},
          {QStringLiteral("intervalLabel"), text(IntervalSlider::label(m_generalPane.slider().shown()))},
          {QStringLiteral("intervalMinutes"), IntervalSlider::minutes(m_generalPane.slider().shown())},
          {QStringLiteral("intervalMostMinutes"), IntervalSlider::kMostMinutes},
          {QStringLiteral("intervalLabels"), labels},
          {QStringLiteral("launchAtLogin"), m_generalPane.launchAtLogin()},
          {QStringLiteral("hotKeyOn"), m_generalPane.hotKeyOn()},
          {QStringLiteral("recording"), recording},
          {QStringLiteral("shortcutTitle"), text(ShortcutRecorder::title(shortcut, recording))},
          {QStringLiteral("shortcutHelp"), text(ShortcutRecorder::help(recording))},
          {QStringLiteral("shortcutLabel"), text(ShortcutRecorder::accessibilityLabel(shortcut, recording))},
          {QStringLiteral("showsReset"), ShortcutRecorder::showsReset(shortcut, recording)},
          {QStringLiteral("resetHelp"), text(ShortcutRecorder::resetHelp())},
          {QStringLiteral("rowHelp"), text(m_generalPane.shortcutHelp())},
          {QStringLiteral("caption"), text(caption.text)},
          {QStringLiteral("captionTone"), toneName(caption.tone)}};
}

// Fills m_serverRows as a side effect and returns the words around the list. Without an engine the
// groups and both name sets are empty, so the model is emptied too and the pane shows its empty
// text.
QVariantMap SettingsBridge::serversMap() {
  SettingsEngine* engine = m_services.engine;
  // Static, so that the two references below have a set to bind to when there is no engine.
  static const std::set<std::string> none;
  const std::vector<ServerGroup> groups =
      engine ? ServersPane::sorted(engine->groups()) : std::vector<ServerGroup>{};
  const auto& pinned = engine ? engine->pinnedNames() : none;
  const auto& hidden = engine ? engine->hiddenNames() : none;
  QList<QVariantMap> rows;
  for (const auto& row : ServersPane::rows(groups, pinned, hidden)) {
    // The key goes through text() and the displayed name through QtText::line(), so the two
    // strings need not be equal.
    rows.push_back({{QStringLiteral("key"), text(row.name)},
                    {QStringLiteral("name"), QtText::line(row.name)},
                    {QStringLiteral("markState"), text(rawValue(row.markState))},
                    {QStringLiteral("markWord"), text(row.markWord)},
                    {QStringLiteral("hidden"), row.hidden},
                    {QStringLiteral("toolCount"), text(row.toolCount)},
                    {QStringLiteral("marked"), row.markedIntended},
                    {QStringLiteral("visibility"), text(rawValue(row.visibility))},
                    {QStringLiteral("controlLabel"), text(row.controlLabel)}});
  }
  m_serverRows->assign(std::move(rows));
  QVariantList options;
  for (const auto& option : ServersPane::kOptions) {
    options.push_back(QVariantMap{{QStringLiteral("value"), text(rawValue(option.value))},
                                  {QStringLiteral("title"), text(option.title)},
                                  {QStringLiteral("symbol"), text(option.symbol)}});
  }
  // The empty text is filled only when there are no groups. The && keeps hasCompletedFirstPass()
  // from being asked of a null engine, so a missing engine counts as an unfinished first pass.
  return {{QStringLiteral("title"), text(ServersPane::kTitle)},
          {QStringLiteral("text"), text(ServersPane::kText)},
          {QStringLiteral("markedHelp"), text(ServersPane::kMarkedHelp)},
          {QStringLiteral("markedLabel"), text(ServersPane::kMarkedLabel)},
          {QStringLiteral("options"), options},
          {QStringLiteral("hasEngine"), engine != nullptr},
          {QStringLiteral("emptyText"),
           groups.empty()
               ? text(ServersPane::emptyText(engine != nullptr, engine && engine->hasCompletedFirstPass()))
               : QString()},
          {QStringLiteral("footer"), text(ServersPane::footer(groups, pinned, hidden))}};
}

// Joins two sources: agents found by the engine, with or without servers, and the online switches,
// which are read from the store at each rebuild. That is why the setters of those switches need
// only write the store and refresh.
QVariantMap SettingsBridge::agentsMap() {
  SettingsEngine* engine = m_services.engine;
  const auto entries = engine ? AgentsPane::entries(engine->groups(), engine->serverlessAgents())
                              : std::vector<SettingsAgentEntry>{};
  QList<QVariantMap> rows;
  for (const auto& entry : entries) {
    rows.push_back({{QStringLiteral("key"), text(entry.agent)},
                    {QStringLiteral("agent"), text(entry.agent)},
                    {QStringLiteral("displayName"), text(AgentBadge::displayLabel(entry.agent))},
                    {QStringLiteral("countText"), text(AgentsPane::serverCountText(entry.serverCount))},
                    {QStringLiteral("note"), text(AgentsPane::emptyNote(entry))},
                    {QStringLiteral("paths"), texts(entry.paths)},
                    {QStringLiteral("pathUnknown"), text(AgentsPane::kPathUnknown)}});
  }
  m_agentRows->assign(std::move(rows));
  const UserDefaults& store = *m_services.store;
  // includeConnectors falls back to the default when the store has no value, so "never chosen" and
  // "turned off" stay distinct.
  return {{QStringLiteral("title"), text(AgentsPane::kTitle)},
          {QStringLiteral("text"), text(AgentsPane::kText)},
          {QStringLiteral("countText"), text(AgentsPane::countText(entries))},
          {QStringLiteral("emptyText"),
           entries.empty()
               ? text(AgentsPane::emptyText(engine != nullptr, engine && engine->hasCompletedFirstPass()))
               : QString()},
          {QStringLiteral("onlineTitle"), text(AgentsPane::kOnlineTitle)},
          {QStringLiteral("connectorsTitle"), text(AgentsPane::kConnectorsTitle)},
          {QStringLiteral("connectorsCaption"), text(AgentsPane::kConnectorsCaption)},
          {QStringLiteral("includeConnectors"),
           store.boolean(Keys::kIncludeClaudeConnectors)
               .value_or(AppPreferences::Defaults::kIncludeClaudeConnectors)},
          {QStringLiteral("managedTitle"), text(AgentsPane::kManagedTitle)},
          {QStringLiteral("managedCaption"), text(AgentsPane::kManagedCaption)},
          {QStringLiteral("showManagedOnline"), AppPreferences::loadShowManagedOnline(store)},
          {QStringLiteral("namesPrompt"), text(AgentsPane::kNamesPrompt)},
          {QStringLiteral("openTitle"), text(AgentsPane::kOpenTitle)},
          {QStringLiteral("managedCount"), static_cast<int>(ManagedOnline::all().size())}};
}

// Fills two models, one for agents with a status and one for the other copy targets, from what the
// connect pane holds now.
QVariantMap SettingsBridge::connectMap() {
  QList<QVariantMap> rows;
  for (const auto& row : m_connectPane.agentRows()) {
    // Agents are keyed by id and use their name as the badge; the targets further down are keyed
    // by name and bring a badge label of their own, so target names must be distinct. hasStatus
    // tells a missing status from a known one, and the status string is empty when it is false.
    rows.push_back({{QStringLiteral("key"), text(row.id)},
                    {QStringLiteral("name"), text(row.name)},
                    {QStringLiteral("badge"), text(row.name)},
                    {QStringLiteral("hasStatus"), row.status.has_value()},
                    {QStringLiteral("status"), row.status ? statusName(*row.status) : QString()},
                    {QStringLiteral("statusWord"), text(row.statusWord)},
                    {QStringLiteral("statusHelp"), text(row.statusHelp)},
                    {QStringLiteral("dimmed"), row.dimmed},
                    {QStringLiteral("copyHelp"), text(row.copyHelp)},
                    {QStringLiteral("copyLabel"), text(row.copyLabel)},
                    {QStringLiteral("copied"), row.copied}});
  }
  m_connectRows->assign(std::move(rows));
  QList<QVariantMap> targets;
  for (const auto& row : m_connectPane.targetRows()) {
    targets.push_back({{QStringLiteral("key"), text(row.name)},
                       {QStringLiteral("name"), text(row.name)},
                       {QStringLiteral("badge"), text(row.badgeLabel)},
                       {QStringLiteral("word"), text(row.word)},
                       {QStringLiteral("copyHelp"), text(row.copyHelp)},
                       {QStringLiteral("copyLabel"), text(row.copyLabel)},
                       {QStringLiteral("copied"), row.copied}});
  }
  m_targetRows->assign(std::move(targets));
  const auto error = m_connectPane.statusFileErrorLine();
  return {{QStringLiteral("title"), text(ConnectPane::kTitle)},
          {QStringLiteral("text"), text(ConnectPane::kText)},
          {QStringLiteral("claudeTitle"), text(ConnectPane::kClaudeTitle)},
          {QStringLiteral("claudeText"), text(ConnectPane::kClaudeText)},
          {QStringLiteral("claudeButton"), text(ConnectPane::kClaudeButton)},
          {QStringLiteral("claudeHelp"), text(ConnectPane::kClaudeHelp)},
          {QStringLiteral("claudeCopied"), m_connectPane.claudeCopied()},
          {QStringLiteral("copied"), text(ConnectPane::kCopied)},
          {QStringLiteral("temporary"), m_connectPane.runsFromTemporaryCopy()},
          {QStringLiteral("temporaryTitle"), text(ConnectPane::kTemporaryTitle)},
          {QStringLiteral("temporaryText"), text(ConnectPane::kTemporaryText)},
          {QStringLiteral("listTitle"), text(ConnectPane::kListTitle)},
          {QStringLiteral("footer"), text(ConnectPane::kFooter)},
          {QStringLiteral("helperLabel"), text(ConnectPane::kHelperLabel)},
          {QStringLiteral("helperPath"), text(m_connectPane.helperPath())},
          {QStringLiteral("helperThere"), m_connectPane.helperIsThere()},
          {QStringLiteral("helperMissing"), text(ConnectPane::kHelperMissing)},
          {QStringLiteral("statusFileLabel"), text(ConnectPane::kStatusFileLabel)},
          {QStringLiteral("statusFilePath"), text(m_connectPane.statusFilePath())},
          {QStringLiteral("statusFileHelp"), text(ConnectPane::kStatusFileHelp)},
          {QStringLiteral("openFile"), text(ConnectPane::kOpenFile)},
          {QStringLiteral("statusFileError"), text(error)}};
}

// Exposed as a CONSTANT property, so the views are not told of changes; it may hold only what
// stays fixed for the run.
QVariantMap SettingsBridge::about() const {
  QVariantList licences;
  for (const auto& licence : AboutText::licences()) {
    licences.push_back(QVariantMap{{QStringLiteral("part"), text(licence.part)},
                                   {QStringLiteral("licence"), text(licence.licence)}});
  }
  return {{QStringLiteral("name"), text(AboutText::kProductName)},
          {QStringLiteral("versionLine"), text(AboutText::versionLine(m_services.version, std::nullopt))},
          {QStringLiteral("description"), text(AboutText::kDescription)},
          {QStringLiteral("copyright"), text(AboutText::kCopyright)},
          {QStringLiteral("licences"), licences}};
}

void SettingsBridge::setTheme(const QString& theme) {
  m_generalPane.setTheme(theme.toStdString());
  storedPreference();
}

// Does not call storedPreference(), which is for the theme, the shortcut and its switch.
void SettingsBridge::setUsageCounting(bool on) {
  m_generalPane.setUsageCounting(on);
}

// No refresh here or in the two slider calls below: the bridge follows the slider's changed()
// signal, and the new position and label come back that way.
void SettingsBridge::sliderMoved(double position, bool pointerDown) {
  m_generalPane.slider().moved(position, pointerDown);
}

void SettingsBridge::intervalMinutesRequested(double minutes) {
  m_generalPane.slider().minutesRequested(minutes);
}

void SettingsBridge::sliderEditing(bool editing) {
  m_generalPane.slider().editingChanged(editing);
}

void SettingsBridge::setLaunchAtLogin(bool on) {
  m_generalPane.setLaunchAtLogin(on);
}

// Recording stops before the switch goes off, and the listeners are told last. While it is off,
// recorderClicked() and resetShortcut() return early, so the views cannot start a recording or
// replace the shortcut.
void SettingsBridge::setHotKeyOn(bool on) {
  if (!on) {
    // The recorder is disabled with the shortcut.
    m_recorder.stop();
  }
  m_generalPane.setHotKeyOn(on);
  storedPreference();
}

void SettingsBridge::resetShortcut() {
  if (!m_generalPane.hotKeyOn()) {
    // Disabled with the recorder: the shortcut recorded stays for when it is turned on again.
    return;
  }
  m_generalPane.pick(PanelShortcut::defaultShortcut());
  storedPreference();
}

void SettingsBridge::recorderClicked() {
  if (!m_generalPane.hotKeyOn()) {
    return;
  }
  m_recorder.buttonClicked();
}

void SettingsBridge::pointerPressed(bool onRecorderButton) {
  m_recorder.pointerPressed(onRecorderButton);
}

// The result tells the window whether the key is used up or goes on to the views. The cast keeps
// the modifier bits as they are.
bool SettingsBridge::keyPressed(int key, int modifiers) {
  return m_recorder.keyPressed(key, static_cast<uint32_t>(modifiers));
}

// An unknown visibility word or a missing engine drops the call. Nothing is redrawn here; the rows
// follow when the engine signals changed().
void SettingsBridge::setVisibility(const QString& name, const QString& visibility) {
  const auto value = serverVisibilityFromRaw(visibility.toStdString());
  if (m_services.engine != nullptr && value) {
    m_services.engine->setVisibility(*value, QtText::core(name));
  }
}

// The bridge follows no signal of the store, so a write to it has to be followed by refresh() by
// hand, or the switch would keep showing its old state. The next two setters do the same.
void SettingsBridge::setIncludeConnectors(bool on) {
  m_services.store->set(Keys::kIncludeClaudeConnectors, on);
  refresh();
}

void SettingsBridge::setShowManagedOnline(bool on) {
  m_services.store->set(Keys::kShowManagedOnline, on);
  refresh();
}

// Hands over both the names held in memory and the store. m_managedNames is loaded once, in the
// constructor, and managedAgent() reads that copy, not the store.
void SettingsBridge::editManagedNames(const QString& id, const QString& value) {
  AgentsPane::editManagedNames(m_managedNames, id.toStdString(), value.toStdString(), *m_services.store);
  refresh();
}

// The index runs from 0 to the managedCount given in agentsMap(), less one. With three agents, 0
// to 2 give a map, while -1 and 3 give an empty one. The sign is checked before the cast, which
// would turn -1 into a huge index.
QVariantMap SettingsBridge::managedAgent(int index) const {
  const auto& all = ManagedOnline::all();
  if (index < 0 || index >= static_cast<int>(all.size())) {
    return {};
  }
  const auto& agent = all[static_cast<std::size_t>(index)];
  // An agent with no names typed has no entry; find() leaves the map as it is and the text comes
  // back empty.
  const auto typed = m_managedNames.find(agent.id);
  return {{QStringLiteral("id"), text(agent.id)},
          {QStringLiteral("name"), text(agent.name)},
          {QStringLiteral("text"), typed == m_managedNames.end() ? QString() : text(typed->second)}};
}

// This and the two calls below leave the redraw to the connect pane: the copied flags reach the
// views when it signals changed().
void SettingsBridge::copyClaudePrompt() {
  m_connectPane.copyClaudePrompt();
}

void SettingsBridge::copyAgent(const QString& id) {
  m_connectPane.copyAgent(QtText::core(id));
}

void SettingsBridge::copyTarget(const QString& name) {
  m_connectPane.copyTarget(QtText::core(name));
}

// Asks the panes to read the outside state again, unlike the bridge's own refresh(), which only
// redraws what they hold. On Connect it uses the pane's refresh(), as appear() is kept for a
// change of tab.
void SettingsBridge::windowActivated() {
  if (m_tab == QLatin1String("general")) {
    m_generalPane.readLoginItem();
  }
  if (m_tab == QLatin1String("connect")) {
    m_connectPane.refresh();
  }
}

// Skipped while this window is hidden, since no one sees the result; windowActivated() reads the
// agents when it comes forward.
void SettingsBridge::otherWindowActivated() {
  if (m_shown && m_tab == QLatin1String("connect")) {
    m_connectPane.refresh();
  }
}

void SettingsBridge::windowLeft() {
  m_recorder.windowLeft();
}

} // namespace torvik
