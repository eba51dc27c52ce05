// What every window with config paths says about them, in each window that shows it (the panel,
// the card, the settings window) and in every look: the warning before a file opens, drawn on an
// opaque surface with its title and text read by a screen reader, Cancel the default; and the
// note that nothing could show a file in a file manager.
#include "card/CardViewKit.h"
#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/AccessibleControls.h"
#include "support/DoubleClickTime.h"
#include "support/ManualExecutor.h"
#include "support/PanelHarness.h"
#include "support/TempHome.h"
#include "ui/base/QtLoop.h"
#include "ui/base/UiSetup.h"
#include "ui/settings/QtSettingsWindow.h"
#include "ui/settings/SettingsBridge.h"
#include "unit/settings/SettingsTestKit.h"

#include <QDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::path_warnings_view_test {
namespace {

using test::ViewHarness;

/// One look of the application: the stored theme over the desktop's scheme, on a compositor (the
/// glass look is see-through only there) or not.
struct Look {
  const char* name;
  const char* theme;
  ColorScheme desktop;
  bool compositing;
};

constexpr Look kLooks[] = {
    {"light", "light", ColorScheme::Light, false},
    {"dark", "dark", ColorScheme::Dark, false},
    {"glass-light", "glass", ColorScheme::Light, true},
    {"glass-dark", "glass", ColorScheme::Dark, true},
    {"system-light", "system", ColorScheme::Light, false},
    {"system-dark", "system", ColorScheme::Dark, false},
};

void applyLook(QQmlEngine& engine, const Look& look) {
  Appearance* appearance = test::appearanceOf(engine);
  appearance->setSystemScheme(look.desktop);
  appearance->setCompositing(look.compositing);
  appearance->setThemeRaw(QString::fromLatin1(look.theme));
}

/// The shown item of that name in the window, its open popups included.
QQuickItem* shownIn(QQuickWindow& window, const QString& name) {
  std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* under) -> QQuickItem* {
    for (QQuickItem* child : under->childItems()) {
      if (!child->isVisible()) {
        continue;
      }
      if (child->objectName() == name) {
        return child;
      }
      if (QQuickItem* found = find(child)) {
        return found;
      }
    }
    return nullptr;
  };
  return find(window.contentItem());
}

/// A click in the middle of the item.
void clickOn(QQuickWindow& window, QQuickItem* item) {
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

/// Asks to open a config file in the window and waits for the warning, with Cancel focused.
void askToOpen(QQuickWindow& window, ConfigPathActions& paths) {
  window.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  paths.requestOpen(QStringLiteral("/home/u/.cursor/mcp.json"));
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    QQuickItem* cancel = shownIn(window, QStringLiteral("confirmCancelButton"));
    return shownIn(window, QStringLiteral("confirmSurface")) != nullptr && cancel != nullptr &&
           cancel->hasActiveFocus();
  })) << "the warning shows with Cancel focused";
}

/// Asks to open a config file in the window, checks the warning as the user and a screen reader
/// meet it, saves its picture and answers it with Return; `opened` says what the window opened.
void checkWarning(QQuickWindow& window,
                  ConfigPathActions& paths,
                  const QString& shot,
                  const std::function<size_t()>& opened) {
  test::activateAccessibility();
  // Long enough that no pause of a loaded machine between the warning showing and the click below
  // outlasts it.
  const test::DoubleClickTime doubleClick(2000);
  askToOpen(window, paths);
  QQuickItem* surface = shownIn(window, QStringLiteral("confirmSurface"));
  QQuickItem* open = shownIn(window, QStringLiteral("confirmOpenButton"));
  QQuickItem* cancel = shownIn(window, QStringLiteral("confirmCancelButton"));
  ASSERT_TRUE(surface && open && cancel);
  // A click on Open as the warning shows (a double click's second, which the user cannot have
  // meant for it) opens nothing.
  clickOn(window, open);
  EXPECT_EQ(opened(), 0u);
  ASSERT_EQ(shownIn(window, QStringLiteral("confirmOpenButton")), open);
  EXPECT_EQ(surface->property("color").value<QColor>().alpha(), 255) << "nothing behind shows through";
  EXPECT_LT(open->mapToScene(QPointF()).x(), cancel->mapToScene(QPointF()).x()) << "Cancel at the end";

  // A dialog called by its title, whose title and text are read.
  EXPECT_NE(test::findAccessible(window.contentItem(), QAccessible::Dialog, QStringLiteral("Open mcp.json?")),
            nullptr);
  EXPECT_NE(
      test::findAccessible(window.contentItem(), QAccessible::Heading, QStringLiteral("Open mcp.json?")),
      nullptr);
  EXPECT_NE(test::findAccessible(window.contentItem(), QAccessible::StaticText,
                                 QStringLiteral("/home/u/.cursor/mcp.json*")),
            nullptr);
  QCoreApplication::processEvents();
  const QString folder = ViewHarness::shotsFolder();
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grabWindow().save(folder + QLatin1Char('/') + shot + QStringLiteral(".png")))
      << shot.toStdString();

  // Return answers Cancel.
  QTest::keyClick(&window, Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return paths.confirmOpen().isEmpty(); }));
  EXPECT_EQ(opened(), 0u);
  ASSERT_TRUE(
      ViewHarness::waitFor([&] { return shownIn(window, QStringLiteral("confirmSurface")) == nullptr; }));
}

/// A tip of the window is drawn on an opaque fill: the window's palette says which.
void checkTips(QQuickWindow& window) {
  auto* palette = window.property("palette").value<QObject*>();
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->property("toolTipBase").value<QColor>().alpha(), 255);
}

TEST(PathWarningsView, TheOpenWarningInThePanelIsOpaqueInEveryLook) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name);
    test::DemoPanel demo;
    auto view = test::panelHarness(demo, look.desktop);
    applyLook(view->engine(), look);
    QCoreApplication::processEvents();
    checkWarning(view->window(), *demo.bridge().paths(),
                 QStringLiteral("warning-panel-%1").arg(QLatin1String(look.name)),
                 [&demo] { return static_cast<size_t>(demo.opened().size()); });
    checkTips(view->window());
  }
}

TEST(PathWarningsView, AClickOnOpenOpensOnceTheWarningWasThereToRead) {
  test::DemoPanel demo;
  auto view = test::panelHarness(demo, ColorScheme::Light);
  askToOpen(view->window(), *demo.bridge().paths());
  ASSERT_TRUE(test::pressesActIn(view->window()));
  clickOn(view->window(), shownIn(view->window(), QStringLiteral("confirmOpenButton")));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return demo.opened().size() == 1; }));
  EXPECT_TRUE(demo.bridge().paths()->confirmOpen().isEmpty());
}

TEST(PathWarningsView, TheOpenWarningInTheCardIsOpaqueInEveryLook) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name);
    test::CardViewKit kit(look.desktop);
    kit.f.engine.groupList = {test::GroupBuilder("github", HealthState::broken)
                                  .source("Cursor", HealthState::broken, std::string("Exited with code 1"))};
    kit.open("github");
    applyLook(kit.view().engine(), look);
    kit.fitWindow();
    checkWarning(kit.view().window(), *kit.bridge->paths(),
                 QStringLiteral("warning-card-%1").arg(QLatin1String(look.name)),
                 [&kit] { return kit.f.opener.opened.size(); });
    checkTips(kit.view().window());
  }
}

/// Records what the settings window opens.
class CountingOpener final : public DesktopOpener {
public:
  size_t opened = 0;
  void openURL(const std::string&) override {}
  void openFile(const std::string&) override { ++opened; }
  void revealFile(const std::string&) override {}
};

class NoClipboard final : public Clipboard {
public:
  void setText(const std::string&) override {}
};

TEST(PathWarningsView, TheOpenWarningInTheSettingsWindowIsOpaqueInEveryLook) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name);
    QQmlEngine engine;
    UiSetup::installInto(engine);
    QtLoop loop;
    test::ManualExecutor executor;
    test::TempHome home;
    auto store = std::make_shared<MemoryDefaults>();
    store->set(AppPreferences::Keys::kAppTheme, std::string(look.theme));
    test::FakeSettingsEngine fakeEngine;
    test::FakeLoginItem login;
    NoClipboard clipboard;
    CountingOpener opener;
    SettingsBridge bridge(SettingsServices{loop,
                                           executor,
                                           store,
                                           home.paths(),
                                           {{"PATH", "/nonexistent"}},
                                           &fakeEngine,
                                           nullptr,
                                           &login,
                                           clipboard,
                                           opener,
                                           (home.path() / "bin/torvik-mcp").string(),
                                           [](const std::string&) { return false; },
                                           [] { return ShortcutGrab::usable; },
                                           [](bool) {},
                                           [] {},
                                           [] {},
                                           "0.1.0"});
    QtSettingsWindow window(engine, bridge);
    test::appearanceOf(engine)->setSystemScheme(look.desktop);
    test::appearanceOf(engine)->setCompositing(look.compositing);
    window.open(std::nullopt);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    checkWarning(*window.window(), *bridge.paths(),
                 QStringLiteral("warning-settings-%1").arg(QLatin1String(look.name)),
                 [&opener] { return opener.opened; });
    checkTips(*window.window());
  }
}

TEST(PathWarningsView, TheWindowThatAskedSaysWhenNothingCouldShowAFile) {
  // The card: its file's action finds no file manager; a note says so over the card's foot.
  test::activateAccessibility();
  test::CardViewKit kit;
  kit.f.engine.groupList = {test::GroupBuilder("github", HealthState::broken)
                                .source("Code", HealthState::broken, std::string("Exited with code 1"))};
  kit.f.opener.showsFiles = false;
  kit.open("github");
  kit.fitWindow();
  EXPECT_FALSE(kit.shows("cardNote"));
  QQuickItem* row = kit.item("usedByRow:id:Code:github");
  ASSERT_TRUE(test::doAccessibleAction(row, QStringLiteral("Show in File Manager")));
  kit.settle();
  EXPECT_EQ(kit.f.opener.revealed, std::vector<std::string>{"/home/u/.Code.json"});
  ASSERT_TRUE(kit.shows("cardNote"));
  const QString note = QStringLiteral("Couldn't show .Code.json in a file manager.");
  EXPECT_EQ(kit.item("cardNoteText")->property("text").toString(), note);
  EXPECT_NE(test::findAccessible(kit.view().frame(), QAccessible::AlertMessage, note), nullptr);
  kit.view().saveShot(QStringLiteral("card-not-shown-note"));
  // The failing file's link in the why box asks the same way.
  kit.bridge->paths()->setNoteDuration(std::chrono::milliseconds(100));
  kit.click(kit.item("revealFailing"));
  EXPECT_EQ(kit.f.opener.revealed.size(), 2u);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !kit.shows("cardNote"); })) << "the note goes by itself";

  // The panel: its footer's line says it.
  class NoFileManager final : public DesktopOpener {
  public:
    void openURL(const std::string&) override {}
    void openFile(const std::string&) override {}
    void revealFile(const std::string&) override {}
    void revealFileThen(const std::string&, Shown shown) override { shown(false); }
  } nothingShows;
  NoClipboard clipboard;
  ServerIcons icons;
  PanelBridge bridge(
      QStringLiteral("/home/u"), icons, [](PanelAction, const std::string&) { return 0; }, clipboard,
      nothingShows);
  ViewHarness view(QStringLiteral("MenuBarPanelView { panel: panelBridge }"), QSize(380, 560),
                   ColorScheme::Light, [&bridge](QQmlEngine& engine) {
                     engine.rootContext()->setContextProperty(QStringLiteral("panelBridge"), &bridge);
                   });
  bridge.paths()->revealPath(QStringLiteral("/home/u/.cursor/mcp.json"));
  QQuickItem* status = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    status = shownIn(view.window(), QStringLiteral("statusLine"));
    return status != nullptr &&
           status->property("text").toString() == QStringLiteral("Couldn't show mcp.json in a file manager.");
  }));
  view.saveShot(QStringLiteral("panel-not-shown-note"));
}

} // namespace
} // namespace torvik::path_warnings_view_test
