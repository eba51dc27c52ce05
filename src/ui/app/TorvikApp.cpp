#include "ui/app/TorvikApp.h"

#include "card/DetailCardPresenter.h"
#include "discovery/ConfigWatcher.h"
#include "engine/SessionDrops.h"
#include "engine/SwitchOperations.h"
#include "exchange/AskCenter.h"
#include "exchange/AskNotifier.h"
#include "exchange/AskText.h"
#include "exchange/EngineStatus.h"
#include "exchange/StatusWriter.h"
#include "exchange/WidgetSnapshotWriter.h"
#include "model/AppGroup.h"
#include "model/AppPreferences.h"
#include "model/DemoData.h"
#include "model/NormalizedName.h"
#include "model/SettingsMigration.h"
#include "model/TestCallLeftovers.h"
#include "panel/CenterPanelAsks.h"
#include "panel/MonitorPanelEngine.h"
#include "panel/PanelState.h"
#include "panel/PanelUsage.h"
#include "process/BootTicks.h"
#include "process/ChildRecord.h"
#include "process/CommandSearch.h"
#include "process/LeftoverChildren.h"
#include "settings/MemoryLoginItem.h"
#include "settings/MonitorSettingsEngine.h"
#include "settings/ShortcutKeys.h"
#include "status/TorvikWidgetSnapshot.h"
#include "switches/ToolFilter.h"
#include "ui/app/DemoUsageReader.h"
#include "ui/app/WhatsNew.h"
#include "ui/app/WhatsNewLauncher.h"
#include "ui/base/Appearance.h"
#include "ui/base/AppearanceApplier.h"
#include "ui/base/DesktopColorScheme.h"
#include "ui/base/UiSetup.h"
#include "ui/card/AskPresenter.h"
#include "ui/card/AskWindowController.h"
#include "ui/card/CardBridge.h"
#include "ui/card/CardPresenter.h"
#include "ui/card/CardWindow.h"
#include "ui/desktop/AutostartLoginItem.h"
#include "ui/desktop/DesktopWindowActivation.h"
#include "ui/desktop/FreedesktopNotifications.h"
#include "ui/desktop/GlobalHotKey.h"
#include "ui/desktop/QtDesktop.h"
#include "ui/desktop/TrayIcon.h"
#include "ui/desktop/WidgetReloadSignal.h"
#include "ui/panel/PanelBridge.h"
#include "ui/panel/PanelPresenter.h"
#include "ui/panel/PanelWindow.h"
#include "ui/settings/QtSettingsWindow.h"
#include "ui/settings/SettingsBridge.h"
#include "usage/UsageReaders.h"
#include "usage/UsageStore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cstdio>
#include <unicode/timezone.h>

namespace torvik {
namespace {

using namespace std::chrono_literals;
namespace Keys = AppPreferences::Keys;

/// The demo run's usage folder: never written (the store runs with writes off), but named apart
/// from the real data folder all the same.
std::filesystem::path demoUsageFolder() {
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  return (error ? std::filesystem::path("/tmp") : temporary) / "torvik-demo";
}

/// The panel's windows as the panel state sees them: the panel's window and the detail card's,
/// both built once by the shell and kept for the whole run.
class ShellPanelWindows final : public PanelWindows {
public:
  ShellPanelWindows(const std::unique_ptr<PanelWindow>& window, const std::unique_ptr<CardWindow>& card)
      : m_window(window), m_card(card) {}
  bool hasPanelWindow() const override { return m_window != nullptr; }
  bool isPanelWindowVisible() const override { return m_window && m_window->isShown(); }
  void showCard() override {
    if (m_card) {
      m_card->show();
    }
  }
  void hideCard() override {
    if (m_card) {
      m_card->hide();
    }
  }

private:
  const std::unique_ptr<PanelWindow>& m_window;
  const std::unique_ptr<CardWindow>& m_card;
};

} // namespace

TorvikApp::Mode TorvikApp::modeFor(const std::vector<std::string>& arguments, const TextMap& environment) {
  return DemoData::isActive(arguments, environment) ? Mode::demo : Mode::normal;
}

std::optional<std::filesystem::path>
TorvikApp::widgetContainer(Mode mode, const std::vector<std::string>& arguments, const Paths& paths) {
  const auto container = AppGroup::containerURL(paths);
  if (!container || mode == Mode::normal) {
    return container;
  }
  if (std::find(arguments.begin(), arguments.end(), "--demo-widgets") == arguments.end()) {
    return std::nullopt;
  }
  return AppGroup::demoContainerURL(paths);
}

QString TorvikApp::noTrayNote(const std::optional<PanelShortcut>& held) {
  // A second start hands over to this one, which then opens its panel.
  return held ? QStringLiteral("No tray is available on this desktop: press %1 to open torvik.")
                    .arg(QString::fromStdString(ShortcutKeys::text(*held)))
              : QStringLiteral("No tray is available on this desktop: start torvik again to open it.");
}

std::string TorvikApp::shownLine(bool inTray) {
  return inTray ? "torvik is running in the tray."
                : "torvik is running in its panel: this desktop has no tray.";
}

void TorvikApp::announceShown(bool inTray) {
  if (!m_announced && onShown) {
    m_announced = true;
    onShown(shownLine(inTray));
  }
}

TorvikApp::TorvikApp(Launch launch)
    : m_launch(std::move(launch)), m_mode(modeFor(m_launch.arguments, m_launch.environment)),
      m_live(m_mode == Mode::normal ? std::optional(m_launch.paths.childrenFile()) : std::nullopt),
      m_shell(m_system, m_launcher, m_table, &m_live),
      m_resolver(m_system, m_shell), m_processes{m_launcher, m_table, m_live, m_resolver},
      m_standardDefaults(m_mode == Mode::demo ? nullptr
                                              : AppPreferences::openStandardDefaults(m_launch.paths)),
      m_store(std::make_shared<ObservedDefaults>(
          m_mode == Mode::demo ? DemoData::makeThrowawayDefaults() : m_standardDefaults, m_loop)) {
  // What a torvik that was killed left running ends before this one starts anything, and before
  // its record of children is written over.
  if (m_mode == Mode::normal) {
    const auto ended =
        LeftoverChildren::end(ChildRecord::read(m_launch.paths.childrenFile()),
                              BootTicks::bootId().value_or(""), m_launch.paths.home().string(), m_table);
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (const auto line = LeftoverChildren::report(ended, BootTicks::bootSecondsSince1970(),
                                                   BootTicks::perSecond(), *zone)) {
      // Whoever started torvik learns what it found left running, and by which run.
      std::fputs((*line + "\n").c_str(), stderr);
      std::fflush(stderr);
    }
  }

  // 1-4: the preferences of the run.
  seedPreferences();

  // 5-6: the engine and the operations it leaves open.
  HealthMonitor::Services services{m_loop, m_pool, m_store, m_launch.paths,
                                   GroupingServices{m_resolver, ToolFilter::canSetUp}};
  services.continuousNow = [this] { return m_clock.now(); };
  services.wakeAlarm = m_wakeAlarm.get();
  m_monitor = std::make_unique<HealthMonitor>(std::move(services), operations());
  if (m_mode == Mode::demo) {
    // Demo mode writes no agent's file and shows the made-up hidden tools.
    m_monitor->setSwitchesEnabled(false);
    m_monitor->setDemoHiddenTools(DemoData::hiddenTools());
  } else {
    m_monitor->switchOperations() = SwitchOperations::live();
  }
  // 6-7: the status writer (not in demo mode) and the widget snapshot writer.
  wirePublication();

  // 8, 11-13: the usage store and its links to the engine.
  wireUsage();

  // 21: quitting stops every child process on the way out.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    m_monitor->stop();
    m_live.stopAll();
  });

  // 23: the cycle-finished callback.
  m_monitor->operations().onCycleFinished = [this, weak = m_owner.weak()] {
    if (!weak.expired()) {
      onCycleFinished();
    }
  };

  // 24: the ask center with its notifications; never in demo mode.
  if (m_mode == Mode::normal) {
    wireAsks();
  }

  // 25: the first check begins before the views are built: its first steps (the login shell's
  // environment, discovery) run in the background meanwhile, and everything it reports comes
  // back through the loop, so after this constructor has returned.
  m_monitor->start();

  // The desktop side: tray icon, panel window, app menu, hot key, release notes.
  buildShell();
  m_monitor->changed().connect([this](MonitorField) { scheduleIconUpdate(); });
  if (m_askCenter) {
    m_panelAsks = std::make_unique<CenterPanelAsks>(*m_askCenter);
    m_panelState->setAsks(m_panelAsks.get());
    // The window that takes the asks when the panel cannot be opened under a tray icon; it draws
    // the panel's state, so it comes after it.
    m_activation = std::make_unique<DesktopWindowActivation>();
    m_askPresenter = std::make_unique<AskPresenter>(
        AskPresenter::Services{m_loop, *m_panelState, m_launch.paths.home().string()});
    m_askWindow = std::make_unique<AskWindowController>(m_qml, *m_askPresenter, *m_activation);
  }
}

TorvikApp::~TorvikApp() {
  m_store->changed().disconnect(m_preferencesFollowed);
  m_monitor->stop();
  // The windows over the panel's state go first, then the state itself, before the engine, the
  // ask center and the usage store it reads; the panel's bridge stays until the window whose
  // views draw it is gone.
  m_askWindow.reset();
  m_askPresenter.reset();
  m_cardWindow.reset();
  m_cardPresenter.reset();
  m_cardBridge.reset();
  m_panelPresenter.reset();
  m_panelState.reset();
  m_panelAsks.reset();
}

void TorvikApp::wirePublication() {
  // The engine's own sources: its groups, the hidden tools it reads in the background (none
  // while switches are off) and their count over the servers in use for the widgets.
  const EngineStatus::Sources sources = EngineStatus::sourcesOf(
      *m_monitor, m_store.get(), static_cast<int32_t>(QCoreApplication::applicationPid()),
      QCoreApplication::applicationVersion().toStdString());
  const bool demo = m_mode == Mode::demo;
  if (!demo) {
    auto build = [this, sources, weak = m_owner.weak()]() -> std::optional<TorvikStatus> {
      if (weak.expired()) {
        return std::nullopt;
      }
      return EngineStatus::snapshot(*m_monitor, sources, std::chrono::system_clock::now());
    };
    m_monitor->setStatusWriter(
        std::make_shared<StatusWriter>(m_loop, m_pool, m_launch.paths.dataDir(), std::move(build)));
  }
  const auto container = widgetContainer(m_mode, m_launch.arguments, m_launch.paths);
  if (!demo || container) {
    m_widgetReload = std::make_unique<WidgetReloadSignal>(m_launch.bus);
    auto widgetBuild = [this, sources, weak = m_owner.weak()]() -> std::optional<TorvikWidgetSnapshot> {
      if (weak.expired()) {
        return std::nullopt;
      }
      return EngineStatus::widgetSnapshot(*m_monitor, sources, std::chrono::system_clock::now());
    };
    m_monitor->setWidgetSnapshotWriter(
        std::make_shared<WidgetSnapshotWriter>(m_loop, m_pool, container, widgetBuild, *m_widgetReload));
  }
}

void TorvikApp::wireAsks() {
  m_notifications = std::make_unique<FreedesktopNotifications>(m_launch.bus);
  // An ask's reason is masked with the secret values of its server's entries and the computer's,
  // so its notification waits until the engine has read them and built their set (or has found
  // no such server).
  m_askNotifier = std::make_unique<AskNotifier>(m_loop, *m_notifications, [this](const std::string& server) {
    return AskText::secretsOnceKnown(m_monitor->servers(), server, m_monitor->knownSetIsCurrent(),
                                     m_monitor->hasCompletedFirstPass());
  });
  m_monitor->changed().connect([this](MonitorField field) {
    if (m_askNotifier && (field == MonitorField::servers || field == MonitorField::hasCompletedFirstPass ||
                          field == MonitorField::knownSet)) {
      m_askNotifier->entriesRead();
    }
  });
  m_askNotifier->computerSet = [this] { return m_monitor->knownSet(); };
  m_askNotifier->toolNamesOf = [this](const std::string& server) {
    return AskText::toolNames(m_monitor->groups(), server);
  };
  m_askCenter =
      std::make_unique<AskCenter>(m_loop, m_launch.paths.asksDir(), m_launch.paths.asksAnsweredFile());
  m_monitor->operations().askRecords = [this, weak = m_owner.weak()] {
    return weak.expired() ? std::vector<AskRecord>{} : m_askCenter->records();
  };
  m_askCenter->onChange = [this, weak = m_owner.weak()] {
    if (!weak.expired()) {
      m_monitor->statusDidChange();
    }
  };
  m_askCenter->onNew = [this](const std::vector<AgentAsk>& asks) { m_askNotifier->post(asks); };
  m_askCenter->onGone = [this](const std::vector<std::string>& ids) { m_askNotifier->remove(ids); };
  m_askCenter->changed().connect([this] { scheduleIconUpdate(); });
  // A click on an ask's notification selects the asked-about server and opens the panel on it (or
  // its card at once when the panel is open already). It never closes an open panel. With no
  // tray to open the panel under, the ask window comes forward instead, with the click's token.
  m_askNotifier->open = [this, weak = m_owner.weak()](const std::string& server, const std::string& askID,
                                                      const std::string& token) {
    if (weak.expired() || !m_panelState) {
      return;
    }
    // The card opened for the ask shows it whole, and the keyboard goes to its "Yes", as in the ask
    // window: also where the panel opens for it, whose list then does not take it first.
    const bool panelOpen = m_panelState->isPanelOpen() || m_panelWindow->isShown();
    if (m_cardWindow) {
      m_cardWindow->showAskNext(m_tray || panelOpen ? QString::fromStdString(askID) : QString());
    }
    m_panelState->showAsk(server);
    if (panelOpen) {
      return;
    }
    if (!m_tray) {
      m_panelState->clearServerToOpen();
      m_askWindow->showAsk(token, askID);
      return;
    }
    m_panelWindow->openForCompanion(m_panelState->serverToOpen().has_value());
    openPanel();
  };
  // A notification whose ask has gone (its request file taken away) opens the list of the asks
  // that wait, so that no other ask of its server is answered in its place.
  m_askNotifier->waits = [this, weak = m_owner.weak()](const std::string& askID) {
    if (weak.expired()) {
      return false;
    }
    const auto& waiting = m_askCenter->waiting();
    return std::any_of(waiting.begin(), waiting.end(),
                       [&askID](const AgentAsk& ask) { return ask.id == askID; });
  };
  m_askNotifier->openAsks = [this, weak = m_owner.weak()](const std::string& token) {
    if (!weak.expired() && m_askWindow) {
      m_askWindow->show(token);
    }
  };
  m_askCenter->start();
}

bool TorvikApp::asksYou() const {
  return m_askCenter && !m_askCenter->waiting().empty();
}

void TorvikApp::seedPreferences() {
  if (m_mode == Mode::demo) {
    DemoData::seedPreferences(*m_store);
    return;
  }
  WhatsNew::markEarlierRun(*m_store);
  SettingsMigration::migrateIfNeeded(SettingsMigration::kFormerDomain, *m_standardDefaults,
                                     m_launch.paths.preferencesDir());
  TestCallLeftovers::remove(*m_standardDefaults, m_launch.paths.dataDir());
  // Users of an earlier version, which counted usage without asking, count it over 30 days. A new
  // install keeps counting off, and stores so at once: the status file its first run writes makes
  // every later start look like an update's.
  if (!m_store->contains(Keys::kUsageWindow)) {
    m_store->set(Keys::kUsageWindow, HealthMonitor::ranBefore(m_launch.paths) ? 30 : 0);
  }
}

MonitorOperations TorvikApp::operations() {
  if (m_mode == Mode::demo) {
    MonitorOperations ops;
    ops.discover = [](std::stop_token) { return DemoData::configs(); };
    ops.probe = [](const ServerConfig& config, bool, std::stop_token) {
      return DemoData::probeResult(config.id);
    };
    ops.prepareEnvironment = [](std::stop_token) {};
    return ops;
  }
  LiveServices live{m_launch.paths, m_processes, m_shell, m_http, m_clock, m_yulAccess, &m_teardowns};
  MonitorOperations ops = liveOperations(live);
  ops.readSessionDrops = [home = m_launch.paths.home()](std::stop_token) { return SessionDrops::read(home); };
  // The watcher settles changes for 1.5 s and fires at most once every 10 s; its callback only
  // posts the re-read to the loop, holding the engine weakly.
  m_watcher = std::make_unique<ConfigWatcher>(m_loop, m_pool, 1500ms, 10s, [this, weak = m_owner.weak()] {
    if (!weak.expired()) {
      m_monitor->configFilesChanged();
    }
  });
  ops.onWatchedFilesChange = [this](const std::vector<std::string>& files) { m_watcher->watch(files); };
  return ops;
}

void TorvikApp::wireUsage() {
  const bool demo = m_mode == Mode::demo;
  m_usage = std::make_unique<UsageStore>(
      demo ? DemoData::usageReaders(std::chrono::system_clock::now()) : UsageReaders::all(m_launch.paths),
      demo ? demoUsageFolder() : m_launch.paths.dataDir(), /*isHostingTests=*/demo, *m_store, m_pool, m_loop);
  m_monitor->operations().toolUsage =
      [this, weak = m_owner.weak()](const std::string& server,
                                    UsageWindow window) -> std::optional<std::map<std::string, ToolUsage>> {
    if (weak.expired()) {
      return std::nullopt;
    }
    return m_usage->toolUsage(server, window, std::chrono::system_clock::now());
  };
  m_usage->onCountsChanged = [this, weak = m_owner.weak()] {
    if (!weak.expired()) {
      m_monitor->statusDidChange();
      if (m_panelState) {
        m_panelState->resultsChanged();
      }
    }
  };
}

std::set<std::string, std::less<>> TorvikApp::knownServerNames() {
  std::set<std::string, std::less<>> names;
  for (const ServerGroup& group : m_monitor->groups()) {
    names.insert(normalizedName(group.name));
  }
  return names;
}

void TorvikApp::onCycleFinished() {
  const auto names = knownServerNames();
  if (names.empty()) {
    return;
  }
  if (m_usage->hasLoaded()) {
    m_usage->probeCycleCompleted(names);
    return;
  }
  m_usage->setHasLoaded();
  m_usage->load();
  m_usage->refresh(names);
}

AppMenuActions TorvikApp::menuActions() {
  AppMenuActions actions;
  if (m_settings) {
    actions.openSettings = [this] { m_settings->open(std::nullopt); };
  }
  actions.showWhatsNew = [this] { m_whatsNew->open(true); };
  actions.hasWhatsNew = [this] { return m_whatsNew->hasNotes(); };
  actions.quit = [this] { quit(); };
  return actions;
}

void TorvikApp::buildPanel() {
  m_clipboard = std::make_unique<QtClipboard>();
  m_opener = std::make_unique<QtDesktopOpener>(m_launch.bus);
  m_panelEngine = std::make_unique<MonitorPanelEngine>(
      *m_monitor,
      EngineStatus::sourcesOf(*m_monitor, m_store.get(),
                              static_cast<int32_t>(QCoreApplication::applicationPid()),
                              QCoreApplication::applicationVersion().toStdString()),
      m_launch.paths);
  m_panelWindows = std::make_unique<ShellPanelWindows>(m_panelWindow, m_cardWindow);
  m_connectorServices.emplace(ClaudeConnectors::Services{m_processes, m_clock, m_connectorsCache});
  PanelState::Services services{m_loop,
                                m_pool,
                                *m_panelEngine,
                                m_store,
                                *m_clipboard,
                                *m_panelWindows,
                                PanelState::defaultConnectorsLoader(
                                    *m_connectorServices, (m_launch.paths.home() / ".claude.json").string()),
                                PanelState::defaultProjectOffLoader(m_launch.paths),
                                m_opener.get(),
                                {}};
  if (const auto standIns = PanelState::standIns(m_mode == Mode::demo, false)) {
    services.loadConnectors = standIns->connectors;
    services.loadClaudeProjectOff = standIns->projectOff;
  }
  if (m_mode == Mode::normal) {
    m_serverIcons.setUserDirectory(m_launch.paths.serverIconsDir());
  }
  m_panelState = std::make_unique<PanelState>(std::move(services));
  m_panelUsage = std::make_unique<StorePanelUsage>(*m_usage);
  m_panelState->setUsage(m_panelUsage.get());

  m_panelBridge = std::make_unique<PanelBridge>(
      QString::fromStdString(m_launch.paths.home().string()), m_serverIcons,
      [this](PanelAction action, const std::string& argument) {
        return m_panelPresenter ? m_panelPresenter->perform(action, argument) : 0;
      },
      *m_clipboard, *m_opener);
  m_panelPresenter = std::make_unique<PanelPresenter>(PanelPresenter::Services{
      m_loop, *m_panelState, *m_panelEngine, *m_panelBridge, m_store, [this] {
        return m_store->string(Keys::kAppTheme).value_or(std::string(AppPreferences::Defaults::kAppTheme));
      }});
}

void TorvikApp::buildCard() {
  const std::string home = m_launch.paths.home().string();
  m_cardPresenter = std::make_unique<CardPresenter>(CardPresenter::Services{m_loop, *m_panelState, home});
  m_cardBridge = std::make_unique<CardBridge>(QString::fromStdString(home), *m_cardPresenter);
  m_cardPresenter->attach(*m_cardBridge);
  m_cardWindow = std::make_unique<CardWindow>(m_qml, *m_cardBridge, *m_cardPresenter, [this]() -> QWindow* {
    return m_panelWindow ? m_panelWindow->window() : nullptr;
  });
  m_cardPresenter->onHeightChanged = [this] { m_cardWindow->layout(); };
  // Where the card lists no such ask any more, the keyboard goes to the panel's list.
  m_cardWindow->onAskShown = [this](QQuickItem* yes) {
    if (m_panelWindow && (yes == nullptr || !m_panelWindow->keyboardToCompanion(*yes))) {
      m_panelWindow->keyboardToList();
    }
  };
}

void TorvikApp::buildShell() {
  UiSetup::installInto(m_qml);
  // The views draw in the stored theme and follow it when it changes (the settings write it).
  followTheme();
  m_preferencesFollowed = m_store->changed().connect([this](const std::string& key) {
    if (key == Keys::kAppTheme) {
      followTheme();
    }
  });
  m_scheme = std::make_unique<DesktopColorScheme>(m_launch.bus);
  connect(m_scheme.get(), &DesktopColorScheme::schemeChanged, this, [this] { updateIcon(); });
  buildPanel();
  m_panelWindow = std::make_unique<PanelWindow>([this](QQuickItem* parent) -> QQuickItem* {
    QQmlComponent component(&m_qml);
    component.setData(QByteArrayLiteral("import Torvik.Panel\nMenuBarPanelView {}\n"), QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("panel"), QVariant::fromValue(m_panelBridge.get())}}));
    if (item) {
      item->setParentItem(parent);
    }
    return item;
  });
  m_panelState->requestClose = [this] { m_panelWindow->close(); };
  // Keys pressed while the keyboard is in no view of the panel (in the card, which hands them on)
  // are the panel's all the same; Tab walks on into the card's controls.
  m_panelWindow->onUnhandledKey = [this](const QKeyEvent& event) {
    return m_panelBridge->handleKey(event.key(), static_cast<int>(event.modifiers()), event.text());
  };
  m_panelWindow->setCompanionRoom(static_cast<int>(DetailCardPresenter::kWidth + DetailCardPresenter::kGap));
  m_panelWindow->setCompanion(
      [this]() -> QQuickWindow* { return m_cardWindow ? m_cardWindow->window() : nullptr; });
  buildCard();
  m_whatsNew = std::make_unique<WhatsNewLauncher>(m_qml, m_store);
  m_menu = std::make_unique<AppMenu>(menuActions());
  // The tray icon's menu keeps the desktop's look, as the tray does: in its scheme, which Qt's own
  // palette does not follow on a desktop without a platform theme (a dark desktop under X).
  const auto menuFollowsDesktop = [this] {
    m_menu->menu()->setPalette(AppearanceApplier::palette(UiSetup::appearance(m_qml).systemScheme()));
  };
  menuFollowsDesktop();
  connect(&UiSetup::appearance(m_qml), &Appearance::themeChanged, this, menuFollowsDesktop);
  // The footer's menu button shows the items of the tray icon's menu inside the panel's own
  // window: a menu window of its own would take the focus, and the panel closes when it loses it.
  // Each of its items leads away from the panel (a window of its own, or quitting): the panel
  // closes as one is chosen, and the keyboard its menu lets go stays with the window that comes.
  m_panelBridge->setAppMenu({[this] { return m_menu->viewItems(); },
                             [this](const QString& id) {
                               m_panelWindow->close();
                               m_menu->choose(id);
                             }});

  m_hotKey = std::make_unique<GlobalHotKey>(std::move(m_launch.keyGrabber), m_loop);
  m_hotKey->start(m_store, [this] { togglePanel(); });

  if (TrayIcon::isAvailable()) {
    m_tray = std::make_unique<TrayIcon>(m_menu->menu());
    m_tray->onClicked = [this](const std::optional<QRect>& geometry) { m_panelWindow->toggle(geometry); };
    updateIcon();
    m_tray->show();
    // Once the loop runs: whoever started torvik has set `onShown` by then.
    QTimer::singleShot(0, this, [this] { announceShown(true); });
  } else {
    // Never a silent, invisible application: open the panel once and say why, and how to open it
    // again as long as that holds.
    m_panelBridge->setHasTray(false);
    m_panelWindow->setNote(noTrayNote(m_hotKey->registered()));
    connect(m_hotKey.get(), &GlobalHotKey::registeredChanged, this,
            [this] { m_panelWindow->setNote(noTrayNote(m_hotKey->registered())); });
    openPanelOnceChecking();
  }

  buildSettings();

  if (m_mode == Mode::normal) {
    // 20: the welcome on a first run, the usage note and the release notes after an update.
    if (!HealthMonitor::ranBefore(m_launch.paths) && !m_store->boolean(Keys::kWelcomeShown).value_or(false)) {
      m_store->set(Keys::kWelcomeShown, true);
      m_panelState->setShowsWelcome(true);
      QTimer::singleShot(1500, this, [this] { openPanel(); });
    }
    if (!m_store->boolean(Keys::kUsageNoteShown).value_or(false) &&
        AppPreferences::loadUsageWindow(*m_store) != UsageWindow::off) {
      m_panelState->setShowsUsageNote(true);
    }
    if (WhatsNew::shouldShow(*m_store, WhatsNew::currentVersion())) {
      m_whatsNew->showIfUpdated();
    }
  }
}

void TorvikApp::openPanelOnceChecking() {
  // Building the panel's first frame keeps the main thread busy for a good while (the views, the
  // fonts, the accessibility bridge). The engine's first steps need that thread between their
  // background parts, so the panel waits until the first check has sent its servers off, or a
  // second at the latest, and then opens on its own.
  auto open = [this, opened = std::make_shared<bool>(false)] {
    if (!*opened) {
      *opened = true;
      m_monitor->changed().disconnect(m_openWhenChecking);
      openPanel();
      announceShown(false);
    }
  };
  m_openWhenChecking = m_monitor->changed().connect([this, open](MonitorField field) {
    if (field == MonitorField::isRefreshing && m_monitor->isRefreshing()) {
      m_loop.post([open, weak = m_owner.weak()] {
        if (!weak.expired()) {
          open();
        }
      });
    }
  });
  QTimer::singleShot(kPanelOpensAtTheLatest, this, open);
}

void TorvikApp::followTheme() {
  const auto raw =
      m_store->string(Keys::kAppTheme).value_or(std::string(AppPreferences::Defaults::kAppTheme));
  UiSetup::appearance(m_qml).setThemeRaw(QString::fromStdString(raw));
}

void TorvikApp::buildSettings() {
  m_settingsEngine = std::make_unique<MonitorSettingsEngine>(*m_monitor);
  // The demo touches no file of the user's: its open at login is the demo's own.
  if (m_mode == Mode::demo) {
    m_loginItem = std::make_unique<MemoryLoginItem>();
  } else {
    m_loginItem = std::make_unique<AutostartLoginItem>(m_launch.paths, m_launch.executable);
  }
  const std::string helper = Paths::helperExecutable(m_launch.executable.parent_path()).string();
  m_settingsBridge = std::make_unique<SettingsBridge>(SettingsServices{
      m_loop, m_pool, m_store, m_launch.paths, m_launch.environment, m_settingsEngine.get(),
      m_panelUsage.get(), m_loginItem.get(), *m_clipboard, *m_opener, helper,
      // The filter's check: a helper that is there but lies where a restart removes it.
      [roots = ToolFilter::temporaryRoots(std::getenv("TMPDIR"))](const std::string& path) {
        return CommandSearch::isExecutableFile(path) && !ToolFilter::isUsableHelper(path, roots);
      },
      [this] {
        return !m_hotKey->isTaken()     ? ShortcutGrab::usable
               : m_hotKey->notOffered() ? ShortcutGrab::notOffered
                                        : ShortcutGrab::taken;
      },
      [this](bool recording) { m_hotKey->setRecording(recording); },
      // The hot key follows the stored shortcut by itself; a sync at once shows the outcome now.
      [this] { m_hotKey->sync(); }, [] { QApplication::beep(); },
      QCoreApplication::applicationVersion().toStdString()});
  connect(m_hotKey.get(), &GlobalHotKey::isTakenChanged, this,
          [this] { m_settingsBridge->hotKeyTakenChanged(); });
  setSettingsWindow(std::make_unique<QtSettingsWindow>(m_qml, *m_settingsBridge));
}

void TorvikApp::scheduleIconUpdate() {
  m_iconUpdate.schedule();
}

void TorvikApp::updateIcon() {
  if (m_tray) {
    m_tray->update(m_monitor->aggregate(), asksYou(), m_scheme->scheme());
  }
}

void TorvikApp::togglePanel() {
  m_panelWindow->toggle(m_tray ? m_tray->geometry() : std::nullopt);
}

void TorvikApp::openPanel() {
  m_panelWindow->open(m_tray ? m_tray->geometry() : std::nullopt);
}

void TorvikApp::quit() {
  if (onQuitting) {
    onQuitting();
  }
  QCoreApplication::quit();
}

void TorvikApp::setSettingsWindow(std::unique_ptr<SettingsWindow> window) {
  m_settings = std::move(window);
  m_menu->setActions(menuActions());
}

} // namespace torvik
