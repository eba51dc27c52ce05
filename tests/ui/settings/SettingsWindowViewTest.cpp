// The settings window on the offscreen platform: its frame and fixed size, the one window kept
// across closing, every pane drawn in light and dark over fixtures, the recorder fed by the
// window's key and pointer presses, texts from outside drawn as typed, and the window as the
// keyboard and a screen reader use it.
#include "model/AppPreferences.h"
#include "panel/PanelDesktop.h"
#include "platform/MemoryDefaults.h"
#include "settings/AgentHost.h"
#include "settings/ServersPane.h"
#include "settings/SettingsTab.h"
#include "support/AccessibleControls.h"
#include "support/GroupBuilder.h"
#include "support/ManualExecutor.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/base/AppearanceApplier.h"
#include "ui/base/FramePlacement.h"
#include "ui/base/QtLoop.h"
#include "ui/base/Theme.h"
#include "ui/base/UiSetup.h"
#include "ui/settings/QtSettingsWindow.h"
#include "ui/settings/SettingsBridge.h"
#include "ui/settings/SettingsPlacement.h"
#include "unit/settings/SettingsTestKit.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QScreen>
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
  void revealFileThen(const std::string& path, Shown shown) override {
    revealed.push_back(path);
    shown(showsFiles);
  }
  std::vector<std::string> revealed;
  /// Whether a file manager shows what it is handed.
  bool showsFiles = true;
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
  QQuickWindow* qwindow() const { return window->window(); }
  /// Opens the window on that tab and waits until it is active and shows the tab's pane.
  void openOn(SettingsTab tab) {
    window->open(std::string(rawValue(tab)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(qwindow()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(qwindow()));
    waitForPane(tab);
  }
  void waitForPane(SettingsTab tab) {
    const QString pane =
        QString::fromUtf8(rawValue(tab).data(), static_cast<qsizetype>(rawValue(tab).size())) +
        QStringLiteral("Pane");
    ASSERT_TRUE(ViewHarness::waitFor([&] { return findIn(window->content(), pane) != nullptr; }));
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(qwindow(), key, modifiers);
  }
  QQuickItem* focused() const { return qwindow()->activeFocusItem(); }
  /// Waits until the keyboard focus is on the tab strip's selected tab.
  bool focusOnTheStrip() const {
    return ViewHarness::waitFor([&] {
      return focused() != nullptr && focused()->objectName() == QStringLiteral("tab:") + bridge->tab();
    });
  }
  /// Tabs on until a config path's button has the keyboard; it, or null when 20 presses reach none.
  QQuickItem* tabToAConfigPath() {
    for (int press = 0; press < 20; ++press) {
      key(Qt::Key_Tab);
      QAccessibleInterface* accessible = accessibleOf(focused());
      if (accessible != nullptr && accessible->role() == QAccessible::Button &&
          accessible->text(QAccessible::Name).contains(QLatin1Char('/'))) {
        return focused();
      }
    }
    return nullptr;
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
  // As designed where the screen has room for it, else as high as the screen allows.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // (The test's screen frames no window: the window keeps room for a frame to come.)
  const QMargins frame = FramePlacement::expectedFrame(window->frameMargins());
  EXPECT_EQ(window->size(), SettingsPlacement::fittedContent(
                                area, QSize(QtSettingsWindow::kWidth, QtSettingsWindow::kHeight), frame));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(rig.window->content()->height(), window->height()) << "the views fill the lower window";
  EXPECT_EQ(rig.bridge->tab(), QStringLiteral("general"));
  EXPECT_EQ(window->framePosition(), SettingsPlacement::frameTopLeft(area, window->size(), frame))
      << "the whole frame in the middle of the screen";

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

TEST(SettingsWindowView, ALoginItemsErrorLastsUntilAnotherTabIsChosen) {
  SettingsRig rig;
  const QString error = QStringLiteral("create folder /home/u/.config/autostart: Not a directory");
  rig.login.failure = error.toStdString();
  rig.openOn(SettingsTab::general);
  rig.click(rig.item(QStringLiteral("openAtLogin")));
  const auto caption = [&] { return rig.item(QStringLiteral("caption"))->property("text").toString(); };
  ASSERT_TRUE(ViewHarness::waitFor([&] { return caption() == error; })) << caption().toStdString();
  EXPECT_FALSE(rig.item(QStringLiteral("openAtLogin"))->property("checked").toBool());
  rig.shot(QStringLiteral("settings-general-login-error"), ColorScheme::Light);

  // Torvik coming forward again, or the window hidden and shown, keeps the pane as it is.
  rig.bridge->windowActivated();
  rig.qwindow()->close();
  rig.openOn(SettingsTab::general);
  EXPECT_EQ(caption(), error);

  // Another tab discards what the pane showed of its own.
  rig.bridge->setTab(QStringLiteral("about"));
  rig.waitForPane(SettingsTab::about);
  rig.bridge->setTab(QStringLiteral("general"));
  rig.waitForPane(SettingsTab::general);
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return caption() ==
           QStringLiteral(
               "Refresh in the panel checks right away, and a changed config is checked by itself.");
  })) << caption().toStdString();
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

// The warning before a config file opens is made once, with the window: a theme chosen after that
// draws its buttons too, as it draws the window's other controls.
TEST(SettingsWindowView, TheOpenWarningsButtonsTakeAThemeChosenAfterTheWindowWasMade) {
  struct Case {
    const char* name;
    ColorScheme desktop;
    const char* theme;
    ColorScheme drawn;
  };
  const Case cases[] = {{"dark chosen on a light desktop", ColorScheme::Light, "dark", ColorScheme::Dark},
                        {"light chosen on a dark desktop", ColorScheme::Dark, "light", ColorScheme::Light}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRig rig(c.desktop);
    rig.openOn(SettingsTab::agents);
    rig.bridge->setTheme(QString::fromLatin1(c.theme));
    rig.bridge->paths()->requestOpen(QStringLiteral("/home/u/.cursor/mcp.json"));
    const auto shown = [&](const char* name) {
      QQuickItem* item = rig.findIn(rig.qwindow()->contentItem(), QString::fromLatin1(name));
      return item != nullptr && item->isVisible() ? item : nullptr;
    };
    ASSERT_TRUE(ViewHarness::waitFor([&] { return shown("confirmCancelButton") != nullptr; }));
    const QPalette theme = AppearanceApplier::palette(c.drawn);
    for (const char* name : {"confirmOpenButton", "confirmCancelButton"}) {
      SCOPED_TRACE(name);
      QQuickItem* button = shown(name);
      ASSERT_NE(button, nullptr);
      auto* palette = button->property("palette").value<QObject*>();
      ASSERT_NE(palette, nullptr);
      for (const auto& [role, which] :
           {std::pair{"button", QPalette::Button}, std::pair{"buttonText", QPalette::ButtonText},
            std::pair{"highlight", QPalette::Highlight}, std::pair{"window", QPalette::Window}}) {
        EXPECT_EQ(palette->property(role).value<QColor>().name().toStdString(),
                  theme.color(which).name().toStdString())
            << role;
      }
    }
    rig.shot(QStringLiteral("settings-warning-theme-changed"), c.drawn);
  }
}

// A config path's menu is made with the window too: a theme chosen after that, before the menu
// opens or while it is open, draws the menu and its items as it draws the window's other controls.
TEST(SettingsWindowView, APathsMenuTakesAThemeChosenAfterTheWindowWasMade) {
  struct Case {
    const char* name;
    ColorScheme desktop;
    const char* theme;
    ColorScheme drawn;
    bool whileOpen;
  };
  const Case cases[] = {
      {"dark chosen on a light desktop", ColorScheme::Light, "dark", ColorScheme::Dark, false},
      {"light chosen on a dark desktop", ColorScheme::Dark, "light", ColorScheme::Light, false},
      {"dark chosen while the menu is open", ColorScheme::Light, "dark", ColorScheme::Dark, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRig rig(c.desktop);
    rig.openOn(SettingsTab::agents);
    if (!c.whileOpen) {
      rig.bridge->setTheme(QString::fromLatin1(c.theme));
    }
    ASSERT_TRUE(rig.focusOnTheStrip());
    QQuickItem* path = rig.tabToAConfigPath();
    ASSERT_NE(path, nullptr) << "Tab reaches no config path";
    // Opened by a key, its first item is the current one, drawn on the highlight.
    rig.key(Qt::Key_F10, Qt::ShiftModifier);
    const auto shown = [&](const char* name) {
      QQuickItem* item = rig.findIn(rig.qwindow()->contentItem(), QString::fromLatin1(name));
      return item != nullptr && item->isVisible() ? item : nullptr;
    };
    ASSERT_TRUE(ViewHarness::waitFor([&] { return shown("menu:showPath") != nullptr; }));
    if (c.whileOpen) {
      rig.bridge->setTheme(QString::fromLatin1(c.theme));
    }
    const QPalette theme = AppearanceApplier::palette(c.drawn);
    const auto name = [](const QColor& color) { return color.name(QColor::HexArgb).toStdString(); };
    QQuickItem* background = shown("menuBackground");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(name(background->property("color").value<QColor>()), name(theme.color(QPalette::Base)));
    for (const auto& [item, current] : {std::pair{"menu:showPath", true}, std::pair{"menu:copyPath", false},
                                        std::pair{"menu:openPath", false}}) {
      SCOPED_TRACE(item);
      QQuickItem* menuItem = shown(item);
      ASSERT_NE(menuItem, nullptr);
      auto* palette = menuItem->property("palette").value<QObject*>();
      ASSERT_NE(palette, nullptr);
      for (const auto& [role, which] :
           {std::pair{"base", QPalette::Base}, std::pair{"text", QPalette::Text},
            std::pair{"highlight", QPalette::Highlight},
            std::pair{"highlightedText", QPalette::HighlightedText}, std::pair{"mid", QPalette::Mid}}) {
        EXPECT_EQ(name(palette->property(role).value<QColor>()), name(theme.color(which))) << role;
      }
      // An item that cannot be chosen is drawn in the theme's fainter text.
      auto* disabled = palette->property("disabled").value<QObject*>();
      ASSERT_NE(disabled, nullptr);
      EXPECT_EQ(name(disabled->property("text").value<QColor>()),
                name(theme.color(QPalette::Disabled, QPalette::Text)));
      QQuickItem* title = rig.findIn(menuItem, QStringLiteral("menuItemText"));
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(name(title->property("color").value<QColor>()),
                name(theme.color(current ? QPalette::HighlightedText : QPalette::Text)));
    }
    rig.shot(QStringLiteral("settings-path-menu-theme-changed") +
                 (c.whileOpen ? QStringLiteral("-open") : QString()),
             c.drawn);
  }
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

  // Its value is the interval itself, in minutes, 0 for manual checks, which assistive technology
  // reads and sets as the keys do: a value between stops goes at least one stop its way.
  QAccessibleValueInterface* value = element->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toDouble(), 0.0);
  EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
  EXPECT_EQ(value->maximumValue().toDouble(), 240.0);
  EXPECT_EQ(value->minimumStepSize().toDouble(), 1.0);
  value->setCurrentValue(15.0);
  EXPECT_EQ(rig.store->integer(AppPreferences::Keys::kProbeInterval), 900);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return value->currentValue().toDouble() == 15.0; }));
  value->setCurrentValue(16.0);
  EXPECT_EQ(rig.store->integer(AppPreferences::Keys::kProbeInterval), 1800);
  value->setCurrentValue(-5.0);
  EXPECT_EQ(rig.store->integer(AppPreferences::Keys::kProbeInterval), 0) << "kept within the range";
  value->setCurrentValue(100.0);
  EXPECT_EQ(rig.store->integer(AppPreferences::Keys::kProbeInterval), 3600) << "the stop nearest";
}

// The keys move the interval and a screen reader hears each new interval as the value, and its
// words as the description; Home and End go to the first and the last stop.
TEST(SettingsWindowView, TheIntervalSliderTellsEachNewIntervalAsTheKeysMoveIt) {
  ScreenReaderListener listening;
  SettingsRig rig;
  rig.openOn(SettingsTab::general);
  ASSERT_TRUE(rig.focusOnTheStrip());
  for (int press = 0; press < 3; ++press) {
    rig.key(Qt::Key_Tab);
  }
  ASSERT_EQ(rig.focused()->objectName(), QStringLiteral("intervalControl"));
  const QString slider = QString::number(QAccessible::Slider) + QStringLiteral("|Check servers");
  struct Step {
    Qt::Key key;
    int64_t stored;
    const char* minutes;
    const char* words;
  };
  const Step steps[] = {{Qt::Key_Right, 1800, "30", "30 min"},
                        {Qt::Key_End, 0, "0", "Manual"},
                        {Qt::Key_Left, 14400, "240", "4 h"},
                        {Qt::Key_Home, 60, "1", "1 min"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.words);
    const qsizetype from = listening.told().size();
    rig.key(step.key);
    EXPECT_EQ(rig.store->integer(AppPreferences::Keys::kProbeInterval), step.stored);
    const QStringList value = {
        QStringLiteral("value ") + slider + QStringLiteral(" = ") + QString::fromLatin1(step.minutes),
        QStringLiteral("description ") + slider + QStringLiteral(" = ") + QString::fromLatin1(step.words)};
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      const QStringList told = listening.told().mid(from);
      return told.contains(value[0]) && told.contains(value[1]);
    })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rig.focused()->objectName(), QStringLiteral("intervalControl"));
  }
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
  QFile resource(QStringLiteral(":/qt/qml/Torvik/Ui/app-icon.svg"));
  QFile installed(QStringLiteral(TORVIK_SOURCE_DIR "/apps/torvik/torvik.svg"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
  EXPECT_EQ(resource.readAll(), installed.readAll());
}

// A screen reader activates a control with its first action. Qt 6.4 lists a focus before a page
// tab's press where the tab takes the focus, as the selected one does, and its own buttons and
// switches take no press that reaches their owner.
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
    if (rig.bridge->tab() != raw) {
      EXPECT_EQ(actionsOf(tabButton).value(0).toStdString(),
                QAccessibleActionInterface::pressAction().toStdString());
    } else {
      EXPECT_TRUE(actionsOf(tabButton).contains(QAccessibleActionInterface::pressAction()));
    }
    ASSERT_TRUE(doAccessibleAction(tabButton));
    EXPECT_EQ(rig.bridge->tab(), raw);
    if (tab == SettingsTab::connect) {
      rig.readAgents();
    }
    ASSERT_TRUE(ViewHarness::waitFor(
        [&] { return rig.findIn(rig.window->content(), raw + QStringLiteral("Pane")) != nullptr; }));
    EXPECT_EQ(clicksWithoutAnAction(*window).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(hiddenWithoutAName(*window).join(QLatin1Char('\n')).toStdString(), "");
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

// --- The window by keyboard and screen reader ----------------------------------------------------

QString qtext(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// What a screen reader says of an element, as one line: its role and name, then its value, its
/// states and the named group of segments it is one of ("page tab|Pinned|selected|in Show x as").
std::string spoken(QAccessibleInterface* element) {
  if (element == nullptr) {
    return "(nothing)";
  }
  const auto roleName = [](QAccessible::Role role) -> std::string {
    switch (role) {
    case QAccessible::PageTab:
      return "page tab";
    case QAccessible::CheckBox:
      return "check box";
    case QAccessible::Slider:
      return "slider";
    case QAccessible::Button:
      return "button";
    case QAccessible::Link:
      return "link";
    case QAccessible::EditableText:
      return "text";
    default:
      return "role " + std::to_string(static_cast<int>(role));
    }
  };
  std::string line = roleName(element->role()) + "|" + element->text(QAccessible::Name).toStdString();
  if (const QString value = element->text(QAccessible::Value); !value.isEmpty()) {
    line += "|" + value.toStdString();
  }
  const QAccessible::State state = element->state();
  line += state.checked ? "|checked" : "";
  line += state.selected ? "|selected" : "";
  line += state.disabled ? "|disabled" : "";
  QAccessibleInterface* group = element->parent();
  if (group != nullptr && group->role() == QAccessible::PageTabList) {
    line += "|in " + group->text(QAccessible::Name).toStdString();
  }
  return line;
}

/// Whether the whole item lies inside the view of every pane that scrolls it.
bool inView(const QQuickItem* item) {
  for (const QQuickItem* above = item->parentItem(); above != nullptr; above = above->parentItem()) {
    if (above->inherits("QQuickFlickable")) {
      const QRectF box = item->mapRectToItem(above, QRectF(0, 0, item->width(), item->height()));
      if (box.top() < 0 || box.bottom() > above->height()) {
        return false;
      }
    }
  }
  return true;
}

/// The controls Tab reaches on each tab from the tab strip, in order, as a screen reader says each
/// when it takes the focus; Tab after the last comes back to the strip, and Shift+Tab from the strip
/// goes to the last. Each shows its focus ring and is scrolled into view. Other tabs are reached
/// with Ctrl+Tab from the General tab, and every change of tab leaves the focus on the strip.
TEST(SettingsWindowView, TabReachesEveryControlInOrderWithItsRingAndAScreenReaderSaysEach) {
  struct Pane {
    SettingsTab tab;
    std::function<void(SettingsRig&)> arrange;
    std::vector<std::string> order;
  };
  // The status file's row names the file in the rig's temporary home.
  const std::string statusFileRow = "button|<status file>";
  std::vector<std::string> connect{"page tab|Connect|selected", "button|Copy for Claude", statusFileRow};
  for (const AgentHost& host : AgentHost::all()) {
    connect.push_back("button|Copy the line for " + host.name);
  }
  for (const char* target :
       {"Copy JSON for Cline", "Copy setup note for yul", "Copy JSON for Other agents"}) {
    connect.push_back(std::string("button|") + target);
  }
  const auto recordK = [](SettingsRig& rig) {
    rig.bridge->recorderClicked();
    rig.bridge->keyPressed(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  };
  const Pane panes[] = {
      {SettingsTab::general,
       nullptr,
       {"page tab|General|selected", "page tab|System|selected|in Appearance", "check box|Usage counts",
        "slider|Check servers|15 min", "check box|Open at Login", "button|Shortcut Ctrl+Alt+M",
        "check box|Open with a shortcut|checked"}},
      // Reset shows for a shortcut of one's own; with the shortcut off, it and the recorder wait.
      {SettingsTab::general,
       recordK,
       {"page tab|General|selected", "page tab|System|selected|in Appearance", "check box|Usage counts",
        "slider|Check servers|15 min", "check box|Open at Login", "link|Reset", "button|Shortcut Ctrl+Alt+K",
        "check box|Open with a shortcut|checked"}},
      {SettingsTab::general,
       [&](SettingsRig& rig) {
         recordK(rig);
         rig.bridge->setHotKeyOn(false);
       },
       {"page tab|General|selected", "page tab|System|selected|in Appearance", "check box|Usage counts",
        "slider|Check servers|15 min", "check box|Open at Login", "check box|Open with a shortcut"}},
      {SettingsTab::servers,
       nullptr,
       {"page tab|Servers|selected",
        "page tab|<b>bold</b> server: Shown|selected|in Show <b>bold</b> server as",
        "page tab|github: Pinned|selected|in Show github as",
        "page tab|marked: Shown|selected|in Show marked as",
        "page tab|slack: Hidden|selected|in Show slack as"}},
      // Each file says whose it is, with its path as it shows (outside the home folder: whole).
      {SettingsTab::agents,
       nullptr,
       {"page tab|Agents|selected", "button|Claude Desktop: /home/u/.Claude Desktop.json",
        "button|Claude Code: /home/u/.Code.json", "button|Cursor: /home/u/.Cursor.json",
        "check box|Show Claude.ai connectors", "check box|Show agents managed online|checked",
        "text|Grok web", "text|ChatGPT", "text|Cursor cloud", "text|Gemini"}},
      {SettingsTab::connect, nullptr, connect},
      {SettingsTab::about, nullptr, {"page tab|About|selected"}},
  };
  for (const ColorScheme scheme : kSchemes) {
    for (const Pane& pane : panes) {
      const QString raw = qtext(rawValue(pane.tab));
      SCOPED_TRACE(raw.toStdString() + (pane.arrange ? " (arranged)" : "") +
                   (scheme == ColorScheme::Dark ? " dark" : " light"));
      SettingsRig rig(scheme);
      if (pane.arrange) {
        pane.arrange(rig);
      }
      std::vector<std::string> order = pane.order;
      std::replace(
          order.begin(), order.end(), statusFileRow,
          "button|" + rig.bridge->connect().value(QStringLiteral("statusFilePath")).toString().toStdString());
      rig.openOn(SettingsTab::general);
      ASSERT_TRUE(rig.focusOnTheStrip()) << "the focus starts on the strip";
      for (int step = 0; step < 5 && rig.bridge->tab() != raw; ++step) {
        rig.key(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_TRUE(rig.focusOnTheStrip()) << "after Ctrl+Tab, on " << rig.bridge->tab().toStdString();
      }
      ASSERT_EQ(rig.bridge->tab(), raw);
      rig.waitForPane(pane.tab);
      activateAccessibility();

      std::vector<std::string> reached{spoken(accessibleOf(rig.focused()))};
      for (std::size_t press = 1; press < order.size() + 1; ++press) {
        rig.key(Qt::Key_Tab);
        QQuickItem* control = rig.focused();
        ASSERT_NE(control, nullptr);
        if (press == order.size()) {
          EXPECT_EQ(control->objectName(), QStringLiteral("tab:") + raw) << "Tab after the last";
          break;
        }
        reached.push_back(spoken(accessibleOf(control)));
        SCOPED_TRACE(reached.back());
        EXPECT_TRUE(showsItsFocusRing(control));
        // Scrolled into the lower window's view, ring and all, and the one element focused.
        EXPECT_TRUE(ViewHarness::waitFor([&] { return inView(control); }));
        EXPECT_EQ(focusedAccessibles(*rig.qwindow()).size(), 1)
            << focusedAccessibles(*rig.qwindow()).join(QStringLiteral(" | ")).toStdString();
        if (press == 1) {
          rig.shot(QStringLiteral("settings-focus-") + raw, scheme);
        }
      }
      EXPECT_EQ(reached, order);
      ASSERT_TRUE(rig.focusOnTheStrip());
      rig.key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(spoken(accessibleOf(rig.focused())), order.back()) << "Shift+Tab from the strip";
      if (pane.tab == SettingsTab::about) {
        rig.shot(QStringLiteral("settings-focus-about"), scheme);
      }
    }
  }
}

// What a screen reader reads besides the controls: the texts of each pane, and the states of what
// is faded. A badge beside a name is no element of its own, and the slider is one element.
TEST(SettingsWindowView, AScreenReaderReadsEveryPanesTextsAndWhatIsFadedAsDisabled) {
  struct Text {
    SettingsTab tab;
    QAccessible::Role role;
    QString name;
  };
  const Text texts[] = {
      {SettingsTab::general, QAccessible::StaticText,
       QStringLiteral("Refresh in the panel checks right away, and a changed config is checked by itself.")},
      {SettingsTab::servers, QAccessible::Heading, qtext(ServersPane::kTitle)},
      {SettingsTab::servers, QAccessible::StaticText, qtext(ServersPane::kText)},
      {SettingsTab::servers, QAccessible::StaticText, QStringLiteral("github")},
      {SettingsTab::servers, QAccessible::StaticText, QStringLiteral("3 tools")},
      {SettingsTab::servers, QAccessible::Graphic, QStringLiteral("Marked as intended")},
      {SettingsTab::servers, QAccessible::StaticText,
       QStringLiteral("4 servers \u00B7 1 pinned \u00B7 1 hidden")},
      {SettingsTab::agents, QAccessible::StaticText, QStringLiteral("Claude Desktop")},
      {SettingsTab::agents, QAccessible::StaticText, QStringLiteral("1 server")},
      {SettingsTab::connect, QAccessible::Heading, QStringLiteral("Connect your agents")},
      {SettingsTab::connect, QAccessible::StaticText, QStringLiteral("Let Claude set it up")},
      {SettingsTab::connect, QAccessible::Heading, QStringLiteral("Your agents, or copy the line for one")},
      {SettingsTab::connect, QAccessible::StaticText, QStringLiteral("Helper")},
      {SettingsTab::connect, QAccessible::StaticText, QStringLiteral("Missing from this copy of torvik")},
      {SettingsTab::connect, QAccessible::StaticText, QStringLiteral("Codex")},
      {SettingsTab::connect, QAccessible::StaticText, QStringLiteral("Turned off")},
      {SettingsTab::connect, QAccessible::StaticText, QStringLiteral("Not on this computer")},
      {SettingsTab::connect, QAccessible::StaticText, QStringLiteral("torvik doesn\u2019t add itself*")},
      {SettingsTab::about, QAccessible::StaticText, QStringLiteral("torvik")},
      {SettingsTab::about, QAccessible::StaticText, QStringLiteral("Version 0.1.0")},
      {SettingsTab::about, QAccessible::StaticText, QStringLiteral("Checks the MCP servers*")},
  };
  SettingsRig rig;
  rig.openOn(SettingsTab::general);
  rig.readAgents();
  for (const Text& text : texts) {
    SCOPED_TRACE(text.name.toStdString());
    rig.bridge->setTab(qtext(rawValue(text.tab)));
    rig.waitForPane(text.tab);
    if (text.tab == SettingsTab::connect) {
      rig.readAgents();
    }
    EXPECT_TRUE(ViewHarness::waitFor(
        [&] { return findAccessible(rig.qwindow()->contentItem(), text.role, text.name) != nullptr; }));
  }

  // The Codex row says "Codex" once, not its badge's other name.
  rig.bridge->setTab(QStringLiteral("connect"));
  rig.waitForPane(SettingsTab::connect);
  EXPECT_EQ(findAccessible(rig.qwindow()->contentItem(), QAccessible::Graphic, QStringLiteral("Codex*")),
            nullptr);

  rig.bridge->setTab(QStringLiteral("general"));
  rig.waitForPane(SettingsTab::general);
  QAccessibleInterface* slider = accessibleOf(rig.item(QStringLiteral("intervalControl")));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->childCount(), 0) << "no nameless slider inside, with a focus of its own";

  // With the shortcut off, the recorder and Reset are faded, and say they are off and what turns
  // them on; on again, each says what it does.
  rig.click(rig.item(QStringLiteral("recorderButton")));
  rig.key(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  const struct {
    const char* name;
    const char* whatItDoes;
  } controls[] = {{"reset", "Back to Ctrl+Alt+M"}, {"recorderControl", "Click, then press a new shortcut."}};
  rig.click(rig.item(QStringLiteral("shortcutSwitch")));
  for (const auto& control : controls) {
    SCOPED_TRACE(control.name);
    QAccessibleInterface* element = accessibleOf(rig.item(QString::fromLatin1(control.name)));
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().disabled);
    EXPECT_FALSE(element->state().focusable);
    EXPECT_TRUE(actionsOf(rig.item(QString::fromLatin1(control.name))).isEmpty());
    EXPECT_EQ(element->text(QAccessible::Description).toStdString(),
              "The shortcut is off: turn on Open with a shortcut to change it.");
  }
  rig.click(rig.item(QStringLiteral("shortcutSwitch")));
  for (const auto& control : controls) {
    SCOPED_TRACE(control.name);
    QAccessibleInterface* element = accessibleOf(rig.item(QString::fromLatin1(control.name)));
    EXPECT_FALSE(element->state().disabled);
    EXPECT_EQ(element->text(QAccessible::Description).toStdString(), control.whatItDoes);
  }
}

// Ctrl+Tab and Ctrl+PageDown go on through the tabs, round from the last to the first, and
// Ctrl+Shift+Tab and Ctrl+PageUp back; Left and Right on the strip go to the tab beside.
TEST(SettingsWindowView, KeysCycleTheTabsAndKeepTheFocusOnTheStrip) {
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* tab;
  };
  const Step steps[] = {
      {Qt::Key_Tab, Qt::ControlModifier, "servers"},
      {Qt::Key_PageDown, Qt::ControlModifier, "agents"},
      {Qt::Key_Right, Qt::NoModifier, "connect"},
      {Qt::Key_Tab, Qt::ControlModifier, "about"},
      {Qt::Key_Right, Qt::NoModifier, "about"},
      {Qt::Key_Tab, Qt::ControlModifier, "general"},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "about"},
      {Qt::Key_PageUp, Qt::ControlModifier, "connect"},
      {Qt::Key_Left, Qt::NoModifier, "agents"},
      {Qt::Key_Home, Qt::NoModifier, "general"},
      {Qt::Key_Left, Qt::NoModifier, "general"},
      {Qt::Key_End, Qt::NoModifier, "about"},
  };
  // Each tab's pane is made anew and the last one taken down, while a screen reader listens.
  ScreenReaderListener listening;
  SettingsRig rig;
  rig.openOn(SettingsTab::general);
  ASSERT_TRUE(rig.focusOnTheStrip());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tab);
    rig.key(step.key, step.modifiers);
    EXPECT_EQ(rig.bridge->tab(), QString::fromLatin1(step.tab));
    EXPECT_TRUE(rig.focusOnTheStrip());
  }

  // From inside a pane too: the focus leaves the pane, which is made anew.
  rig.bridge->setTab(QStringLiteral("general"));
  ASSERT_TRUE(rig.focusOnTheStrip());
  rig.key(Qt::Key_Tab);
  rig.key(Qt::Key_Tab);
  ASSERT_EQ(spoken(accessibleOf(rig.focused())), "check box|Usage counts");
  rig.key(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(rig.bridge->tab(), QStringLiteral("servers"));
  EXPECT_TRUE(rig.focusOnTheStrip());
}

// A tab clicked takes the keyboard, as it does from the keys, but shows no focus ring: the ring
// tells a keyboard user where the keys act, and comes with the first key pressed.
TEST(SettingsWindowView, AClickedTabShowsNoFocusRingUntilAKeyIsPressed) {
  SettingsRig rig;
  rig.openOn(SettingsTab::general);
  ASSERT_TRUE(rig.focusOnTheStrip());
  for (const char* tab : {"servers", "agents", "about"}) {
    SCOPED_TRACE(tab);
    rig.click(rig.item(QStringLiteral("tab:") + QString::fromLatin1(tab)));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return rig.bridge->tab() == QString::fromLatin1(tab); }));
    ASSERT_TRUE(rig.focusOnTheStrip());
    EXPECT_FALSE(showsItsFocusRing(rig.focused())) << "a ring after a click";
  }
  rig.key(Qt::Key_Left);
  ASSERT_TRUE(rig.focusOnTheStrip());
  EXPECT_EQ(rig.bridge->tab(), QStringLiteral("connect"));
  EXPECT_TRUE(showsItsFocusRing(rig.focused())) << "no ring once the keys are used";
  rig.click(rig.item(QStringLiteral("tab:general")));
  ASSERT_TRUE(rig.focusOnTheStrip());
  EXPECT_FALSE(showsItsFocusRing(rig.focused())) << "a ring after a click that follows keys";
}

// Space and Return do what a click does on the focused control; the arrows choose a segment.
TEST(SettingsWindowView, SpaceAndReturnPressTheFocusedControl) {
  struct Case {
    const char* name;
    SettingsTab tab;
    int tabs; ///< presses of Tab from the strip to the control
    Qt::Key key;
    std::function<bool(SettingsRig&)> done;
    std::function<void(SettingsRig&)> before = {};
  };
  const auto general = [](SettingsRig& rig, const char* key) {
    return rig.bridge->general().value(QString::fromLatin1(key));
  };
  const Case cases[] = {
      {"Right chooses the next appearance", SettingsTab::general, 1, Qt::Key_Right,
       [&](SettingsRig& rig) { return rig.store->string(AppPreferences::Keys::kAppTheme) == "dark"; }},
      {"Space flips a switch", SettingsTab::general, 2, Qt::Key_Space,
       [&](SettingsRig& rig) { return general(rig, "usageCounting").toBool(); }},
      {"Return flips it too", SettingsTab::general, 4, Qt::Key_Return,
       [](SettingsRig& rig) { return rig.login.enabled; }},
      {"Right moves the interval a stop", SettingsTab::general, 3, Qt::Key_Right,
       [](SettingsRig& rig) { return rig.store->integer(AppPreferences::Keys::kProbeInterval) == 1800; }},
      {"Space starts recording", SettingsTab::general, 5, Qt::Key_Space,
       [](SettingsRig& rig) { return rig.bridge->isRecording(); }},
      {"Space on Reset resets the shortcut and hands the keyboard on to the recorder", SettingsTab::general,
       5, Qt::Key_Space,
       [](SettingsRig& rig) {
         return PanelShortcut::load(*rig.store) == PanelShortcut::defaultShortcut() &&
                rig.focused()->objectName() == QStringLiteral("recorderControl");
       },
       [](SettingsRig& rig) {
         // A shortcut other than the default, recorded as a user records it.
         rig.click(rig.item(QStringLiteral("recorderButton")));
         QTest::keyClick(rig.qwindow(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
         rig.item(QStringLiteral("tab:general"))->forceActiveFocus(Qt::TabFocusReason);
         ASSERT_TRUE(rig.item(QStringLiteral("reset"))->isVisible());
       }},
      {"Right shows a pinned server as any other", SettingsTab::servers, 2, Qt::Key_Right,
       [](SettingsRig& rig) {
         return rig.fakeEngine.hidden.count("github") == 0 && rig.fakeEngine.pinned.empty();
       }},
      {"Return copies for Claude", SettingsTab::connect, 1, Qt::Key_Return,
       [](SettingsRig& rig) { return rig.clipboard.texts.size() == 1; }},
      {"Return opens a path's menu", SettingsTab::connect, 2, Qt::Key_Return,
       [](SettingsRig& rig) {
         const QQuickItem* copy = rig.findIn(rig.qwindow()->contentItem(), QStringLiteral("menu:copyPath"));
         return copy != nullptr && copy->isVisible();
       }},
      {"Space copies an agent's line", SettingsTab::connect, 3, Qt::Key_Space,
       [](SettingsRig& rig) {
         return rig.clipboard.texts.size() == 1 && rig.clipboard.texts[0].find("claude mcp add") == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRig rig;
    rig.openOn(c.tab);
    if (c.before) {
      c.before(rig);
    }
    ASSERT_TRUE(rig.focusOnTheStrip());
    for (int press = 0; press < c.tabs; ++press) {
      rig.key(Qt::Key_Tab);
    }
    rig.key(c.key);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return c.done(rig); }));
  }
}

// A config path's menu, opened from the keyboard and closed with Escape or by an item, gives the
// keyboard back to the path it was opened from, where a screen reader hears it again; the next
// Escape closes the window.
TEST(SettingsWindowView, AMenuThatClosesGivesTheKeyboardBackToThePathThatOpenedIt) {
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "an item chosen" : "closed with Escape");
    ScreenReaderListener listening;
    SettingsRig rig;
    rig.openOn(SettingsTab::agents);
    ASSERT_TRUE(rig.focusOnTheStrip());
    QQuickItem* path = rig.tabToAConfigPath();
    ASSERT_NE(path, nullptr) << "Tab reaches no config path";
    const QString spokenPath = roleAndName(*accessibleOf(path));
    rig.key(Qt::Key_F10, Qt::ShiftModifier);
    QQuickItem* copy = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      copy = rig.findIn(rig.qwindow()->contentItem(), QStringLiteral("menu:copyPath"));
      return copy != nullptr && copy->isVisible();
    }));
    const qsizetype from = listening.focusAnnounced().size();
    if (choose) {
      ASSERT_TRUE(doAccessibleAction(copy));
    } else {
      rig.key(Qt::Key_Escape);
    }
    ASSERT_TRUE(ViewHarness::waitFor([&] { return !copy->isVisible(); }));
    EXPECT_EQ(rig.clipboard.texts.size(), choose ? 1u : 0u);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return rig.focused() == path; }))
        << "the keyboard is at " << (rig.focused() ? rig.focused()->objectName().toStdString() : "none");
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return listening.focusAnnounced().mid(from).contains(spokenPath);
    })) << listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rig.qwindow()->isVisible());
    rig.key(Qt::Key_Escape);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return !rig.qwindow()->isVisible(); }));
  }
}

/// "<role>|<name>" as ScreenReaderListener tells it.
QString spoken(QAccessible::Role role, const QString& name) {
  return QString::number(role) + QLatin1Char('|') + name;
}

// A copy is heard, as the card's copy buttons are: a copy button of the Connect pane is named
// "Copied" while it shows its mark, then its own name again.
TEST(SettingsWindowView, TheConnectPanesCopyButtonsSayCopied) {
  ScreenReaderListener listening;
  SettingsRig rig;
  rig.openOn(SettingsTab::connect);
  ASSERT_TRUE(rig.focusOnTheStrip());
  for (int press = 0; press < 3; ++press) {
    rig.key(Qt::Key_Tab);
  }
  QQuickItem* button = rig.focused();
  ASSERT_NE(button, nullptr);
  const QString name = accessibleOf(button)->text(QAccessible::Name);
  ASSERT_TRUE(name.startsWith(QStringLiteral("Copy the line for "))) << name.toStdString();
  const qsizetype from = listening.told().size();
  rig.key(Qt::Key_Space);
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return listening.told().mid(from).contains(QStringLiteral("name ") +
                                               spoken(QAccessible::Button, QStringLiteral("Copied")));
  })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(rig.clipboard.texts.size(), 1u);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return accessibleOf(button)->text(QAccessible::Name) == name; }))
      << "the mark goes after a moment";
}

// A config path copied from its menu or by a screen reader's action reaches the clipboard in full,
// "~" written out, and the path says "Copied" for a moment while it has the keyboard: the
// description a screen reader says of the focused control, its name still its agent's and the path.
TEST(SettingsWindowView, ACopiedPathIsCopiedInFullAndSaysCopied) {
  const QString written = QStringLiteral("Claude Code: ~/.config/Code/User/mcp.json");
  for (const bool byMenu : {true, false}) {
    SCOPED_TRACE(byMenu ? "its menu's Copy Path" : "a screen reader's Copy Path");
    ScreenReaderListener listening;
    SettingsRig rig;
    rig.fakeEngine.groupList[0].sources[0].path = "~/.config/Code/User/mcp.json";
    rig.fakeEngine.emitChanged();
    rig.openOn(SettingsTab::agents);
    ASSERT_TRUE(rig.focusOnTheStrip());
    for (int press = 0; press < 30 && !(rig.focused() && accessibleOf(rig.focused()) &&
                                        accessibleOf(rig.focused())->text(QAccessible::Name) == written);
         ++press) {
      rig.key(Qt::Key_Tab);
    }
    QQuickItem* path = rig.focused();
    ASSERT_TRUE(path != nullptr && accessibleOf(path)->text(QAccessible::Name) == written)
        << "Tab reaches no path " << written.toStdString();
    const qsizetype from = listening.told().size();
    if (byMenu) {
      rig.key(Qt::Key_F10, Qt::ShiftModifier);
      QQuickItem* copy = nullptr;
      ASSERT_TRUE(ViewHarness::waitFor([&] {
        copy = rig.findIn(rig.qwindow()->contentItem(), QStringLiteral("menu:copyPath"));
        return copy != nullptr && copy->isVisible();
      }));
      rig.key(Qt::Key_Down);
      ASSERT_TRUE(ViewHarness::waitFor([&] { return rig.focused() == copy; }));
      rig.key(Qt::Key_Return);
      ASSERT_TRUE(ViewHarness::waitFor([&] { return !copy->isVisible(); }));
    } else {
      ASSERT_TRUE(doAccessibleAction(path, QStringLiteral("Copy Path")));
    }
    EXPECT_EQ(rig.clipboard.texts,
              std::vector<std::string>{(rig.home.path() / ".config/Code/User/mcp.json").string()});
    EXPECT_TRUE(ViewHarness::waitFor([&] { return rig.focused() == path; }));
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return listening.told().mid(from).contains(QStringLiteral("description ") +
                                                 spoken(QAccessible::Button, written) +
                                                 QStringLiteral(" = Copied"));
    })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(accessibleOf(path)->text(QAccessible::Name), written);
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return accessibleOf(path)->text(QAccessible::Description).isEmpty();
    })) << "the word goes after a moment";
  }
}

// Show in File Manager where nothing can show the file: the window says so over its foot for a
// moment, and a screen reader hears it.
TEST(SettingsWindowView, AFileNothingCouldShowIsSaid) {
  ScreenReaderListener listening;
  SettingsRig rig;
  rig.opener.showsFiles = false;
  rig.bridge->paths()->setNoteDuration(std::chrono::milliseconds(300));
  rig.openOn(SettingsTab::agents);
  QQuickItem* path =
      findAccessible(rig.window->content(), QAccessible::Button, QStringLiteral("Claude Code: *"));
  ASSERT_NE(path, nullptr);
  QQuickItem* note = rig.findIn(rig.window->content(), QStringLiteral("settingsNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());
  ASSERT_TRUE(doAccessibleAction(path, QStringLiteral("Show in File Manager")));
  EXPECT_EQ(rig.opener.revealed, std::vector<std::string>{"/home/u/.Code.json"});
  const QString words = QStringLiteral("Couldn't show .Code.json in a file manager.");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return note->isVisible(); }));
  EXPECT_EQ(rig.findIn(note, QStringLiteral("settingsNoteText"))->property("text").toString(), words);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.announced().contains(words); }))
      << listening.announced().join(QLatin1Char('\n')).toStdString();
  rig.shot(QStringLiteral("settings-not-shown-note"), ColorScheme::Light);
  // Said again when it fails again, and gone by itself.
  const qsizetype said = listening.announced().count(words);
  ASSERT_TRUE(doAccessibleAction(path, QStringLiteral("Show in File Manager")));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.announced().count(words) > said; }));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !note->isVisible(); })) << "the note goes by itself";
}

// Escape and Ctrl+W hide the window as its close button does; an open warning or recording takes
// Escape first.
TEST(SettingsWindowView, EscapeAndCtrlWHideTheWindowOnceNothingInsideTakesEscape) {
  SettingsRig rig;
  rig.openOn(SettingsTab::connect);
  QQuickWindow* window = rig.qwindow();
  const QString statusFile = rig.bridge->connect().value(QStringLiteral("statusFilePath")).toString();
  rig.bridge->paths()->requestOpen(statusFile);
  QObject* warning = rig.window->content()->findChild<QObject*>(QStringLiteral("confirmOpen"));
  ASSERT_NE(warning, nullptr);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return warning->property("opened").toBool(); }));
  rig.key(Qt::Key_Escape);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !warning->property("visible").toBool(); }));
  EXPECT_TRUE(window->isVisible()) << "Escape closed the warning only";

  rig.bridge->setTab(QStringLiteral("general"));
  rig.waitForPane(SettingsTab::general);
  rig.bridge->recorderClicked();
  ASSERT_TRUE(rig.bridge->isRecording());
  rig.key(Qt::Key_Escape);
  EXPECT_FALSE(rig.bridge->isRecording());
  EXPECT_TRUE(window->isVisible()) << "Escape ended recording only";

  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } closers[] = {{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_W, Qt::ControlModifier}};
  for (const auto& closer : closers) {
    rig.openOn(SettingsTab::general);
    ASSERT_TRUE(rig.focusOnTheStrip());
    rig.key(Qt::Key_Tab);
    rig.key(closer.key, closer.modifiers);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(rig.bridge->isRecording());
  }
  rig.window->open(std::nullopt);
  EXPECT_EQ(rig.window->window(), window) << "hidden, not closed";
}

// A control the keyboard reaches below the pane's view is scrolled into it, so Space never types
// into a field the user cannot see.
TEST(SettingsWindowView, AControlTheKeyboardReachesOutOfViewIsScrolledIntoIt) {
  SettingsRig rig;
  rig.openOn(SettingsTab::agents);
  ASSERT_TRUE(rig.focusOnTheStrip());
  // The last field lies below the view at first.
  QQuickItem* gemini = rig.findIn(rig.item(QStringLiteral("managed:gemini")), QStringLiteral("managedNames"));
  ASSERT_NE(gemini, nullptr);
  ASSERT_FALSE(inView(gemini));
  QQuickItem* field = nullptr;
  for (int press = 0; press < 10 && spoken(accessibleOf(field)) != "text|Gemini"; ++press) {
    rig.key(Qt::Key_Tab);
    field = rig.focused();
  }
  ASSERT_EQ(field, gemini);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return inView(field); }));
  rig.key(Qt::Key_G);
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("g"));
  rig.shot(QStringLiteral("settings-agents-field-focused"), ColorScheme::Light);
  // And back up: Shift+Tab to the switches scrolls them into view again.
  for (int press = 0; press < 3; ++press) {
    rig.key(Qt::Key_Backtab, Qt::ShiftModifier);
  }
  EXPECT_TRUE(ViewHarness::waitFor([&] { return inView(rig.focused()); }));
}

// The window cannot be minimised: a desktop's request hides it, as a close does, so that neither
// it nor its controls read as shown while it is not.
TEST(SettingsWindowView, AMinimisedWindowIsHiddenAndComesBackNormal) {
  SettingsRig rig;
  rig.openOn(SettingsTab::general);
  QQuickWindow* window = rig.qwindow();
  window->showMinimized();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !window->isVisible(); }));
  QAccessibleInterface* control = accessibleOf(rig.item(QStringLiteral("intervalControl")));
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->state().invisible);
  rig.openOn(SettingsTab::general);
  EXPECT_EQ(window->visibility(), QWindow::Windowed);
  EXPECT_FALSE(control->state().invisible);
}

// The spinner of a row still being read is as large as it is laid out, and turns.
TEST(SettingsWindowView, TheConnectPanesSpinnerIsDrawnAtItsSizeAndTurns) {
  for (const ColorScheme scheme : kSchemes) {
    SettingsRig rig(scheme);
    rig.openOn(SettingsTab::connect);
    QQuickItem* spinner = rig.findIn(rig.item(QStringLiteral("agent:codex")), QStringLiteral("spinner"));
    ASSERT_NE(spinner, nullptr);
    ASSERT_TRUE(spinner->isVisible());
    QQuickItem* arc = rig.findIn(spinner, QStringLiteral("arc"));
    ASSERT_NE(arc, nullptr);
    const QRectF drawn = arc->mapRectToItem(spinner, QRectF(0, 0, arc->width(), arc->height()));
    EXPECT_EQ(drawn.size(), QSizeF(12, 12));
    const double angle = arc->property("angle").toDouble();
    EXPECT_TRUE(ViewHarness::waitFor([&] { return arc->property("angle").toDouble() != angle; }));
    rig.shot(QStringLiteral("settings-connect-reading"), scheme);
  }
}

// The settings window's tips are torvik's themed box, as every other tip, also where the window's
// own palette is the desktop's (a theme that did not change leaves it so); the tabs, whose labels
// say what they are, have no tip that says it again.
TEST(SettingsWindowView, ItsTipsAreTheThemedBoxAndTheTabsHaveNone) {
  for (const ColorScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
    SettingsRig rig(scheme);
    rig.openOn(SettingsTab::general);
    const auto tipNow = [&]() -> QQuickItem* {
      for (QQuickItem* text : textItemsUnder(rig.qwindow()->contentItem())) {
        if (text->objectName() == QStringLiteral("toolTipText") && text->isVisible()) {
          return text;
        }
      }
      return nullptr;
    };
    const auto rest = [&](QQuickItem* on) {
      QTest::mouseMove(rig.qwindow(), on->mapToScene(QPointF(on->width() / 2, on->height() / 2)).toPoint());
    };
    rest(rig.item(QStringLiteral("tab:about")));
    EXPECT_FALSE(ViewHarness::waitFor([&] { return tipNow() != nullptr; }, 1000)) << "a tab's tip";

    rest(rig.item(QStringLiteral("shortcutSwitch")));
    QQuickItem* tip = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] { return (tip = tipNow()) != nullptr; }));
    QQuickItem* box = tip->parentItem();
    while (box != nullptr && !box->inherits("QQuickPopupItem")) {
      box = box->parentItem();
    }
    ASSERT_NE(box, nullptr);
    auto* background = box->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    const ThemeColors theme = Theme::colors(scheme, false);
    EXPECT_EQ(background->property("color").value<QColor>().rgba(), theme.surface.rgba());
    EXPECT_EQ(tip->property("color").value<QColor>().rgba(), theme.textPrimary.rgba());
    rig.shot(QStringLiteral("settings-tip"), scheme);
  }
}

} // namespace
} // namespace torvik::test::settings_window_view_test
