// The settings window on the offscreen platform: its frame and fixed size, the one window kept
// across closing, every pane drawn in light and dark over fixtures, the recorder fed by the
// window's key and pointer presses, and texts from outside drawn as typed.
#include "model/AppPreferences.h"
#include "panel/PanelDesktop.h"
#include "platform/MemoryDefaults.h"
#include "settings/SettingsTab.h"
#include "support/AccessibleControls.h"
#include "support/GroupBuilder.h"
#include "support/ManualExecutor.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/base/QtLoop.h"
#include "ui/base/UiSetup.h"
#include "ui/settings/QtSettingsWindow.h"
#include "ui/settings/SettingsBridge.h"
#include "unit/settings/SettingsTestKit.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::test::settings_window_view_test {
namespace {

class NoteClipboard final : public Clipboard {
public:
  std::vector<std::string> texts;
  void setText(const std::string& text) override { texts.push_back(text); }
};

class NoteOpener final : public DesktopOpener {
public:
  void openURL(const std::string&) override {}
  void openFile(const std::string&) override {}
  void revealFile(const std::string&) override {}
};

/// A settings window over fakes: an engine with a few servers, a temporary home with two agents'
/// configs, and a hot key that records what it is told.
struct SettingsRig {
  explicit SettingsRig(ColorScheme scheme = ColorScheme::Light) {
    UiSetup::installInto(engine);
    Appearance* appearance = appearanceOf(engine);
    appearance->setSystemScheme(scheme);
    fakeEngine.groupList = {
        GroupBuilder("github", HealthState::healthy)
            .source("Code", HealthState::healthy)
            .tools({"a", "b", "c"}),
        GroupBuilder("<b>bold</b> server", HealthState::broken)
            .source("Cursor", HealthState::broken, std::string("spawn failed")),
        GroupBuilder("marked", HealthState::healthy)
            .source("Code", HealthState::healthy)
            .acknowledged("Cursor"),
        GroupBuilder("slack", HealthState::healthy)
            .source("Claude Desktop", HealthState::healthy)
            .tools({"x"}),
    };
    fakeEngine.pinned = {"github"};
    fakeEngine.hidden = {"slack"};
    fakeEngine.firstPassDone = true;
    fakeEngine.serverless = {"yul"};
    home.write(".codex/config.toml", "[mcp_servers.torvik]\ncommand = \"x\"\nenabled = false\n");
    home.write(".cursor/mcp.json", R"({"mcpServers":{"torvik":{"command":"x"}}})");
    bridge =
        std::make_unique<SettingsBridge>(SettingsServices{loop,
                                                          executor,
                                                          store,
                                                          home.paths(),
                                                          {{"PATH", "/nonexistent"}},
                                                          &fakeEngine,
                                                          &usage,
                                                          &login,
                                                          clipboard,
                                                          opener,
                                                          (home.path() / "bin/torvik-mcp").string(),
                                                          [](const std::string&) { return false; },
                                                          [this] { return hotKeyGrab; },
                                                          [this](bool on) { hotKeyRecording.push_back(on); },
                                                          [this] { ++preferencesStored; },
                                                          [this] { ++beeps; },
                                                          "0.1.0"});
    window = std::make_unique<QtSettingsWindow>(engine, *bridge);
  }
  ~SettingsRig() {
    window.reset();
    bridge.reset();
  }

  QQuickItem* find(const QString& name) const {
    return window->content() ? window->content()->findChild<QQuickItem*>(name) : nullptr;
  }
  QQuickItem* findIn(QQuickItem* root, const QString& name) const {
    if (root == nullptr) {
      return nullptr;
    }
    for (QQuickItem* child : root->childItems()) {
      if (child->objectName() == name) {
        return child;
      }
      if (QQuickItem* found = findIn(child, name)) {
        return found;
      }
    }
    return nullptr;
  }
  QQuickItem* item(const QString& name) const {
    QQuickItem* found = findIn(window->content(), name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  /// A click in the middle of an item of the window.
  void click(QQuickItem* item) {
    QTest::mouseClick(window->window(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  }
  void readAgents() {
    ViewHarness::waitFor([&] {
      executor.runAll();
      return bridge->connectRows()->get(0, QStringLiteral("hasStatus")).toBool();
    });
  }
  void shot(const QString& name, ColorScheme scheme) {
    QCoreApplication::processEvents();
    const QString folder = ViewHarness::shotsFolder();
    QDir().mkpath(folder);
    const QImage image = window->window()->grabWindow();
    EXPECT_FALSE(image.isNull());
    image.save(folder + QLatin1Char('/') + name +
               (scheme == ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
  }

  QQmlEngine engine;
  QtLoop loop;
  ManualExecutor executor;
  TempHome home;
  std::shared_ptr<MemoryDefaults> store = std::make_shared<MemoryDefaults>();
  FakeSettingsEngine fakeEngine;
  FakeUsage usage;
  FakeLoginItem login;
  NoteClipboard clipboard;
  NoteOpener opener;
  ShortcutGrab hotKeyGrab = ShortcutGrab::usable;
  std::vector<bool> hotKeyRecording;
  int preferencesStored = 0;
  int beeps = 0;
  std::unique_ptr<SettingsBridge> bridge;
  std::unique_ptr<QtSettingsWindow> window;
};

TEST(SettingsWindowView, OneFramedWindowOfAFixedSizeKeptAcrossClosing) {
  SettingsRig rig;
  rig.window->open(std::nullopt);
  QQuickWindow* window = rig.window->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->title(), QStringLiteral("torvik Settings"));
  EXPECT_FALSE(window->flags().testFlag(Qt::FramelessWindowHint)) << "the window manager's frame";
  EXPECT_EQ(window->size(), QSize(QtSettingsWindow::kWidth, QtSettingsWindow::kHeight));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(rig.bridge->tab(), QStringLiteral("general"));

  rig.bridge->setTab(QStringLiteral("servers"));
  QQuickItem* content = rig.window->content();
  window->close();
  EXPECT_FALSE(window->isVisible());
  rig.window->open(std::nullopt);
  EXPECT_EQ(rig.window->window(), window) << "the same window";
  EXPECT_EQ(rig.window->content(), content) << "nothing is rebuilt";
  EXPECT_EQ(rig.bridge->tab(), QStringLiteral("servers")) << "the same tab";
  rig.window->open(std::string("about"));
  EXPECT_EQ(rig.bridge->tab(), QStringLiteral("about"));
}

TEST(SettingsWindowView, EveryPaneInLightAndDark) {
  for (const ColorScheme scheme : kSchemes) {
    SettingsRig rig(scheme);
    rig.window->open(std::nullopt);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
    for (const SettingsTab tab : kAllSettingsTabs) {
      const QString raw =
          QString::fromUtf8(rawValue(tab).data(), static_cast<qsizetype>(rawValue(tab).size()));
      SCOPED_TRACE(raw.toStdString());
      rig.bridge->setTab(raw);
      if (tab == SettingsTab::connect) {
        rig.readAgents();
      }
      ASSERT_TRUE(ViewHarness::waitFor(
          [&] { return rig.findIn(rig.window->content(), raw + QStringLiteral("Pane")) != nullptr; }));
      QQuickItem* title = rig.item(QStringLiteral("tabTitle"));
      EXPECT_EQ(title->property("text").toString().toStdString(), std::string(torvik::title(tab)));
      rig.shot(QStringLiteral("settings-") + raw, scheme);
    }
  }
}

TEST(SettingsWindowView, TheGeneralPaneSaysTheShortcutAndTheCaption) {
  SettingsRig rig;
  rig.window->open(std::nullopt);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
  EXPECT_EQ(rig.item(QStringLiteral("recorderTitle"))->property("text").toString(),
            QStringLiteral("Ctrl+Alt+M"));
  EXPECT_FALSE(rig.item(QStringLiteral("reset"))->isVisible());
  EXPECT_EQ(
      rig.item(QStringLiteral("caption"))->property("text").toString(),
      QStringLiteral("Refresh in the panel checks right away, and a changed config is checked by itself."));
  // The hot key reports a refusal: a key another app holds, or a desktop that offers none.
  const struct {
    ShortcutGrab grab;
    const char* shot;
    QString caption;
  } refusals[] = {
      {ShortcutGrab::taken, "settings-general-taken",
       QStringLiteral("Another app already uses Ctrl+Alt+M, so torvik can't. Pick another one.")},
      {ShortcutGrab::notOffered, "settings-general-no-global-shortcuts",
       QStringLiteral(
           "This desktop lets no app set a global shortcut. To open the panel with keys anyway, add "
           "a shortcut in your desktop's keyboard settings that runs the command torvik.")},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.shot);
    rig.hotKeyGrab = refusal.grab;
    rig.bridge->hotKeyTakenChanged();
    EXPECT_EQ(rig.item(QStringLiteral("caption"))->property("text").toString(), refusal.caption);
    rig.shot(QString::fromLatin1(refusal.shot), ColorScheme::Light);
  }
}

TEST(SettingsWindowView, AThemeChosenHereIsStoredAndShownAtOnceByEveryViewOfTheApplication) {
  SettingsRig rig;
  rig.window->open(std::nullopt);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
  Appearance* appearance = appearanceOf(rig.engine);
  EXPECT_EQ(appearance->scheme(), ColorScheme::Light);
  rig.bridge->setTheme(QStringLiteral("dark"));
  EXPECT_EQ(rig.store->string(AppPreferences::Keys::kAppTheme), "dark");
  EXPECT_GE(rig.preferencesStored, 1);
  // The appearance is the one the panel's views draw with too.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return appearance->scheme() == ColorScheme::Dark; }));
  EXPECT_EQ(appearance->themeRaw(), QStringLiteral("dark"));
}

// A window keeps the buffers it was made with: made opaque in the light or dark look, it would stay
// opaque once the glass look is chosen.
TEST(SettingsWindowView, TheWindowIsMadeSeeThroughForAGlassLookChosenLater) {
  for (const ColorScheme scheme : kSchemes) {
    SettingsRig rig(scheme);
    rig.window->open(std::nullopt);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
    EXPECT_GT(rig.window->window()->requestedFormat().alphaBufferSize(), 0);
    EXPECT_EQ(rig.find(QStringLiteral("backdrop"))->property("look").toString(),
              scheme == ColorScheme::Dark ? QStringLiteral("solid") : QStringLiteral("menu"));
  }
}

TEST(SettingsWindowView, TheRecorderTakesTheWindowsKeysAndAPressOnItsButtonEndsIt) {
  SettingsRig rig;
  rig.window->open(std::nullopt);
  QQuickWindow* window = rig.window->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QQuickItem* button = rig.item(QStringLiteral("recorderButton"));
  const QPoint center = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();

  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, center);
  ASSERT_TRUE(rig.bridge->isRecording());
  EXPECT_EQ(rig.hotKeyRecording, std::vector<bool>{true});
  EXPECT_EQ(rig.item(QStringLiteral("recorderTitle"))->property("text").toString(),
            QStringLiteral("Type a shortcut"));

  QTest::keyClick(window, Qt::Key_K);
  EXPECT_EQ(rig.beeps, 1) << "no Ctrl, Alt or Super";
  QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(rig.bridge->isRecording());
  EXPECT_EQ(PanelShortcut::load(*rig.store), (PanelShortcut{40, 0x1800, "K"}));
  EXPECT_GE(rig.preferencesStored, 1) << "the hot key is told to register the new shortcut";
  EXPECT_EQ(rig.item(QStringLiteral("recorderTitle"))->property("text").toString(),
            QStringLiteral("Ctrl+Alt+K"));
  EXPECT_TRUE(rig.item(QStringLiteral("reset"))->isVisible());

  // A press on the button while recording ends it, and its release does not start it again.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, center);
  ASSERT_TRUE(rig.bridge->isRecording());
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, center);
  EXPECT_FALSE(rig.bridge->isRecording());

  // Hiding the window ends recording too.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, center);
  ASSERT_TRUE(rig.bridge->isRecording());
  window->close();
  EXPECT_FALSE(rig.bridge->isRecording());
  EXPECT_EQ(rig.hotKeyRecording.back(), false);
}

TEST(SettingsWindowView, ServersAndAgentsFromOutsideAreDrawnAsTyped) {
  SettingsRig rig;
  rig.window->open(std::string("servers"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] { return rig.findIn(rig.window->content(), QStringLiteral("serversPane")) != nullptr; }));
  QQuickItem* bold = rig.item(QStringLiteral("server:<b>bold</b> server"));
  QQuickItem* name = rig.findIn(bold, QStringLiteral("serverName"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->property("text").toString(), QStringLiteral("<b>bold</b> server"));
  for (QQuickItem* text : textItemsUnder(rig.window->content())) {
    EXPECT_TRUE(drawsPlainText(text)) << text->property("text").toString().toStdString();
  }
  EXPECT_EQ(rig.item(QStringLiteral("serversFooter"))->property("text").toString(),
            QStringLiteral("4 servers \u00B7 1 pinned \u00B7 1 hidden"));

  rig.bridge->setVisibility(QStringLiteral("github"), QStringLiteral("hidden"));
  EXPECT_EQ(rig.item(QStringLiteral("serversFooter"))->property("text").toString(),
            QStringLiteral("4 servers \u00B7 0 pinned \u00B7 2 hidden"));
}

TEST(SettingsWindowView, TheConnectPaneShowsSpinnersThenEachAgentsState) {
  SettingsRig rig;
  rig.window->open(std::string("connect"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] { return rig.findIn(rig.window->content(), QStringLiteral("connectPane")) != nullptr; }));
  QQuickItem* codex = rig.item(QStringLiteral("agent:codex"));
  EXPECT_TRUE(rig.findIn(codex, QStringLiteral("spinner"))->isVisible()) << "before the first read lands";
  rig.readAgents();
  ASSERT_TRUE(
      ViewHarness::waitFor([&] { return !rig.findIn(codex, QStringLiteral("spinner"))->isVisible(); }));
  EXPECT_EQ(rig.findIn(codex, QStringLiteral("status"))->property("text").toString(),
            QStringLiteral("Turned off"));
  EXPECT_EQ(rig.findIn(rig.item(QStringLiteral("agent:cursor")), QStringLiteral("status"))
                ->property("text")
                .toString(),
            QStringLiteral("Connected"));
  EXPECT_TRUE(rig.item(QStringLiteral("helperMissing"))->isVisible());

  rig.bridge->copyAgent(QStringLiteral("codex"));
  ASSERT_EQ(rig.clipboard.texts.size(), 1u);
  EXPECT_EQ(rig.clipboard.texts[0].rfind("[mcp_servers.torvik]\ncommand = ", 0), 0u);
}

TEST(SettingsWindowView, ResetWaitsWithTheRecorderWhileTheShortcutIsOff) {
  SettingsRig rig;
  rig.window->open(std::nullopt);
  QQuickWindow* window = rig.window->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QQuickItem* reset = rig.item(QStringLiteral("reset"));
  rig.click(rig.item(QStringLiteral("recorderButton")));
  QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  const PanelShortcut recorded{40, 0x1800, "K"};
  ASSERT_EQ(PanelShortcut::load(*rig.store), recorded);
  ASSERT_TRUE(reset->isVisible());
  EXPECT_TRUE(reset->isEnabled());

  rig.click(rig.item(QStringLiteral("shortcutSwitch")));
  ASSERT_FALSE(rig.store->boolean(AppPreferences::Keys::kOpenPanelHotKey).value_or(true));
  EXPECT_TRUE(reset->isVisible()) << "the recorded shortcut is still not the default";
  EXPECT_FALSE(reset->isEnabled());
  EXPECT_FALSE(rig.item(QStringLiteral("recorderButton"))->isEnabled());
  rig.click(reset);
  QAccessible::queryAccessibleInterface(reset)->actionInterface()->doAction(
      QAccessibleActionInterface::pressAction());
  rig.bridge->resetShortcut();
  EXPECT_EQ(PanelShortcut::load(*rig.store), recorded) << "a reset while off would wipe it";
  rig.shot(QStringLiteral("settings-general-shortcut-off"), ColorScheme::Light);

  rig.click(rig.item(QStringLiteral("shortcutSwitch")));
  ASSERT_TRUE(reset->isEnabled());
  rig.click(reset);
  EXPECT_EQ(PanelShortcut::load(*rig.store), PanelShortcut::defaultShortcut());
  EXPECT_FALSE(reset->isVisible());
}

TEST(SettingsWindowView, TheIntervalSlidersTicksSitUnderTheKnobAndItSaysTheStopsLabel) {
  SettingsRig rig;
  rig.window->open(std::nullopt);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
  QQuickItem* slider = rig.item(QStringLiteral("interval"));
  QQuickItem* knob = rig.item(QStringLiteral("knob"));
  std::vector<QQuickItem*> ticks;
  const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (child->objectName() == QStringLiteral("tick")) {
        ticks.push_back(child);
      }
      collect(child);
    }
  };
  collect(slider);
  ASSERT_EQ(ticks.size(), 7u);
  std::sort(ticks.begin(), ticks.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
  const auto centreX = [slider](QQuickItem* item) {
    return item->mapToItem(slider, QPointF(item->width() / 2, 0)).x();
  };
  QAccessibleInterface* element =
      QAccessible::queryAccessibleInterface(rig.item(QStringLiteral("intervalControl")));
  ASSERT_TRUE(element);
  EXPECT_EQ(element->role(), QAccessible::Slider);
  EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Check servers"));

  const std::vector<std::pair<int64_t, const char*>> stops{{60, "1 min"},    {300, "5 min"}, {900, "15 min"},
                                                           {1800, "30 min"}, {3600, "1 h"},  {14400, "4 h"},
                                                           {0, "Manual"}};
  // From the stored 15 minutes down to the first stop, then up one stop at a time as the keys do.
  rig.bridge->sliderMoved(0, false);
  for (std::size_t stop = 0; stop < stops.size(); ++stop) {
    SCOPED_TRACE(stops[stop].second);
    if (stop > 0) {
      rig.bridge->sliderMoved(static_cast<double>(stop), false);
    }
    ASSERT_TRUE(ViewHarness::waitFor([&] { return slider->property("value").toDouble() == double(stop); }));
    EXPECT_EQ(rig.store->integer(AppPreferences::Keys::kProbeInterval), stops[stop].first);
    EXPECT_NEAR(centreX(knob), centreX(ticks[stop]), 0.5) << "the tick stands under the knob on its stop";
    EXPECT_EQ(element->text(QAccessible::Value), QString::fromUtf8(stops[stop].second));
    EXPECT_NE(element->text(QAccessible::Value), QString::number(stop));
  }

  // Assistive technology moves it a stop at a time.
  element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(rig.store->integer(AppPreferences::Keys::kProbeInterval), 14400);
  EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("4 h"));
  element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(rig.store->integer(AppPreferences::Keys::kProbeInterval), 0);
}

TEST(SettingsWindowView, TheConnectPaneReadsTheAgentsAgainWithSpinnersWhenShownAndWhenTorvikComesForward) {
  SettingsRig rig;
  rig.window->open(std::string("connect"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
  rig.readAgents();
  QQuickItem* codex = rig.item(QStringLiteral("agent:codex"));
  const auto status = [&] {
    return rig.findIn(codex, QStringLiteral("status"))->property("text").toString();
  };
  const auto spins = [&] { return rig.findIn(codex, QStringLiteral("spinner"))->isVisible(); };
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !spins(); }));
  EXPECT_EQ(status(), QStringLiteral("Turned off"));

  // Back to the tab: the spinners show while the files are read again.
  rig.bridge->setTab(QStringLiteral("general"));
  rig.bridge->setTab(QStringLiteral("connect"));
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    codex = rig.item(QStringLiteral("agent:codex"));
    return codex != nullptr && spins();
  }));
  rig.readAgents();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !spins(); }));
  EXPECT_EQ(status(), QStringLiteral("Turned off"));

  // The user turns the entry on elsewhere and comes back to another window of torvik: the
  // states are read again, and the ones shown stay until the new read lands.
  rig.home.write(".codex/config.toml", "[mcp_servers.torvik]\ncommand = \"x\"\nenabled = true\n");
  QQuickWindow other;
  other.resize(100, 100);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return QGuiApplication::focusWindow() == &other; }));
  EXPECT_FALSE(spins());
  rig.readAgents();
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    rig.executor.runAll();
    return status() == QStringLiteral("Connected");
  }));
}

TEST(SettingsWindowView, TheAboutPaneShowsTheLaunchersIcon) {
  SettingsRig rig;
  rig.window->open(std::string("about"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
  QQuickItem* icon = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    icon = rig.findIn(rig.window->content(), QStringLiteral("appIcon"));
    return icon != nullptr && icon->property("status").toInt() == 1;
  })) << "the image is ready";
  EXPECT_EQ(icon->property("source").toUrl().fileName(), QStringLiteral("app-icon.svg"));
  EXPECT_EQ(icon->size(), QSizeF(88, 88));

  // It is the installed launcher icon itself.
  QFile resource(QStringLiteral(":/qt/qml/Torvik/Settings/app-icon.svg"));
  QFile installed(QStringLiteral(TORVIK_SOURCE_DIR "/apps/torvik/torvik.svg"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
  EXPECT_EQ(resource.readAll(), installed.readAll());
}

// A screen reader activates a control with its first action. Qt 6.4 lists a focus before a page
// tab's press, and its own buttons and switches take no press that reaches their owner.
TEST(SettingsWindowView, AScreenReaderChangesTabsAndEveryClickableControlOfEachPaneTakesItsAction) {
  SettingsRig rig;
  rig.window->open(std::nullopt);
  QQuickWindow* window = rig.window->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  for (const SettingsTab tab : kAllSettingsTabs) {
    const QString raw = QString::fromUtf8(rawValue(tab).data(), static_cast<qsizetype>(rawValue(tab).size()));
    SCOPED_TRACE(raw.toStdString());
    QQuickItem* tabButton = findAccessible(window->contentItem(), QAccessible::PageTab,
                                           QString::fromUtf8(torvik::title(tab).data()));
    ASSERT_NE(tabButton, nullptr);
    EXPECT_EQ(actionsOf(tabButton).value(0).toStdString(),
              QAccessibleActionInterface::pressAction().toStdString());
    ASSERT_TRUE(doAccessibleAction(tabButton));
    EXPECT_EQ(rig.bridge->tab(), raw);
    if (tab == SettingsTab::connect) {
      rig.readAgents();
    }
    ASSERT_TRUE(ViewHarness::waitFor(
        [&] { return rig.findIn(rig.window->content(), raw + QStringLiteral("Pane")) != nullptr; }));
    EXPECT_EQ(clicksWithoutAnAction(*window).join(QLatin1Char('\n')).toStdString(), "");
  }
}

// Each does what a click does: the owner hears of it and the change is stored or done.
TEST(SettingsWindowView, AScreenReadersActionDoesWhatAClickDoes) {
  struct Case {
    const char* name;
    SettingsTab tab;
    QAccessible::Role role;
    std::function<QString(SettingsRig&)> spoken;
    QString action;
    std::function<bool(SettingsRig&)> done;
  };
  const QString press = QAccessibleActionInterface::pressAction();
  const QString toggle = QAccessibleActionInterface::toggleAction();
  const auto general = [](SettingsRig& rig, const char* key) {
    return rig.bridge->general().value(QString::fromLatin1(key));
  };
  const auto named = [](const char* name) {
    return [name](SettingsRig&) { return QString::fromUtf8(name); };
  };
  const auto statusFile = [](SettingsRig& rig) {
    return rig.bridge->connect().value(QStringLiteral("statusFilePath")).toString();
  };
  const Case cases[] = {
      {"a switch toggled", SettingsTab::general, QAccessible::CheckBox, named("Usage counts"), toggle,
       [&](SettingsRig& rig) { return general(rig, "usageCounting").toBool(); }},
      {"a switch pressed", SettingsTab::general, QAccessible::CheckBox, named("Open at Login"), press,
       [](SettingsRig& rig) { return rig.login.enabled; }},
      {"the recorder's button pressed", SettingsTab::general, QAccessible::Button,
       named("Shortcut Ctrl+Alt+M"), press, [](SettingsRig& rig) { return rig.bridge->isRecording(); }},
      {"an appearance pressed", SettingsTab::general, QAccessible::PageTab, named("Dark"), press,
       [&](SettingsRig& rig) { return general(rig, "theme").toString() == QStringLiteral("dark"); }},
      {"a path's Copy Path", SettingsTab::connect, QAccessible::Button, statusFile,
       QStringLiteral("Copy Path"),
       [&](SettingsRig& rig) {
         return rig.clipboard.texts == std::vector<std::string>{statusFile(rig).toStdString()};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRig rig;
    rig.window->open(std::string(rawValue(c.tab)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window->window()));
    QQuickItem* control = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      return (control = findAccessible(rig.window->window()->contentItem(), c.role, c.spoken(rig))) !=
             nullptr;
    }));
    EXPECT_TRUE(doAccessibleAction(control, c.action))
        << actionsOf(control).join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(ViewHarness::waitFor([&] { return c.done(rig); }));
  }
}

} // namespace
} // namespace torvik::test::settings_window_view_test
