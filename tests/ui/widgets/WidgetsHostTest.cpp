#include "widgets/WidgetsHost.h"

#include "WidgetViewKit.h"
#include "platform/FileIO.h"
#include "support/AccessibleControls.h"
#include "support/DoubleClickTime.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/base/Appearance.h"
#include "ui/base/UiSetup.h"
#include "ui/desktop/WidgetReloadSignal.h"
#include "widgets/WidgetsInstance.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

namespace torvik::widgets_host_test {
namespace {

using namespace torvik::test;

using namespace std::chrono_literals;

/// A host over a temporary home, on a bus of the test's own.
struct HostKit {
  TempHome home;
  PrivateBus bus;
  std::filesystem::path container = home.path() / ".local/share/torvik/widgets";
  std::unique_ptr<WidgetsHost> host;

  /// The usable areas of the screens the host sees.
  std::shared_ptr<std::vector<QRect>> screens = std::make_shared<std::vector<QRect>>();

  explicit HostKit(bool demo = false) { host = std::make_unique<WidgetsHost>(launch(demo)); }

  /// A host on screens of the test's own, started over the widgets.json text `placed`.
  HostKit(std::vector<QRect> areas, const char* placed) {
    *screens = std::move(areas);
    home.write(".config/torvik/widgets.json", placed);
    host = std::make_unique<WidgetsHost>(launch(false), [screens = screens] { return *screens; });
  }

  WidgetsHost::Launch launch(bool demo) {
    return {home.paths(), "/opt/torvik/bin/torvik-widgets", bus.connect(QStringLiteral("widgets")), demo};
  }

  /// What the application writes: a fresh snapshot with `problems` problems.
  void appWrites(int64_t problems, const std::filesystem::path& folder) {
    TorvikWidgetSnapshot snapshot;
    snapshot.generated = std::chrono::system_clock::now();
    snapshot.firstCheckDone = true;
    snapshot.totalServers = 5;
    snapshot.problemCount = problems;
    snapshot.fineCount = 5 - problems;
    snapshot.checkEverySeconds = 300;
    snapshot.agents = {{"Cursor", std::nullopt, 5, problems, 5 - problems, std::nullopt, std::nullopt}};
    ASSERT_FALSE(FileIO::writeAtomically(folder / "widget-status.json", snapshot.encoded()));
  }

  /// The text of the first visible item of that name in the placed widget's window.
  QString shown(std::size_t window, const QString& objectName) const {
    const auto found = visibleItemsNamed(host->windows().at(window)->view(), objectName);
    return found.isEmpty() ? QString() : found.first()->property("text").toString();
  }
};

TEST(WidgetsHost, WithoutPlacedWidgetsShowsTheGalleryAndPlacesFromIt) {
  HostKit kit;
  kit.host->start();
  ASSERT_TRUE(kit.host->gallery());
  EXPECT_TRUE(kit.host->gallery()->isVisible());
  EXPECT_EQ(kit.host->gallery()->samples().size(), 4u) << "status, problems, agents small and medium";
  EXPECT_TRUE(kit.host->windows().empty());
  EXPECT_FALSE(kit.host->timeline()) << "nothing to keep current";
  // The agents' logos come from the shared icons.
  kit.host->gallery()->grabWindow();
  const auto logos = visibleItemsNamed(kit.host->gallery()->contentItem(), QStringLiteral("agentLogo"));
  ASSERT_FALSE(logos.isEmpty());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return logos.first()->property("status").toInt() == 1; }))
      << "Image.Ready";
  saveWindowShot(*kit.host->gallery(), QStringLiteral("widget-gallery-light"));

  kit.host->gallery()->samples().at(1)->addWidgets(); // the problems widget's button
  ASSERT_EQ(kit.host->windows().size(), 1u);
  EXPECT_FALSE(kit.host->gallery()->isVisible());
  EXPECT_EQ(kit.host->placements().widgets().at(0).kind, WidgetKind::problems);
  EXPECT_TRUE(std::filesystem::exists(WidgetPlacements::autostartFile(kit.home.paths())));
  EXPECT_TRUE(kit.host->windows()[0]->flags().testFlag(Qt::WindowStaysOnBottomHint));
  EXPECT_TRUE(kit.host->windows()[0]->flags().testFlag(Qt::FramelessWindowHint));
}

// On a screen too low for all its samples the gallery is as high as the screen leaves, whole on
// it, and its samples scroll, to each button the keyboard reaches; on a high one it shows them all.
TEST(WidgetsHost, TheGalleryFitsOnALowScreenAndItsSamplesScroll) {
  struct Case {
    const char* name;
    QRect area;
    bool scrolls;
    /// The last button lies below the samples' first sight.
    bool lastHidden;
  };
  const Case cases[] = {
      {"a 1280x800 screen", {0, 0, 1280, 800}, false, false},
      {"a 1024x600 screen under a panel of 40", {0, 40, 1024, 560}, true, false},
      {"a window 360 high", {0, 0, 1024, 360}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostKit kit({c.area}, R"({"widgets": []})");
    kit.host->start();
    WidgetGallery* gallery = kit.host->gallery();
    ASSERT_TRUE(gallery != nullptr && gallery->isVisible());
    // Once framed, its whole frame.
    EXPECT_TRUE(ViewHarness::waitFor([&] { return c.area.contains(gallery->frameGeometry()); }))
        << gallery->frameGeometry().y() << "+" << gallery->frameGeometry().height();
    QQuickItem* scroller =
        visibleItemsNamed(gallery->contentItem(), QStringLiteral("galleryScroller")).value(0);
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->height(), gallery->height()) << "the samples fill the window";
    const qreal samples = scroller->property("contentHeight").toReal();
    EXPECT_EQ(samples > gallery->height(), c.scrolls) << samples << " in " << gallery->height();
    if (c.scrolls) {
      // Each button the keyboard reaches scrolls into sight whole, the last at the foot, and the
      // first again as Shift+Tab goes back to it.
      ASSERT_TRUE(QTest::qWaitForWindowActive(gallery));
      const auto buttons = visibleItemsNamed(gallery->contentItem(), QStringLiteral("addButton"));
      ASSERT_EQ(buttons.size(), 4);
      const auto inSight = [&](QQuickItem* button) {
        const QRectF box = button->mapRectToItem(scroller, QRectF(QPointF(0, 0), button->size()));
        return box.top() >= 0 && box.bottom() <= scroller->height();
      };
      EXPECT_EQ(inSight(buttons.last()), !c.lastHidden);
      for (int tab = 1; tab < buttons.size(); ++tab) {
        QTest::keyClick(gallery, Qt::Key_Tab);
        ASSERT_EQ(gallery->activeFocusItem(), buttons.at(tab));
        EXPECT_TRUE(inSight(buttons.at(tab))) << "button " << tab;
      }
      saveWindowShot(*gallery, c.lastHidden ? QStringLiteral("widget-gallery-keys-low-screen")
                                            : QStringLiteral("widget-gallery-low-screen"));
      for (int tab = buttons.size() - 2; tab >= 0; --tab) {
        QTest::keyClick(gallery, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(gallery->activeFocusItem(), buttons.at(tab));
        EXPECT_TRUE(inSight(buttons.at(tab))) << "button " << tab;
      }
    }
  }
}

/// A key press and its release, as the keyboard sends them to a window. (QTest's takes the
/// application for a widgets one, which this one is not.)
void sendKey(QWindow& window, Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, pressed, modifiers);
  QKeyEvent release(QEvent::KeyRelease, pressed, modifiers);
  QCoreApplication::sendEvent(&window, &press);
  QCoreApplication::sendEvent(&window, &release);
}

/// A placed widget's menu: a window of its own.
QQuickWindow* menuWindowOf(WidgetWindow& placed) {
  return placed.view()->findChild<QQuickWindow*>(QStringLiteral("widgetMenu"));
}

// The gallery and a placed widget as a keyboard and a screen reader use them: each "Add Widget"
// says which widget it adds and takes a screen reader's press; a placed widget's menu opens on the
// menu key and Shift+F10, its first item taking the keyboard, and the widget offers the menu and its
// items as its own actions.
TEST(WidgetsHost, TheGalleryAndAPlacedWidgetTakeAScreenReadersActionsAndTheKeys) {
  activateAccessibility();
  HostKit kit;
  kit.host->start();
  QQuickWindow& gallery = *kit.host->gallery();
  gallery.grabWindow();
  QStringList adds;
  for (const auto& sample : kit.host->gallery()->samples()) {
    const QString name = sample->kind() == QStringLiteral("agents")
                             ? QStringLiteral("Add %1, %2").arg(sample->displayName(), sample->family())
                             : QStringLiteral("Add %1").arg(sample->displayName());
    adds << name;
    QQuickItem* button = findAccessible(gallery.contentItem(), QAccessible::Button, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    EXPECT_EQ(actionsOf(button).value(0), QAccessibleActionInterface::pressAction());
  }
  EXPECT_EQ(adds.size(), 4);
  EXPECT_EQ(adds.removeDuplicates(), 0) << "each button is named by its widget";
  for (const char* heading : {"torvik Status", "torvik Problems", "torvik Agents"}) {
    EXPECT_NE(findAccessible(gallery.contentItem(), QAccessible::Heading, QString::fromUtf8(heading)),
              nullptr)
        << heading;
  }
  EXPECT_NE(findAccessible(gallery.contentItem(), QAccessible::StaticText,
                           QStringLiteral("The servers that need you, worst first.")),
            nullptr);
  EXPECT_NE(findAccessible(gallery.contentItem(), QAccessible::StaticText,
                           QStringLiteral("firecrawl, Claude Code, Cursor, not answering")),
            nullptr)
      << "the Problems sample reads its rows";
  EXPECT_EQ(clicksWithoutAnAction(gallery).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_EQ(hiddenWithoutAName(gallery).join(QLatin1Char('\n')).toStdString(), "");
  // It opens with the keyboard on its first button, where a screen reader starts reading; Tab goes
  // on to the next.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
  QQuickItem* first = findAccessible(gallery.contentItem(), QAccessible::Button, adds.first());
  EXPECT_TRUE(ViewHarness::waitFor([&] { return gallery.activeFocusItem() == first; }))
      << (gallery.activeFocusItem() ? gallery.activeFocusItem()->objectName().toStdString() : "nothing");
  EXPECT_EQ(focusedAccessibles(gallery), QStringList{adds.first()});
  QTest::keyClick(&gallery, Qt::Key_Tab);
  EXPECT_EQ(gallery.activeFocusItem(),
            findAccessible(gallery.contentItem(), QAccessible::Button, adds.at(1)));
  // The buttons are torvik's own, with its focus ring, in both looks.
  first->forceActiveFocus(Qt::TabFocusReason);
  for (const WidgetScheme scheme : {WidgetScheme::light, WidgetScheme::dark}) {
    kit.host->gallery()->setLook(scheme);
    saveWindowShot(gallery, scheme == WidgetScheme::dark ? QStringLiteral("widget-gallery-focus-dark")
                                                         : QStringLiteral("widget-gallery-focus-light"));
  }

  ASSERT_TRUE(doAccessibleAction(findAccessible(gallery.contentItem(), QAccessible::Button,
                                                QStringLiteral("Add torvik Agents, medium"))));
  ASSERT_EQ(kit.host->windows().size(), 1u);
  EXPECT_EQ(kit.host->placements().widgets().at(0).kind, WidgetKind::agents);
  EXPECT_EQ(kit.host->placements().widgets().at(0).family, WidgetFamily::systemMedium);

  WidgetWindow& placed = *kit.host->windows()[0];
  placed.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&placed));
  QQuickItem* widget = placed.view();
  EXPECT_EQ(accessibleOf(widget)->role(), QAccessible::Grouping);
  EXPECT_EQ(accessibleOf(widget)->text(QAccessible::Name), QStringLiteral("torvik Agents"));
  EXPECT_EQ(actionsOf(widget), (QStringList{QStringLiteral("ShowMenu"), QStringLiteral("Add Widgets\u2026"),
                                            QStringLiteral("Remove Widget")}))
      << "the menu first: a plain press takes nothing away";
  QQuickWindow* menu = menuWindowOf(placed);
  ASSERT_NE(menu, nullptr);
  const auto menuShows = [&] {
    return menu->isVisible() && findAccessible(menu->contentItem(), QAccessible::MenuItem,
                                               QStringLiteral("Remove Widget")) != nullptr;
  };
  const struct {
    const char* name;
    std::function<void()> open;
  } openings[] = {
      {"the menu key", [&] { sendKey(placed, Qt::Key_Menu); }},
      {"Shift+F10", [&] { sendKey(placed, Qt::Key_F10, Qt::ShiftModifier); }},
      {"a screen reader", [&] { ASSERT_TRUE(doAccessibleAction(widget, QStringLiteral("ShowMenu"))); }},
  };
  for (const auto& opening : openings) {
    SCOPED_TRACE(opening.name);
    opening.open();
    ASSERT_TRUE(ViewHarness::waitFor(menuShows));
    // Its first item has the keyboard, and a screen reader hears the menu called by its widget.
    QQuickItem* focused = nullptr;
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      focused = menu->activeFocusItem();
      return focused != nullptr && focused->property("text").toString() == QStringLiteral("Remove Widget");
    }));
    ASSERT_NE(focused, nullptr);
    QQuickItem* box = focused->parentItem();
    while (box != nullptr && !box->inherits("QQuickPopupItem")) {
      box = box->parentItem();
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(accessibleOf(box)->role(), QAccessible::PopupMenu);
    EXPECT_EQ(accessibleOf(box)->text(QAccessible::Name), QStringLiteral("torvik Agents"));
    EXPECT_EQ(shownWithoutANameUnder(box).join(QLatin1Char('\n')).toStdString(), "");
    saveWindowShot(*menu, QStringLiteral("widget-menu-by-keyboard"));
    sendKey(*menu, Qt::Key_Escape);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return !menuShows(); }));
    // The keys come back to the widget.
    EXPECT_TRUE(ViewHarness::waitFor([&] { return widget->hasActiveFocus(); }));
  }
  ASSERT_TRUE(doAccessibleAction(widget, QStringLiteral("Add Widgets\u2026")));
  ASSERT_TRUE(kit.host->gallery());
  EXPECT_TRUE(ViewHarness::waitFor([&] { return kit.host->gallery()->isVisible(); }));
  ASSERT_TRUE(doAccessibleAction(widget, QStringLiteral("Remove Widget")));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return kit.host->windows().empty(); }));
}

// A placed widget's menu, a window of its own made with the widget, is drawn in the desktop's look
// as it is now, dark or light, whenever it opens.
TEST(WidgetsHost, AWidgetsMenuOpensInTheDesktopsLookOfThatMoment) {
  HostKit kit;
  kit.host->start();
  ASSERT_TRUE(doAccessibleAction(findAccessible(kit.host->gallery()->contentItem(), QAccessible::Button,
                                                QStringLiteral("Add torvik Status"))));
  ASSERT_EQ(kit.host->windows().size(), 1u);
  WidgetWindow& placed = *kit.host->windows()[0];
  placed.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&placed));
  QQuickWindow* menu = menuWindowOf(placed);
  ASSERT_NE(menu, nullptr);
  Appearance& look = UiSetup::appearance(*qmlEngine(placed.view()));
  for (const ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light, ColorScheme::Dark}) {
    const bool dark = scheme == ColorScheme::Dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    look.setSystemScheme(scheme);
    sendKey(placed, Qt::Key_Menu);
    QQuickItem* background = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      const auto found = visibleItemsNamed(menu->contentItem(), QStringLiteral("menuBackground"));
      background = found.isEmpty() ? nullptr : found.first();
      return menu->isVisible() && background != nullptr;
    }));
    const QColor fill = background->property("color").value<QColor>();
    EXPECT_EQ(fill.lightnessF() < 0.5, dark) << fill.name().toStdString();
    QQuickItem* item =
        findAccessible(menu->contentItem(), QAccessible::MenuItem, QStringLiteral("Remove Widget"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(
        item->property("palette").value<QObject*>()->property("windowText").value<QColor>().lightnessF() >
            0.5,
        dark)
        << "its items' text too";
    saveWindowShot(*menu, dark ? QStringLiteral("widget-menu-dark") : QStringLiteral("widget-menu-light"));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return menu->activeFocusItem() == item; }));
    sendKey(*menu, Qt::Key_Escape);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return !menu->isVisible(); }));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return placed.view()->hasActiveFocus(); }));
  }
}

// A keyboard user places a widget and takes it off again. The widget added from the gallery takes
// the keyboard as the gallery goes, heard by its name; Tab and Shift+Tab go round the placed
// widgets, and the gallery while it shows (past its last button, before its first). While a widget
// of a kind and size is placed, the gallery offers to remove it (the newest first), the keyboard
// staying with that widget's buttons; removed from its own menu, the widget hands the keyboard to
// the next one.
TEST(WidgetsHost, AKeyboardUserReachesPlacedWidgetsAndRemovesThemFromTheGallery) {
  ScreenReaderListener listening;
  HostKit kit;
  kit.host->start();
  WidgetGallery& gallery = *kit.host->gallery();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
  const auto button = [&](const QString& name) {
    return findAccessible(gallery.contentItem(), QAccessible::Button, name);
  };
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] { return gallery.activeFocusItem() == button(QStringLiteral("Add torvik Status")); }));
  EXPECT_EQ(button(QStringLiteral("Remove torvik Status")), nullptr) << "nothing placed to remove";

  qsizetype from = listening.focusAnnounced().size();
  sendKey(gallery, Qt::Key_Return);
  ASSERT_EQ(kit.host->windows().size(), 1u);
  WidgetWindow& status = *kit.host->windows()[0];
  EXPECT_FALSE(gallery.isVisible());
  const auto hasKeyboard = [](WidgetWindow& window) {
    return window.isActive() && window.view()->hasActiveFocus();
  };
  EXPECT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(status); })) << "the keyboard went nowhere";
  const QString statusHeard = QString::number(QAccessible::Grouping) + QStringLiteral("|torvik Status");
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return listening.focusAnnounced().mid(from).contains(statusHeard);
  })) << listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
  for (const WidgetScheme scheme : {WidgetScheme::light, WidgetScheme::dark}) {
    status.view()->property("bridge").value<WidgetBridge*>()->setLook(scheme, false);
    saveWindowShot(status, scheme == WidgetScheme::dark ? QStringLiteral("widget-keyboard-dark")
                                                        : QStringLiteral("widget-keyboard-light"));
  }

  // With another widget (placed by a later start), Tab and Shift+Tab go from one widget to the
  // other and round.
  WidgetWindow& problems = *kit.host->place(WidgetKind::problems, WidgetFamily::systemMedium);
  status.takeKeyboard();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(status); }));
  sendKey(status, Qt::Key_Tab);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(problems); }));
  sendKey(problems, Qt::Key_Tab);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(status); }));
  sendKey(status, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(problems); }));

  // With the gallery shown, it is one of the stops: after the last widget, before the first.
  kit.host->showGallery();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
  const QStringList removes = {QStringLiteral("Remove torvik Status"),
                               QStringLiteral("Remove torvik Problems")};
  for (const QString& remove : removes) {
    EXPECT_NE(button(remove), nullptr) << remove.toStdString();
  }
  EXPECT_EQ(
      findAccessible(gallery.contentItem(), QAccessible::Button, QStringLiteral("Remove torvik Agents*")),
      nullptr);
  for (const WidgetScheme scheme : {WidgetScheme::light, WidgetScheme::dark}) {
    kit.host->gallery()->setLook(scheme);
    saveWindowShot(gallery, scheme == WidgetScheme::dark ? QStringLiteral("widget-gallery-remove-dark")
                                                         : QStringLiteral("widget-gallery-remove-light"));
  }
  QQuickItem* firstAdd = button(QStringLiteral("Add torvik Status"));
  firstAdd->forceActiveFocus(Qt::TabFocusReason);
  sendKey(gallery, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(problems); })) << "Shift+Tab before the first";
  sendKey(problems, Qt::Key_Tab);
  EXPECT_TRUE(
      ViewHarness::waitFor([&] { return gallery.isActive() && gallery.activeFocusItem() == firstAdd; }));
  QQuickItem* lastAdd = button(QStringLiteral("Add torvik Agents, medium"));
  lastAdd->forceActiveFocus(Qt::TabFocusReason);
  sendKey(gallery, Qt::Key_Tab);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(status); })) << "Tab past the last";
  sendKey(status, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(
      ViewHarness::waitFor([&] { return gallery.isActive() && gallery.activeFocusItem() == lastAdd; }));

  // Its Remove by the keyboard: the widget goes, and with the last of them the button, the keyboard
  // going to that widget's Add; by a screen reader's press.
  QQuickItem* removeStatus = button(removes[0]);
  removeStatus->forceActiveFocus(Qt::TabFocusReason);
  sendKey(gallery, Qt::Key_Space);
  ASSERT_EQ(kit.host->windows().size(), 1u);
  EXPECT_EQ(kit.host->placements().widgets().at(0).kind, WidgetKind::problems);
  EXPECT_FALSE(removeStatus->isVisible());
  EXPECT_TRUE(ViewHarness::waitFor([&] { return gallery.activeFocusItem() == firstAdd; }));
  ASSERT_TRUE(doAccessibleAction(button(removes[1])));
  EXPECT_TRUE(kit.host->windows().empty());
  EXPECT_TRUE(kit.host->placements().widgets().empty());
  EXPECT_TRUE(gallery.isVisible()) << "the gallery stays, and torvik-widgets with it";

  // Of two of the same, the newest goes first.
  ASSERT_NE(kit.host->place(WidgetKind::agents, WidgetFamily::systemSmall), nullptr);
  const std::string older = kit.host->placements().widgets().back().id;
  kit.host->place(WidgetKind::agents, WidgetFamily::systemSmall);
  kit.host->showGallery();
  ASSERT_TRUE(doAccessibleAction(button(QStringLiteral("Remove torvik Agents, small"))));
  ASSERT_EQ(kit.host->placements().widgets().size(), 1u);
  EXPECT_EQ(kit.host->placements().widgets().at(0).id, older);

  // Removed from its own menu with the keyboard, a widget hands it to the next.
  kit.host->gallery()->hide();
  WidgetWindow& first = *kit.host->windows().at(0);
  WidgetWindow& second = *kit.host->place(WidgetKind::status, WidgetFamily::systemSmall);
  first.takeKeyboard();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(first); }));
  sendKey(first, Qt::Key_F10, Qt::ShiftModifier);
  QQuickWindow* menu = menuWindowOf(first);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    QQuickItem* focused = menu->activeFocusItem();
    return menu->isVisible() && focused != nullptr &&
           focused->property("text").toString() == QStringLiteral("Remove Widget");
  }));
  sendKey(*menu, Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.host->windows().size() == 1; }));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return hasKeyboard(second); }));
}

// A widget's menu is a menu of its own above the desktop: whole, with its border, on the screen
// beside the pointer (to its left at the screen's right edge), however small the widget's window.
// A press outside it closes it, save the second click of the opening double click; Escape and
// Ctrl+W close the gallery, as they close every window of torvik.
TEST(WidgetsHost, AWidgetsMenuIsAWindowOfItsOwnOnTheScreenAndTheGalleryClosesByKeys) {
  HostKit kit;
  kit.appWrites(1, kit.container);
  kit.host->place(WidgetKind::status, WidgetFamily::systemSmall);
  kit.host->start();
  WidgetWindow& placed = *kit.host->windows().at(0);
  const QRect screen = placed.screen()->availableGeometry();
  placed.setPosition(screen.x() + screen.width() - placed.width(), screen.y() + 40);
  QQuickWindow* menu = menuWindowOf(placed);
  ASSERT_NE(menu, nullptr);

  // However slow the machine, a press soon after the opening comes within a double click's time.
  const DoubleClickTime doubleClick(60'000);
  // A right click in the widget's right half.
  const QPoint at(placed.width() - 24, 60);
  const QPoint pointer = placed.mapToGlobal(at);
  QTest::mouseClick(&placed, Qt::RightButton, Qt::NoModifier, at);
  QQuickItem* background = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    const auto found = visibleItemsNamed(menu->contentItem(), QStringLiteral("menuBackground"));
    background = found.isEmpty() ? nullptr : found.first();
    return menu->isVisible() && background != nullptr && background->height() > 40;
  }));
  EXPECT_NE(menu, static_cast<QQuickWindow*>(&placed));
  EXPECT_TRUE(menu->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(menu->flags().testFlag(Qt::X11BypassWindowManagerHint));
  EXPECT_EQ(menu->transientParent(), &placed);
  const QRect frame = menu->geometry();
  EXPECT_TRUE(screen.contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_FALSE(frame.contains(pointer)) << "no item under the pointer";
  EXPECT_LE(frame.right(), pointer.x()) << "to the pointer's left at the screen's right edge";
  EXPECT_GT(frame.left() + frame.width(), placed.x() + placed.width() / 2) << "beside the pointer";
  // The whole menu is in its window, its border too.
  const QRectF drawn = background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
  EXPECT_EQ(drawn.toAlignedRect(), QRect(QPoint(0, 0), menu->size()));
  EXPECT_EQ(background->property("border").value<QObject*>()->property("width").toReal(), 1);
  QCoreApplication::processEvents();
  saveWindowShot(*menu, QStringLiteral("widget-menu-own-window"));

  // The second click of a double click at the pointer keeps it; a later press elsewhere, which
  // the window system hands the menu while it is up, closes it.
  const auto pressAt = [&](QPoint onScreen) {
    const QPointF local = menu->mapFromGlobal(onScreen);
    QMouseEvent press(QEvent::MouseButtonPress, local, onScreen, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &press);
  };
  pressAt(pointer);
  EXPECT_TRUE(menu->isVisible());
  doubleClick.set(0);
  pressAt(pointer);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !menu->isVisible(); }));

  // Where the window system hands a press elsewhere to the window under it (on Wayland, another
  // window of the application), the press only closes the menu: a right click on the widget does
  // not open it again there.
  QTest::mouseClick(&placed, Qt::RightButton, Qt::NoModifier, at);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return menu->isVisible(); }));
  const QPoint menuAt = menu->position();
  QTest::mouseClick(&placed, Qt::RightButton, Qt::NoModifier, QPoint(24, placed.height() - 24));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !menu->isVisible(); }));
  EXPECT_FALSE(ViewHarness::waitFor([&] { return menu->isVisible(); }, 300))
      << "opened again at " << menu->position().x() << "," << menu->position().y() << ", first at "
      << menuAt.x() << "," << menuAt.y();

  // Its item adds widgets: the gallery, which Escape and Ctrl+W close.
  for (const auto& close : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                            std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
    QTest::mouseClick(&placed, Qt::RightButton, Qt::NoModifier, at);
    QQuickItem* add = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      add = findAccessible(menu->contentItem(), QAccessible::MenuItem, QStringLiteral("Add Widgets\u2026"));
      return menu->isVisible() && add != nullptr;
    }));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                      add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint());
    ASSERT_TRUE(
        ViewHarness::waitFor([&] { return kit.host->gallery() && kit.host->gallery()->isVisible(); }));
    EXPECT_FALSE(menu->isVisible());
    // Opened by a click, it gives its first button the keyboard without the ring of the keys.
    QQuickItem* first = nullptr;
    ASSERT_TRUE(
        ViewHarness::waitFor([&] { return (first = kit.host->gallery()->activeFocusItem()) != nullptr; }));
    EXPECT_EQ(first->objectName(), QStringLiteral("addButton"));
    EXPECT_FALSE(showsItsFocusRing(first)) << "a ring after a click";
    sendKey(*kit.host->gallery(), close.first, close.second);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return !kit.host->gallery()->isVisible(); }));
    EXPECT_EQ(kit.host->windows().size(), 1u) << "the widget stays";
  }
}

TEST(WidgetsHost, TheReloadSignalReadsTheFileAndRedrawsOnce) {
  HostKit kit;
  kit.appWrites(0, kit.container);
  kit.host->place(WidgetKind::status, WidgetFamily::systemSmall);
  kit.host->start();
  EXPECT_FALSE(kit.host->gallery()) << "a placed widget needs no gallery";
  EXPECT_EQ(kit.shown(0, QStringLiteral("headline")), QStringLiteral("All fine"));
  const int before = kit.host->redraws();

  kit.appWrites(2, kit.container);
  WidgetReloadSignal reload(kit.bus.connect(QStringLiteral("app")));
  ASSERT_TRUE(reload.send());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.host->redraws() > before; }));
  EXPECT_EQ(kit.shown(0, QStringLiteral("headline")), QStringLiteral("need you"));
  EXPECT_EQ(kit.shown(0, QStringLiteral("ringCenter")), QStringLiteral("2"));
  // Nothing else arrives: one signal, one redraw.
  EXPECT_FALSE(ViewHarness::waitFor([&] { return kit.host->redraws() > before + 1; }, 300));
}

TEST(WidgetsHost, RemovingTheLastWidgetRemovesTheAutostartEntry) {
  HostKit kit;
  kit.host->place(WidgetKind::agents, WidgetFamily::systemSmall);
  kit.host->place(WidgetKind::agents, WidgetFamily::systemMedium);
  const auto autostart = WidgetPlacements::autostartFile(kit.home.paths());
  ASSERT_TRUE(std::filesystem::exists(autostart));
  EXPECT_NE(kit.host->windows()[0]->position(), kit.host->windows()[1]->position())
      << "not on top of each other";

  auto* first = kit.host->windows()[0]->view()->property("bridge").value<WidgetBridge*>();
  ASSERT_TRUE(first);
  first->remove();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.host->windows().size() == 1; }));
  EXPECT_TRUE(std::filesystem::exists(autostart));
  kit.host->windows()[0]->view()->property("bridge").value<WidgetBridge*>()->remove();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.host->windows().empty(); }));
  EXPECT_FALSE(std::filesystem::exists(autostart));
  EXPECT_FALSE(kit.host->timeline());
}

TEST(WidgetsHost, AWidgetStoredOffTheScreensComesBackOntoOneAndStaysReachable) {
  // Kept while a larger desktop, or a second monitor, was there.
  HostKit kit({QRect(0, 0, 1280, 800)}, R"({"widgets": [
    {"id": "right", "kind": "TorvikStatusWidget", "family": "systemSmall", "x": 3000, "y": 2000},
    {"id": "left", "kind": "TorvikAgentsWidget", "family": "systemMedium", "x": -900, "y": 50},
    {"id": "inside", "kind": "TorvikStatusWidget", "family": "systemSmall", "x": 400, "y": 300}]})");
  kit.host->start();
  ASSERT_EQ(kit.host->windows().size(), 3u);
  const auto stored = [&] {
    const auto placed = PlacedWidgets::load(WidgetPlacements::file(kit.home.paths()));
    std::vector<QPoint> at;
    for (const PlacedWidget& widget : placed.widgets()) {
      at.emplace_back(widget.x.value_or(-1), widget.y.value_or(-1));
    }
    return at;
  };
  const auto shown = [&] {
    std::vector<QPoint> at;
    for (const WidgetWindow* window : kit.host->windows()) {
      at.push_back(window->position());
    }
    return at;
  };
  const std::vector<QPoint> opened = {{1110, 630}, {0, 50}, {400, 300}};
  EXPECT_EQ(shown(), opened);
  EXPECT_EQ(stored(), opened) << "the corrected places are kept";

  // The desktop shrinks (a lower resolution): the widgets it leaves out come back onto it.
  *kit.screens = {QRect(0, 0, 1024, 600)};
  Q_EMIT QGuiApplication::primaryScreen()->availableGeometryChanged(kit.screens->front());
  const std::vector<QPoint> shrunk = {{854, 430}, {0, 50}, {400, 300}};
  ASSERT_TRUE(ViewHarness::waitFor([&] { return shown() == shrunk; }));
  EXPECT_EQ(stored(), shrunk);

  // A second screen on the left leaves every widget where it is.
  *kit.screens = {QRect(0, 0, 1024, 600), QRect(-1280, 0, 1280, 1024)};
  kit.host->keepWidgetsReachable();
  EXPECT_EQ(shown(), shrunk);
  EXPECT_EQ(stored(), shrunk);
}

TEST(WidgetsHost, TheDemoReadsItsOwnFolderAndKeepsNothing) {
  HostKit kit(/*demo=*/true);
  kit.appWrites(3, kit.container); // the real application's file is not the demo's
  std::filesystem::create_directories(kit.container / "demo");
  kit.appWrites(1, kit.container / "demo");
  kit.host->place(WidgetKind::status, WidgetFamily::systemSmall);
  EXPECT_EQ(kit.shown(0, QStringLiteral("ringCenter")), QStringLiteral("1"));
  EXPECT_FALSE(std::filesystem::exists(kit.home.path() / ".config"));
}

TEST(WidgetsInstance, ALaterStartHandsItsRequestToTheRunningOne) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  WidgetsInstance first(bus.connect(QStringLiteral("first")), false);
  ASSERT_EQ(first.claim(QString(), QString()), WidgetsInstance::Outcome::primary);
  std::mutex mutex;
  QStringList requests;
  first.onPlace = [&](const QString& kind, const QString& family) {
    const std::lock_guard lock(mutex);
    requests.append(kind + QLatin1Char('/') + family);
  };
  first.onShowGallery = [&] {
    const std::lock_guard lock(mutex);
    requests.append(QStringLiteral("gallery"));
  };
  const auto received = [&] {
    const std::lock_guard lock(mutex);
    return requests;
  };
  // A later start is another process blocked on its call: here the first answers from a thread.
  QThread firstThread;
  first.moveToThread(&firstThread);
  firstThread.start();

  WidgetsInstance later(bus.connect(QStringLiteral("later")), false);
  EXPECT_EQ(later.claim(QStringLiteral("agents"), QStringLiteral("medium")),
            WidgetsInstance::Outcome::forwarded);
  WidgetsInstance plain(bus.connect(QStringLiteral("plain")), false);
  EXPECT_EQ(plain.claim(QString(), QString()), WidgetsInstance::Outcome::forwarded);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return received().size() == 2; }));
  EXPECT_EQ(received(), (QStringList{QStringLiteral("agents/medium"), QStringLiteral("gallery")}));

  WidgetsInstance demo(bus.connect(QStringLiteral("demo")), true);
  EXPECT_EQ(demo.claim(QString(), QString()), WidgetsInstance::Outcome::primary) << "the demo's are apart";
  firstThread.quit();
  firstThread.wait();
}

} // namespace
} // namespace torvik::widgets_host_test
