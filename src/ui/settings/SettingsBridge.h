#pragma once

#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/Paths.h"
#include "platform/TextMap.h"
#include "platform/UserDefaults.h"
#include "settings/ConnectPane.h"
#include "settings/GeneralPane.h"
#include "settings/ShortcutRecorder.h"
#include "ui/base/ConfigPathActions.h"
#include "ui/base/KeyedListModel.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace torvik {

class Clipboard;
class DesktopOpener;
class PanelUsage;
class SettingsEngine;

/// What the settings window is handed by the application: the long-lived objects it reads and
/// tells, and the desktop services it reaches only through these.
struct SettingsServices {
  Loop& loop;
  Executor& executor;
  std::shared_ptr<UserDefaults> store;
  Paths paths;
  TextMap environment;              ///< for finding agents on the search path
  SettingsEngine* engine = nullptr; ///< none: the panes show their states without an engine
  PanelUsage* usage = nullptr;
  LoginItem* login = nullptr;
  Clipboard& clipboard;
  DesktopOpener& opener;
  std::string helperPath; ///< the torvik-mcp beside the running torvik
  std::function<bool(const std::string& path)> isTemporaryPlace;
  std::function<ShortcutGrab()> hotKeyGrab; ///< what the global hot key made of its last grab
  std::function<void(bool recording)> setHotKeyRecording;
  /// The shortcut, its switch or the theme was stored: the services that follow them look again.
  std::function<void()> preferencesChanged;
  std::function<void()> beep;
  std::optional<std::string> version;
};

/// The settings window as its QML views see it: one map of words and flags per pane, the lists
/// as keyed models, and every click as a call here, which goes on to the panes' logic.
class SettingsBridge final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
  Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
  Q_PROPERTY(QVariantMap general READ general NOTIFY changed)
  Q_PROPERTY(QVariantMap servers READ servers NOTIFY changed)
  Q_PROPERTY(QVariantMap agents READ agents NOTIFY changed)
  Q_PROPERTY(QVariantMap connect READ connect NOTIFY changed)
  Q_PROPERTY(QVariantMap about READ about CONSTANT)
  Q_PROPERTY(torvik::ConfigPathActions* paths READ paths CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* serverRows READ serverRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* agentRows READ agentRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* connectRows READ connectRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* targetRows READ targetRows CONSTANT)

public:
  explicit SettingsBridge(SettingsServices services, QObject* parent = nullptr);
  ~SettingsBridge() override;

  QString tab() const { return m_tab; }
  void setTab(const QString& tab);
  QVariantList tabs() const;
  QVariantMap general() const { return m_general; }
  QVariantMap servers() const { return m_servers; }
  QVariantMap agents() const { return m_agents; }
  QVariantMap connect() const { return m_connect; }
  QVariantMap about() const;
  /// Config paths, as the shared path row and its menu call them.
  ConfigPathActions* paths() const { return m_paths.get(); }
  KeyedListModel* serverRows() const { return m_serverRows.get(); }
  KeyedListModel* agentRows() const { return m_agentRows.get(); }
  KeyedListModel* connectRows() const { return m_connectRows.get(); }
  KeyedListModel* targetRows() const { return m_targetRows.get(); }

  // General.
  Q_INVOKABLE void setTheme(const QString& theme);
  Q_INVOKABLE void setUsageCounting(bool on);
  Q_INVOKABLE void sliderMoved(double position, bool pointerDown);
  /// Assistive technology set the interval slider's value, in minutes.
  Q_INVOKABLE void intervalMinutesRequested(double minutes);
  Q_INVOKABLE void sliderEditing(bool editing);
  Q_INVOKABLE void setLaunchAtLogin(bool on);
  Q_INVOKABLE void setHotKeyOn(bool on);
  Q_INVOKABLE void resetShortcut();
  /// The recorder's button, as the views and the window's pointer watch report it.
  Q_INVOKABLE void recorderClicked();
  void pointerPressed(bool onRecorderButton);
  /// A key press in the window; true when the recorder took it.
  bool keyPressed(int key, int modifiers);
  /// The recorder's button, whose place decides what a pointer press means.
  Q_INVOKABLE void setRecorderButton(QQuickItem* button) { m_recorderButton = button; }
  QQuickItem* recorderButton() const { return m_recorderButton; }
  bool isRecording() const { return m_recorder.isRecording(); }

  // Servers.
  Q_INVOKABLE void setVisibility(const QString& name, const QString& visibility);

  // Agents.
  Q_INVOKABLE void setIncludeConnectors(bool on);
  Q_INVOKABLE void setShowManagedOnline(bool on);
  Q_INVOKABLE void editManagedNames(const QString& id, const QString& text);
  /// One agent managed online, by its place in the table: its id, name and the names typed.
  Q_INVOKABLE QVariantMap managedAgent(int index) const;

  // Connect.
  Q_INVOKABLE void copyClaudePrompt();
  Q_INVOKABLE void copyAgent(const QString& id);
  Q_INVOKABLE void copyTarget(const QString& name);

  /// The window came forward: the login item and, on the Connect tab, the agents are read again.
  void windowActivated();
  /// Another window of torvik came forward (the user may be back from editing a config): while
  /// this window shows the Connect tab, the agents are read again.
  void otherWindowActivated();
  /// The window hid or lost activation: recording ends.
  void windowLeft();
  /// The window is on screen or not: while it is not, changes are only noted, and drawn when it
  /// shows again.
  void setShown(bool shown);
  /// The global hot key's taken state, or its reason, changed.
  void hotKeyTakenChanged() { refresh(); }

Q_SIGNALS:
  void tabChanged();
  void changed();

private:
  void refresh();
  void storedPreference();
  QVariantMap generalMap() const;
  QVariantMap serversMap();
  QVariantMap agentsMap();
  QVariantMap connectMap();

  SettingsServices m_services;
  GeneralPane m_generalPane;
  ConnectPane m_connectPane;
  ShortcutRecorder m_recorder;
  std::map<std::string, std::string> m_managedNames;
  QString m_tab = QStringLiteral("general");
  bool m_shown = false;
  bool m_stale = false;
  QVariantMap m_general;
  QVariantMap m_servers;
  QVariantMap m_agents;
  QVariantMap m_connect;
  QPointer<QQuickItem> m_recorderButton;
  std::unique_ptr<KeyedListModel> m_serverRows;
  std::unique_ptr<KeyedListModel> m_agentRows;
  std::unique_ptr<KeyedListModel> m_connectRows;
  std::unique_ptr<KeyedListModel> m_targetRows;
  std::unique_ptr<ConfigPathActions> m_paths;
  std::vector<std::pair<Signal<>*, uint64_t>> m_connections;
};

} // namespace torvik
