// The application object as main builds it, headless over a temporary home: the wiring between
// its pieces, observed through the engine, the panel, the store and the files it writes. Normal
// runs use the real process services, the real torvik-mcp and fixture servers.
#include "exchange/AskCenter.h"
#include "model/AppPreferences.h"
#include "panel/PanelState.h"
#include "platform/Date.h"
#include "platform/FileIO.h"
#include "status/TorvikStatus.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/app/TorvikApp.h"
#include "ui/base/Appearance.h"
#include "ui/base/AppearanceApplier.h"
#include "ui/base/KeyedListModel.h"
#include "ui/base/UiSetup.h"
#include "ui/desktop/GlobalHotKey.h"
#include "ui/desktop/KeyGrabber.h"
#include "ui/panel/PanelWindow.h"
#include "ui/settings/SettingsBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QQuickItem>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace torvik::test::torvik_app_composition_test {
namespace {

using namespace std::chrono_literals;
namespace Keys = AppPreferences::Keys;

const std::filesystem::path kHelper = TORVIK_MCP_PATH;
const std::filesystem::path kServers = std::filesystem::path(TORVIK_FIXTURES_DIR) / "servers";

/// Declares one server, "weather", in Claude Code's config of the home: a healthy server that
/// makes the file the returned path names as it starts, then waits to answer until the test
/// writes "gate" in the home. The test decides so when the first check ends.
std::filesystem::path gatedServerInClaude(const TempHome& home) {
  const auto started = home.path() / "started";
  const auto gate = home.path() / "gate";
  // It waits for two minutes at the most: a test that failed before writing the gate leaves no
  // server behind.
  std::string script = "#!/bin/sh\n: > '" + started.string() + "'\nn=0\n";
  script += "while [ ! -e '" + gate.string() + "' ]; do\n";
  script += "  n=$((n + 1)); [ $n -le 2400 ] || exit 3; sleep 0.05\n";
  script += "done\nexec '" + (kServers / "healthy.sh").string() + "'\n";
  const auto server = home.write("gated-server", script);
  std::filesystem::permissions(server, std::filesystem::perms::owner_all);
  home.write(".claude.json",
             nlohmann::json{{"mcpServers", {{"weather", {{"command", server.string()}}}}}}.dump(2));
  return started;
}

/// A key grab that takes any shortcut unless it is "held elsewhere"; asking again can succeed.
class FakeGrabber final : public KeyGrabber {
public:
  explicit FakeGrabber(bool held) : m_held(std::make_shared<bool>(held)) {}
  bool grab(const PanelShortcut&) override { return !*m_held; }
  void release() override {}
  bool canRetry() const override { return true; }
  /// Lets the test free the shortcut after the grabber went into the application.
  std::shared_ptr<bool> held() const { return m_held; }

private:
  std::shared_ptr<bool> m_held;
};

/// HOME for the child processes the application starts (its login shell, its servers), set for
/// the life of one test and put back afterwards.
class HomeVariable {
public:
  explicit HomeVariable(const TempHome& home) {
    if (const char* old = std::getenv("HOME")) {
      m_old = old;
    }
    ::setenv("HOME", home.path().c_str(), 1);
  }
  ~HomeVariable() {
    if (m_old) {
      ::setenv("HOME", m_old->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

private:
  std::optional<std::string> m_old;
};

std::unique_ptr<TorvikApp> makeApp(const TempHome& home,
                                   std::vector<std::string> arguments,
                                   std::unique_ptr<KeyGrabber> grabber = std::make_unique<NoKeyGrabber>()) {
  return std::make_unique<TorvikApp>(TorvikApp::Launch{
      std::move(arguments),
      {{"HOME", home.path().string()}},
      home.paths(),
      home.path() / "torvik",
      QDBusConnection(QStringLiteral("none")),
      std::move(grabber),
  });
}

/// Stored before the application starts, as an earlier run or the settings would have.
void storePreferences(const TempHome& home, const std::map<std::string, DefaultsValue>& values) {
  const auto store = AppPreferences::openStandardDefaults(home.paths());
  for (const auto& [key, value] : values) {
    store->set(key, value);
  }
}

std::optional<TorvikStatus> statusOf(const TempHome& home) {
  const auto text = FileIO::readRegularFile(home.paths().statusFile());
  if (!text) {
    return std::nullopt;
  }
  auto decoded = TorvikStatus::decode(*text);
  return decoded ? std::optional<TorvikStatus>(*decoded) : std::nullopt;
}

/// Runs the built torvik-mcp in the home with one tools/call and returns what it answered.
std::string callHelper(const TempHome& home, const std::string& tool, const nlohmann::json& arguments) {
  const nlohmann::json initialize = {{"jsonrpc", "2.0"},
                                     {"id", 1},
                                     {"method", "initialize"},
                                     {"params",
                                      {{"protocolVersion", "2025-06-18"},
                                       {"capabilities", nlohmann::json::object()},
                                       {"clientInfo", {{"name", "test"}, {"version", "1"}}}}}};
  const nlohmann::json initialized = {{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}};
  const nlohmann::json call = {{"jsonrpc", "2.0"},
                               {"id", 2},
                               {"method", "tools/call"},
                               {"params", {{"name", tool}, {"arguments", arguments}}}};
  const auto input = home.write("helper-in.jsonl",
                                initialize.dump() + "\n" + initialized.dump() + "\n" + call.dump() + "\n");
  const auto output = home.path() / "helper-out.jsonl";
  const std::string command = "HOME='" + home.path().string() + "' '" + kHelper.string() + "' <'" +
                              input.string() + "' >'" + output.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(output);
  std::string line;
  std::string answer;
  while (std::getline(in, line)) {
    const auto message = nlohmann::json::parse(line, nullptr, false);
    if (message.is_object() && message.value("id", 0) == 2) {
      for (const auto& part : message["result"]["content"]) {
        answer += part.value("text", "");
      }
    }
  }
  return answer;
}

bool hasGroup(TorvikApp& app, const std::string& name) {
  const auto groups = app.monitor().groups();
  return std::any_of(groups.begin(), groups.end(), [&](const ServerGroup& g) { return g.name == name; });
}

TEST(TorvikAppComposition, TheEnginesCheckTimerWaitsOnTheApplicationsWakeAlarm) {
  TempHome home;
  auto app = makeApp(home, {"torvik", "--demo"});
  // After the first check the next one is due in the check interval (15 minutes unless set), and
  // the kernel's alarm on the boot-time clock is what will wake the loop for it.
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] { return app->monitor().hasCompletedFirstPass() && app->wakeAlarm().timeLeft().has_value(); }));
  const auto left = *app->wakeAlarm().timeLeft();
  EXPECT_GT(left, 14min);
  EXPECT_LE(left, 15min);
}

// Every file and folder below a folder, with its size, as a listing to compare.
std::set<std::string> listing(const std::filesystem::path& folder) {
  std::set<std::string> entries;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const auto relative = std::filesystem::relative(it->path(), folder).string();
    std::error_code sizeError;
    const auto size = it->is_regular_file() ? std::to_string(it->file_size(sizeError)) : "folder";
    entries.insert(relative + " " + size);
  }
  return entries;
}

// The demo touches no file of the user's: each of its settings, switched both ways, acts on the
// demo alone. "Open at Login" says it is on, and no autostart entry is written for it.
TEST(TorvikAppComposition, EverySettingOfTheDemoActsOnTheDemoAlone) {
  TempHome home;
  TempHome configHome;
  const auto before = listing(home.path());
  auto app = std::make_unique<TorvikApp>(TorvikApp::Launch{
      {"torvik", "--demo"},
      {{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", configHome.path().string()}},
      Paths(home.path(), configHome.path().string()),
      home.path() / "torvik",
      QDBusConnection(QStringLiteral("none")),
      std::make_unique<FakeGrabber>(false),
  });
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app->monitor().hasCompletedFirstPass(); }));
  SettingsBridge& settings = app->settingsBridge();
  settings.setShown(true); // as the window is, so that its maps follow each change
  const auto general = [&](const char* key) { return settings.general().value(QString::fromLatin1(key)); };

  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    settings.setTab(QStringLiteral("general"));
    settings.setTheme(on ? QStringLiteral("dark") : QStringLiteral("system"));
    settings.setUsageCounting(on);
    settings.intervalMinutesRequested(on ? 60 : 15);
    settings.setLaunchAtLogin(on);
    EXPECT_EQ(general("launchAtLogin").toBool(), on) << "the demo's own switch follows the user";
    settings.setHotKeyOn(!on);
    settings.setHotKeyOn(on);
    settings.recorderClicked();
    settings.keyPressed(Qt::Key_K, static_cast<int>(Qt::ControlModifier | Qt::AltModifier));
    settings.resetShortcut();
    settings.setTab(QStringLiteral("servers"));
    for (const char* visibility : {"pinned", "hidden", "shown"}) {
      settings.setVisibility(QStringLiteral("github"), QString::fromLatin1(visibility));
    }
    settings.setTab(QStringLiteral("agents"));
    settings.setIncludeConnectors(on);
    settings.setShowManagedOnline(on);
    settings.setTab(QStringLiteral("connect"));
    settings.copyClaudePrompt();
    settings.copyAgent(QStringLiteral("cursor"));
    settings.copyTarget(QStringLiteral("Cline"));
  }
  // Whatever the changes started (usage counts, a check) has run before the files are compared.
  bool checked = false;
  app->monitor().refreshAll([&checked] { checked = true; });
  ASSERT_TRUE(ViewHarness::waitFor([&] { return checked; }));
  app.reset();
  EXPECT_EQ(listing(home.path()), before) << "the demo wrote into the home folder";
  EXPECT_TRUE(listing(configHome.path()).empty()) << "the demo wrote into the config home";
}

TEST(TorvikAppComposition, TheViewsDrawInTheStoredThemeAndFollowItWhenItChanges) {
  TempHome home;
  HomeVariable variable(home);
  storePreferences(home, {{std::string(Keys::kAppTheme), "glass"}});
  auto app = makeApp(home, {"torvik"});
  Appearance& appearance = UiSetup::appearance(app->qmlEngine());
  EXPECT_EQ(appearance.theme(), QStringLiteral("glass")) << "read at start";
  EXPECT_TRUE(appearance.isGlass());

  // The settings write the key; the views follow at once, without a restart.
  app->store().set(Keys::kAppTheme, "dark");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return appearance.theme() == QStringLiteral("dark"); }));
  EXPECT_EQ(appearance.scheme(), ColorScheme::Dark);
  app->store().set(Keys::kAppTheme, "Sepia");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return appearance.themeRaw() == QStringLiteral("Sepia"); }));
  EXPECT_EQ(appearance.theme(), QStringLiteral("system")) << "a word that names no theme";
}

// The tray icon's menu is a menu of Qt's own widgets, which a desktop without a platform theme
// draws light: it is given the desktop's scheme, whatever theme torvik's own windows take.
TEST(TorvikAppComposition, TheTrayMenuKeepsTheDesktopsScheme) {
  TempHome home;
  HomeVariable variable(home);
  storePreferences(home, {{std::string(Keys::kAppTheme), "light"}});
  auto app = makeApp(home, {"torvik"});
  Appearance& appearance = UiSetup::appearance(app->qmlEngine());
  QMenu* menu = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<QMenu*>(widget);
        found != nullptr && found->title() == QStringLiteral("torvik")) {
      menu = found;
    }
  }
  ASSERT_NE(menu, nullptr);
  for (const ColorScheme desktop : {ColorScheme::Dark, ColorScheme::Light, ColorScheme::Dark}) {
    SCOPED_TRACE(desktop == ColorScheme::Dark ? "a dark desktop" : "a light desktop");
    appearance.setSystemScheme(desktop);
    EXPECT_EQ(menu->palette().color(QPalette::Window),
              AppearanceApplier::palette(desktop).color(QPalette::Window));
    EXPECT_EQ(menu->palette().color(QPalette::WindowText),
              AppearanceApplier::palette(desktop).color(QPalette::WindowText));
  }
}

TEST(TorvikAppComposition, WithoutATrayTheNoteOnlyOffersTheShortcutWhileItIsHeld) {
  const QString startAgain =
      QStringLiteral("No tray is available on this desktop: start torvik again to open it.");
  const QString pressHeld =
      QStringLiteral("No tray is available on this desktop: press Ctrl+Alt+M to open torvik.");
  struct Case {
    const char* name;
    std::function<std::unique_ptr<KeyGrabber>()> grabber;
    QString note;
  };
  const Case cases[] = {
      {"no key grab on this desktop", [] { return std::make_unique<NoKeyGrabber>(); }, startAgain},
      {"the shortcut is held", [] { return std::make_unique<FakeGrabber>(false); }, pressHeld},
      {"another program holds the shortcut", [] { return std::make_unique<FakeGrabber>(true); }, startAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    auto app = makeApp(home, {"torvik", "--demo"}, c.grabber());
    ASSERT_FALSE(app->trayIcon()) << "the offscreen platform has no tray";
    EXPECT_EQ(app->panelWindow().note(), c.note);
  }

  // A shortcut set anew while held is the one the note names.
  {
    TempHome home;
    auto app = makeApp(home, {"torvik", "--demo"}, std::make_unique<FakeGrabber>(false));
    PanelShortcut::save(PanelShortcut{49, PanelShortcut::controlKey | PanelShortcut::shiftKey, "Space"},
                        app->store());
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return app->panelWindow().note() ==
             QStringLiteral("No tray is available on this desktop: press Ctrl+Shift+Space to open torvik.");
    })) << app->panelWindow().note().toStdString();
  }

  // Once the other program lets the shortcut go, the hot key takes it and the note says so.
  TempHome home;
  auto grabber = std::make_unique<FakeGrabber>(true);
  const auto held = grabber->held();
  auto app = makeApp(home, {"torvik", "--demo"}, std::move(grabber));
  *held = false;
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app->hotKey().isActive(); },
                                   static_cast<int>((GlobalHotKey::kRetryInterval * 2 + 10s).count())));
  EXPECT_EQ(app->panelWindow().note(), pressHeld);
}

// Where no tray is, the panel opens by itself, and whoever started torvik learns so once, from the
// line it gets then: a panel opened again later says nothing more.
TEST(TorvikAppComposition, SaysOnceWhereItIsWhenItsPanelOpensWithoutATray) {
  TempHome home;
  auto app = makeApp(home, {"torvik", "--demo"});
  ASSERT_FALSE(app->trayIcon()) << "the offscreen platform has no tray";
  std::vector<std::string> said;
  app->onShown = [&](const std::string& line) { said.push_back(line); };
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().isShown(); }));
  EXPECT_EQ(said, std::vector<std::string>{TorvikApp::shownLine(false)});
  app->togglePanel();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !app->panelWindow().isShown(); }));
  app->openPanel();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().isShown(); }));
  EXPECT_EQ(said.size(), 1U);
}

// An agent asks to turn a server off, the server is then removed from its config, and the user
// says yes: the yes is planned against the engine now, which has no entry left to change, so the
// ask is done at once. Only the user's no reads as no.
TEST(TorvikAppComposition, AYesToAnAskForAServerThatIsGoneIsDoneWithNothingToChange) {
  TempHome home;
  HomeVariable variable(home);
  const auto healthy = (kServers / "healthy.sh").string();
  const auto config = [&](bool withStale) {
    nlohmann::json servers = {{"kept", {{"command", healthy}}}};
    if (withStale) {
      servers["stale"] = {{"command", healthy}, {"args", {"stale"}}};
    }
    home.write(".cursor/mcp.json", nlohmann::json{{"mcpServers", servers}}.dump(2));
  };
  config(true);
  auto app = makeApp(home, {"torvik"});
  // torvik-mcp answers from the status file: the ask is taken once it lists the server.
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] {
        const auto status = statusOf(home);
        return status && status->firstCheckDone &&
               std::any_of(status->servers.begin(), status->servers.end(),
                           [](const auto& server) { return server.name == "stale"; });
      },
      120000));

  const std::string asked =
      callHelper(home, "torvik_ask", {{"server", "stale"}, {"action", "turn_off"}, {"reason", "unused"}});
  EXPECT_NE(asked.find("Asked"), std::string::npos) << asked;
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !app->askCenter()->waiting().empty(); }, 60000));
  const AgentAsk ask = app->askCenter()->waiting().front();

  config(false);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !hasGroup(*app, "stale"); }, 60000))
      << "the watcher took the change in";

  const std::string cursorFile = home.read(".cursor/mcp.json");
  app->panelState().answerAsk(ask, true);
  EXPECT_FALSE(app->panelState().askRefusal().has_value());
  EXPECT_FALSE(app->panelState().pendingSwitch()) << "there is nothing to preview";
  EXPECT_TRUE(app->askCenter()->waiting().empty());
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] {
        const auto status = statusOf(home);
        return status && status->asks && !status->asks->empty() &&
               status->asks->front().state == AskRecord::State::done;
      },
      60000))
      << "the status file publishes the outcome";
  const std::string switches = callHelper(home, "torvik_switches", nlohmann::json::object());
  EXPECT_NE(switches.find("the user said yes; it is done"), std::string::npos) << switches;
  EXPECT_EQ(switches.find("the user said no"), std::string::npos) << switches;
  EXPECT_EQ(home.read(".cursor/mcp.json"), cursorFile) << "nothing was written";
}

/// The agent rows the panel draws, by agent label, once the panel is shown.
std::map<QString, QVariantMap> drawnAgents(TorvikApp& app) {
  std::map<QString, QVariantMap> rows;
  QQuickItem* content = app.panelWindow().content();
  auto* bridge = content != nullptr ? content->property("panel").value<QObject*>() : nullptr;
  auto* model = bridge != nullptr ? bridge->property("agentRows").value<KeyedListModel*>() : nullptr;
  if (model != nullptr) {
    for (const QVariantMap& row : model->rows()) {
      rows[row.value(QStringLiteral("label")).toString()] = row;
    }
  }
  return rows;
}

// A start in a fresh home with one server in Claude Code's file: the first check ends while the
// panel is closed, and when the panel opens its Agents list follows what the tiles count, without
// waiting for a later change.
TEST(TorvikAppComposition, TheAgentsListShowsWhatTheFirstCheckFoundWhileThePanelWasClosed) {
  TempHome home;
  HomeVariable variable(home);
  // A server that waits for the test before it answers, so that its answer comes while the panel
  // is closed.
  const auto started = gatedServerInClaude(home);
  // The welcome, which would open the panel again by itself, was seen before.
  storePreferences(home, {{std::string(Keys::kWelcomeShown), true}});

  auto app = makeApp(home, {"torvik"});
  // Without a tray the panel opens by itself as the first check starts; it is closed again.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().content() != nullptr; }, 120000));
  app->panelWindow().close();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().content() == nullptr; }));
  ASSERT_FALSE(app->panelState().isPanelOpen());

  ASSERT_TRUE(ViewHarness::waitFor([&] { return std::filesystem::exists(started); }, 120000));
  home.write("gate", "");
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] {
        const auto& groups = app->monitor().groups();
        return app->monitor().hasCompletedFirstPass() && !app->monitor().isRefreshing() &&
               groups.size() == 1 && groups.front().state == HealthState::healthy;
      },
      120000));

  app->openPanel();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().content() != nullptr; }));
  const auto codeRow = [&] { return drawnAgents(*app)[QStringLiteral("Code")]; };
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    const QVariantMap code = codeRow();
    return code.value(QStringLiteral("countsText")) == QStringLiteral("1 server") &&
           code.value(QStringLiteral("problemText")).toString().isEmpty();
  })) << "the row as the panel drew it at closing: "
      << codeRow().value(QStringLiteral("problemText")).toString().toStdString();
  EXPECT_EQ(drawnAgents(*app).size(), 1u);
}

// Usage counting reads the agents' chat histories, so only an update from a version that counted
// without asking keeps counting; a new install counts nothing until the user says so, also from its
// second start on, when the status file of its first run is there.
TEST(TorvikAppComposition, OnlyAnUpdateFromAnEarlierVersionCountsUsageWithoutBeingAsked) {
  const auto startAndStop = [](const TempHome& home) {
    HomeVariable variable(home);
    auto app = makeApp(home, {"torvik"});
    EXPECT_TRUE(ViewHarness::waitFor([&] { return statusOf(home).has_value(); }, 120000))
        << "the run wrote no status";
    const UsageWindow window = AppPreferences::loadUsageWindow(app->store());
    EXPECT_EQ(statusOf(home).value_or(TorvikStatus{}).usageWindow, std::nullopt);
    return window;
  };
  const auto stored = [](const TempHome& home) {
    return AppPreferences::openStandardDefaults(home.paths())->integer(Keys::kUsageWindow);
  };

  TempHome newInstall;
  EXPECT_EQ(startAndStop(newInstall), UsageWindow::off) << "first start";
  EXPECT_EQ(stored(newInstall), 0) << "the first start's choice is kept";
  EXPECT_EQ(startAndStop(newInstall), UsageWindow::off) << "second start";
  EXPECT_EQ(stored(newInstall), 0);

  // An earlier version left its status file and no usage window.
  TempHome update;
  update.write(".local/share/torvik/status.json", "{}");
  HomeVariable variable(update);
  auto app = makeApp(update, {"torvik"});
  EXPECT_EQ(AppPreferences::loadUsageWindow(app->store()), UsageWindow::thirtyDays);
  app.reset();
  EXPECT_EQ(stored(update), 30);
}

// A transcript of Claude Code appears while the first check runs, with the manual interval, so
// no later check comes: the counts still reach the rows the panel draws once they are read.
TEST(TorvikAppComposition, NewUsageCountsReachThePanelsRowsWithTheManualInterval) {
  TempHome home;
  HomeVariable variable(home);
  storePreferences(home, {{std::string(Keys::kUsageWindow), 30}, {std::string(Keys::kProbeInterval), 0}});
  // A server that waits for the test before it answers, so the transcript lands while torvik runs.
  const auto started = gatedServerInClaude(home);

  auto app = makeApp(home, {"torvik"});
  ASSERT_TRUE(ViewHarness::waitFor([&] { return std::filesystem::exists(started); }, 120000));
  const std::string now = IsoDate::format(std::chrono::system_clock::now());
  std::string transcript;
  for (const char* id : {"t1", "t2"}) {
    transcript += nlohmann::json{{"type", "assistant"},
                                 {"timestamp", now},
                                 {"message",
                                  {{"role", "assistant"},
                                   {"content",
                                    {{{"type", "tool_use"},
                                      {"id", id},
                                      {"name", "mcp__weather__echo"},
                                      {"input", nlohmann::json::object()}}}}}}}
                      .dump() +
                  "\n";
  }
  home.write(".claude/projects/-home-dev-shop/session.jsonl", transcript);
  home.write("gate", "");

  const auto calls = [&]() -> std::optional<int> {
    for (const auto& row : app->panelState().serverRows().rows()) {
      if (row.kind == ServerListRow::Kind::server && row.group.name == "weather") {
        return row.counts.calls;
      }
    }
    return std::nullopt;
  };
  ASSERT_TRUE(ViewHarness::waitFor([&] { return calls() == 2; }, 120000))
      << "the panel state's row counts the calls: " << calls().value_or(-1);

  // And the drawn row says so.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().content() != nullptr; }));
  auto* model = app->panelWindow()
                    .content()
                    ->property("panel")
                    .value<QObject*>()
                    ->property("serverRows")
                    .value<KeyedListModel*>();
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    for (const QVariantMap& row : model->rows()) {
      if (row.value(QStringLiteral("name")).toString() == QStringLiteral("weather")) {
        return row.value(QStringLiteral("countsHelp")).toString().contains(QStringLiteral("2 calls"));
      }
    }
    return false;
  }));
}

} // namespace
} // namespace torvik::test::torvik_app_composition_test
