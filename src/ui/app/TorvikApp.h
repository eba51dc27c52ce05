#pragma once

#include "discovery/ParsedFileCache.h"
#include "engine/HealthMonitor.h"
#include "engine/LiveOperations.h"
#include "model/ServerIcons.h"
#include "panel/PanelShortcut.h"
#include "platform/MonotonicClock.h"
#include "platform/ObservedDefaults.h"
#include "platform/OncePerTurn.h"
#include "platform/Paths.h"
#include "platform/TextMap.h"
#include "platform/TimerFdWakeAlarm.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "probe/ClaudeConnectors.h"
#include "probe/CurlHTTPClient.h"
#include "probe/YulSource.h"
#include "process/LiveRunners.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessRunner.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"
#include "ui/app/AppMenu.h"
#include "ui/base/QtLoop.h"
#include "ui/base/ShellWindows.h"
#include "ui/desktop/KeyGrabber.h"

#include <QDBusConnection>
#include <QObject>
#include <QQmlEngine>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

class DesktopColorScheme;
class AskCenter;
class AskNotifier;
class FreedesktopNotifications;
class WidgetReloadSignal;
class GlobalHotKey;
class PanelWindow;
class TrayIcon;
class UsageStore;
class WhatsNewLauncher;
class ConfigWatcher;
class CenterPanelAsks;
class MonitorPanelEngine;
class PanelBridge;
class PanelPresenter;
class PanelState;
class PanelWindows;
class QtClipboard;
class QtDesktopOpener;
class StorePanelUsage;
class CardBridge;
class CardPresenter;
class CardWindow;
class AskPresenter;
class AskWindowController;
class DesktopWindowActivation;
class MonitorSettingsEngine;
class LoginItem;
class SettingsBridge;

/// The application's composition root: decides the mode of the run, builds every long-lived
/// object in a fixed order, fills in the operations the health engine leaves open, connects the
/// objects, and starts the engine as soon as everything it reports to is wired, before the views
/// are built. Nothing else creates these objects.
///
/// Two modes: normal, and demo (`--demo`, or TORVIK_DEMO=1), which runs on made-up data, in a
/// throw-away preference store, starts no server, writes no file and changes no agent's config.
class TorvikApp final : public QObject {
  Q_OBJECT

public:
  enum class Mode { normal, demo };

  /// What the run is given from outside.
  struct Launch {
    std::vector<std::string> arguments;
    TextMap environment;
    Paths paths;
    /// The running executable, for the autostart entry.
    std::filesystem::path executable;
    QDBusConnection bus;
    /// The desktop's key grab; NoKeyGrabber where keys cannot be grabbed.
    std::unique_ptr<KeyGrabber> keyGrabber;
  };

  explicit TorvikApp(Launch launch);
  ~TorvikApp() override;

  static Mode modeFor(const std::vector<std::string>& arguments, const TextMap& environment);
  Mode mode() const { return m_mode; }

  /// Opens or closes the panel: under the tray icon when there is one, else at the top right of
  /// the screen under the pointer. The hot key, the welcome and a second start use it.
  void togglePanel();
  /// Opens the panel (never closes it).
  void openPanel();

  /// Quits the application: `onQuitting` runs first, then the engine stops and every child
  /// process is killed.
  void quit();
  /// Called first as the application starts to quit (the single-instance name is given up here).
  std::function<void()> onQuitting;
  /// Kills every child process, and what they started, from any thread, also once the application
  /// is gone: the teardown of the quit, which a stuck main loop and a lost display take too.
  std::function<void()> childStopper() const { return m_live.stopper(); }

  /// The settings window plugs in here; the app menu lists "Settings" once it exists.
  void setSettingsWindow(std::unique_ptr<SettingsWindow> window);

  HealthMonitor& monitor() { return *m_monitor; }
  UserDefaults& store() { return *m_store; }
  PanelWindow& panelWindow() { return *m_panelWindow; }
  GlobalHotKey& hotKey() { return *m_hotKey; }
  WhatsNewLauncher& whatsNew() { return *m_whatsNew; }
  QQmlEngine& qmlEngine() { return m_qml; }
  /// The tray icon; null when the desktop has no tray.
  TrayIcon* trayIcon() { return m_tray.get(); }
  /// The panel's state, which the panel window's view draws.
  PanelState& panelState() { return *m_panelState; }
  /// The ask center; null in demo mode.
  AskCenter* askCenter() { return m_askCenter.get(); }
  /// The detail card's window beside the panel.
  CardWindow& cardWindow() { return *m_cardWindow; }
  /// The window that takes agents' asks when the panel cannot open; null in demo mode.
  AskWindowController* askWindow() { return m_askWindow.get(); }
  /// The alarm that wakes the engine's check timer.
  TimerFdWakeAlarm& wakeAlarm() { return *m_wakeAlarm; }
  /// What the settings window's views draw and call.
  SettingsBridge& settingsBridge() { return *m_settingsBridge; }

  /// Where the widget snapshot goes, if anywhere: the shared container in a normal run; in a demo
  /// run only with "--demo-widgets", and then into a demo container of its own, so that a demo
  /// never overwrites the snapshot of a normal run (the widget host reads the demo container
  /// when started with "--demo").
  static std::optional<std::filesystem::path>
  widgetContainer(Mode mode, const std::vector<std::string>& arguments, const Paths& paths);

  /// With no tray, the panel opens by itself at the latest this long after the start.
  static constexpr std::chrono::milliseconds kPanelOpensAtTheLatest{1000};

  /// The note the panel shows when no tray is available: how to open the panel again, by the
  /// shortcut held (named), else by starting torvik again.
  static QString noTrayNote(const std::optional<PanelShortcut>& held);

  /// Called once torvik has shown itself, with the line that says where: in the tray, or in its
  /// panel where the desktop has no tray. Whoever started torvik (a terminal) learns that it is up.
  std::function<void(const std::string& line)> onShown;
  /// That line.
  static std::string shownLine(bool inTray);

private:
  void seedPreferences();
  void wirePublication();
  void wireAsks();
  bool asksYou() const;
  MonitorOperations operations();
  void wireUsage();
  void buildPanel();
  void buildCard();
  void buildShell();
  void followTheme();
  /// With no tray: opens the panel once the engine's first check is under way.
  void openPanelOnceChecking();
  void buildSettings();
  void updateIcon();
  void scheduleIconUpdate();
  void onCycleFinished();
  /// Tells `onShown` where torvik is, the first time only.
  void announceShown(bool inTray);
  std::set<std::string, std::less<>> knownServerNames();
  AppMenuActions menuActions();

  Launch m_launch;
  const Mode m_mode;

  // Platform services, in the order they must outlive each other.
  QtLoop m_loop;
  ProcessSystemEnvironment m_system;
  CloneLauncher m_launcher;
  ProcProcessTable m_table;
  LiveRunners m_live;
  ShellEnvironment m_shell;
  PathResolver m_resolver;
  ProcessServices m_processes;
  BootTimeClock m_clock;
  WorkerPool m_teardowns{6, "torvik.teardown"};
  CurlHTTPClient m_http;
  YulSource::AccessFlag m_yulAccess;
  std::shared_ptr<UserDefaults> m_standardDefaults;
  /// The preferences of the run; tells which key changed, whoever wrote it.
  std::shared_ptr<ObservedDefaults> m_store;
  WorkerPool m_pool{8, "torvik.engine"};
  /// Wakes the engine's check timer at its due time, also right after a resume; outlives the engine.
  std::unique_ptr<TimerFdWakeAlarm> m_wakeAlarm = std::make_unique<TimerFdWakeAlarm>(m_loop);

  // The long-lived objects, in the order they are built.
  std::unique_ptr<ConfigWatcher> m_watcher;
  std::unique_ptr<HealthMonitor> m_monitor;
  std::unique_ptr<UsageStore> m_usage;
  QQmlEngine m_qml;
  std::unique_ptr<DesktopColorScheme> m_scheme;
  // The panel: its state over the engine, and the bridge its views draw (which outlives the
  // window that holds them).
  ParsedFileCache m_connectorsCache;
  std::optional<ClaudeConnectors::Services> m_connectorServices;
  std::unique_ptr<QtClipboard> m_clipboard;
  std::unique_ptr<QtDesktopOpener> m_opener;
  std::unique_ptr<MonitorPanelEngine> m_panelEngine;
  std::unique_ptr<StorePanelUsage> m_panelUsage;
  std::unique_ptr<PanelWindows> m_panelWindows;
  std::unique_ptr<PanelState> m_panelState;
  ServerIcons m_serverIcons;
  std::unique_ptr<PanelBridge> m_panelBridge;
  std::unique_ptr<PanelPresenter> m_panelPresenter;
  std::unique_ptr<PanelWindow> m_panelWindow;
  // The detail card beside the panel: its presenter over the panel state, the bridge its views
  // draw, and its window.
  std::unique_ptr<CardPresenter> m_cardPresenter;
  std::unique_ptr<CardBridge> m_cardBridge;
  std::unique_ptr<CardWindow> m_cardWindow;
  std::unique_ptr<AppMenu> m_menu;
  std::unique_ptr<TrayIcon> m_tray;
  std::unique_ptr<GlobalHotKey> m_hotKey;
  std::unique_ptr<WhatsNewLauncher> m_whatsNew;
  std::unique_ptr<WidgetReloadSignal> m_widgetReload;
  std::unique_ptr<FreedesktopNotifications> m_notifications;
  std::unique_ptr<AskNotifier> m_askNotifier;
  std::unique_ptr<AskCenter> m_askCenter;
  std::unique_ptr<CenterPanelAsks> m_panelAsks;
  // The settings window over its bridge (which outlives it), the engine as the settings see it,
  // and open at login.
  std::unique_ptr<MonitorSettingsEngine> m_settingsEngine;
  std::unique_ptr<LoginItem> m_loginItem;
  std::unique_ptr<SettingsBridge> m_settingsBridge;
  std::unique_ptr<SettingsWindow> m_settings;
  std::unique_ptr<DesktopWindowActivation> m_activation;
  std::unique_ptr<AskPresenter> m_askPresenter;
  std::unique_ptr<AskWindowController> m_askWindow;
  Signal<std::string>::Connection m_preferencesFollowed = 0;
  Signal<MonitorField>::Connection m_openWhenChecking = 0;
  bool m_announced = false;
  OncePerTurn m_iconUpdate{m_loop, [this] { updateIcon(); }}; ///< the tray icon drawn once per turn
  OwnerGuard m_owner; ///< last: deferred work of a gone application is dropped
};

} // namespace torvik
