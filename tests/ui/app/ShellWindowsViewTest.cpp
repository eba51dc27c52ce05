// The shell's own windows on the offscreen platform: the panel window (placement, Escape, focus
// loss, fades) and the release-notes window.
#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/AccessibleControls.h"
#include "support/DemoPanel.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/app/TorvikApp.h"
#include "ui/app/WhatsNewLauncher.h"
#include "ui/base/UiSetup.h"
#include "ui/panel/PanelWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace torvik::test::shell_windows_view_test {
namespace {

/// Finds an item by object name in the visual tree under `root`.
QQuickItem* find(QQuickItem* root, const QString& name) {
  // Walks depth first and returns the first match, testing a child before its own subtree. `root`
  // itself is not compared, and it must not be null because its children are read straight away.
  for (QQuickItem* child : root->childItems()) {
    if (child->objectName() == name) {
      return child;
    }
    if (QQuickItem* found = find(child, name)) {
      return found;
    }
  }
  return nullptr;
}

/// A panel window whose view is a plain item named "content", counting the views it built.
struct PanelFixture {
  // Hands the window a builder, not a finished view. The builder runs at an opening, after this
  // constructor's body has set the engine up, so the QML it creates finds whatever UiSetup
  // installs.
  PanelFixture()
      : window([this](QQuickItem* parent) {
          ++built;
          QQmlComponent component(&engine);
          component.setData(QByteArrayLiteral("import QtQuick\nRectangle { objectName: \"content\"; "
                                              "color: \"#ececec\" }\n"),
                            QUrl());
          auto* item = qobject_cast<QQuickItem*>(component.create());
          // Sets the visual parent only, which puts the item into the window's scene. The QObject
          // parent, and with it the ownership, is not changed by this call.
          item->setParentItem(parent);
          return item;
        }) {
    UiSetup::installInto(engine);
  }
  // The builder uses `engine` and `built` through `this`, so both are declared before `window`:
  // members are destroyed in reverse order, and the window goes while the engine behind its view
  // still exists.
  QQmlEngine engine;
  int built = 0;
  PanelWindow window;
};

TEST(PanelWindowView, OpensUnderTheTrayIconAndClosesOnEscapeWithAFade) {
  PanelFixture f;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Half way along the top edge of the usable area, which leaves room for the panel on both sides
  // on a screen of ordinary width, so the expected position below needs no clamping to an edge.
  const QRect icon(area.left() + area.width() / 2, area.top(), 24, 24);
  f.window.open(icon);
  // The offscreen platform, like Wayland, cannot fade a window itself: the view fades inside it.
  EXPECT_EQ(f.window.window()->contentItem()->opacity(), 0.0) << "the view fades in";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.window()));
  EXPECT_TRUE(f.window.isShown());
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. With an icon at x 400, y
  // 0 and 24 pixels square, bottom() is 23: the panel's top is 24 + kGap, and its left is 400 + 12
  // - 190 = 222, where 12 is half the icon's width.
  EXPECT_EQ(f.window.window()->position(),
            QPoint(icon.left() + 12 - 190, icon.bottom() + 1 + PanelPlacement::kGap));
  EXPECT_EQ(f.window.window()->size(), PanelPlacement::kPanelSize);
  EXPECT_TRUE(f.window.window()->flags().testFlag(Qt::FramelessWindowHint));
  ASSERT_TRUE(f.window.content());
  EXPECT_EQ(f.window.content()->objectName(), QStringLiteral("content"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.window.window()->contentItem()->opacity() == 1.0; }));
  // The content item carried the fade, so the window's own opacity must not have been touched.
  EXPECT_EQ(f.window.window()->opacity(), 1.0);

  // Sent directly to the window and handled before sendEvent returns. The check that closing has
  // begun can therefore follow without a wait, and the test needs no keyboard focus.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(f.window.window(), &escape);
  EXPECT_FALSE(f.window.isShown()) << "closing starts at once";
  EXPECT_TRUE(f.window.window()->isVisible()) << "the window stays during the fade";
  // isShown() turns false when closing starts, while isVisible() turns false only when the fade is
  // over. The content is checked after the second, since the view is still needed for drawing
  // until then.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !f.window.window()->isVisible(); }));
  EXPECT_FALSE(f.window.content()) << "the view is built anew at every opening";
}

TEST(PanelWindowView, ClosesWhenAnotherWindowTakesTheFocus) {
  PanelFixture f;
  f.window.open(std::nullopt);
  // The panel must hold the focus before it can lose it. Showing the other window earlier could
  // leave no loss of focus to react to, and the wait below would time out.
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.window()));
  QWindow other;
  other.resize(100, 100);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !f.window.isShown(); }));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !f.window.window()->isVisible(); }));
}

TEST(PanelWindowView, StaysOpenWhileAWindowOfItsOwnHasTheFocus) {
  PanelFixture f;
  f.window.open(std::nullopt);
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.window()));
  // The detail card stands for the panel: a window system may still give it the focus on a click.
  QWindow card;
  // The transient parent is what sets this window apart from `other` further down, which is the
  // same kind of window without one. It is set before the card is shown, so the link exists by the
  // time the focus moves.
  card.setTransientParent(f.window.window());
  card.resize(100, 100);
  card.show();
  card.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
  // Nothing signals that a window stayed open, so the test lets twice the fade time pass: a close
  // begun by the focus change would show by now.
  QTest::qWait(PanelWindow::kFadeOutMs * 2);
  EXPECT_TRUE(f.window.isShown());
  // Once the focus leaves both, the panel closes.
  QWindow other;
  other.resize(100, 100);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !f.window.isShown(); }));
}

TEST(PanelWindowView, ReopeningDuringTheFadeKeepsTheNewOpening) {
  PanelFixture f;
  f.window.open(std::nullopt);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.window()));
  f.window.close();
  // The panel already counts as not shown after close(), although its window is still visible, so
  // toggle() opens it and does not close it a second time.
  f.window.toggle(std::nullopt); // reopens within the 0.12 s fade
  EXPECT_TRUE(f.window.isShown());
  // One view for each of the two openings: the view that was fading out is not taken up again.
  EXPECT_EQ(f.built, 2);
  QQuickItem* reopened = f.window.content();
  ASSERT_TRUE(reopened);
  // Long after the old fade would have ended, the window and its new view are still there.
  QTest::qWait(PanelWindow::kFadeOutMs * 3);
  EXPECT_TRUE(f.window.window()->isVisible());
  // Comparing the pointers catches an old fade that ends late and removes or replaces the new
  // view, which a mere check for some content would miss.
  EXPECT_EQ(f.window.content(), reopened);
}

TEST(PanelWindowView, ReopeningDuringTheFadeClosesThePanelsViewBeforeTheNewOpening) {
  DemoPanel demo;
  QQmlEngine engine;
  UiSetup::installInto(engine);
  // The real panel view is used here because it reports its opening and closing to the demo's log.
  // The builder refers to `demo` and `engine`, so both are declared before the window and outlive
  // it.
  PanelWindow window([&](QQuickItem* parent) {
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import Torvik.Panel\nMenuBarPanelView {}\n"), QUrl());
    // The bridge is passed as an initial property so that it is set before the view's creation
    // completes. Assigned afterwards, it would come too late for anything the view does on
    // completion.
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("panel"), QVariant::fromValue(&demo.bridge())}}));
    item->setParentItem(parent);
    return item;
  });
  // Filters the log afresh at each call and keeps only the entries for opening and closing, so
  // other actions the view logs do not disturb the counts or the order.
  const auto openings = [&] {
    return demo.log().filter(QRegularExpression(QStringLiteral("^panel(Opened|Closed)")));
  };
  window.open(std::nullopt);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return openings().size() == 1; }));
  window.close();
  window.open(std::nullopt); // within the 0.12 s fade
  ASSERT_TRUE(ViewHarness::waitFor([&] { return openings().size() == 3; }));
  // The order matters as much as the number: if the old view closed after the new one opened, the
  // last word would be \"closed\" while the panel is on screen.
  EXPECT_EQ(openings(), (QStringList{QStringLiteral("panelOpened:"), QStringLiteral("panelClosed:"),
                                     QStringLiteral("panelOpened:")}));
  QTest::qWait(PanelWindow::kFadeOutMs * 3);
  EXPECT_TRUE(window.window()->isVisible());
  // Still three once the old fade's time has passed, so its end reports no second closing.
  EXPECT_EQ(openings().size(), 3);
}

TEST(PanelWindowView, SaysUnderThePanelWhenThereIsNoTray) {
  PanelFixture f;
  f.window.setNote(QStringLiteral("No tray is available"));
  f.window.open(std::nullopt);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.window()));
  QQuickItem* note = find(f.window.window()->contentItem(), QStringLiteral("panelNoteText"));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->property("text").toString(), QStringLiteral("No tray is available"));
  // The note's top edge in scene coordinates lies at or below the panel's height, so the text does
  // not cover the view. The window grows by kNoteHeight to make room for it.
  EXPECT_GE(note->mapToScene(QPointF(0, 0)).y(), PanelPlacement::kPanelSize.height());
  EXPECT_EQ(f.window.window()->height(), PanelPlacement::kPanelSize.height() + PanelWindow::kNoteHeight);

  // The application's own notes fit whole.
  // Named with every modifier there is.
  const PanelShortcut longest{46,
                              PanelShortcut::controlKey | PanelShortcut::optionKey | PanelShortcut::shiftKey |
                                  PanelShortcut::cmdKey,
                              "M"};
  // Covers both wordings, with a shortcut to press and with none. The notes are changed while the
  // window is open, so this also checks that a new text reaches the item on screen.
  for (const std::optional<PanelShortcut>& held :
       {std::optional<PanelShortcut>(longest), std::optional<PanelShortcut>()}) {
    f.window.setNote(TorvikApp::noTrayNote(held));
    note = find(f.window.window()->contentItem(), QStringLiteral("panelNoteText"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->property("text").toString(), TorvikApp::noTrayNote(held));
    // A QML Text sets `truncated` when it had to cut or elide its text. The `text` property keeps
    // the full string even then, so comparing it alone would not show a note that is too long.
    EXPECT_FALSE(note->property("truncated").toBool());
  }
}

struct NotesFixture {
  NotesFixture() {
    // The file is named after the version set below. Its three lines cover a heading, a bullet
    // with bold text and a plain sentence.
    home.write("notes/9.9.md", "# Highlights\n- Checks are **faster**.\nA sentence is skipped.\n");
    UiSetup::installInto(engine);
    QCoreApplication::setApplicationVersion(QStringLiteral("9.9"));
  }
  // The application version is global to the process, so it is cleared again for the tests that
  // follow.
  ~NotesFixture() { QCoreApplication::setApplicationVersion(QString()); }
  QString folder() const { return QString::fromStdString((home.path() / "notes").string()); }

  TempHome home;
  QQmlEngine engine;
  // Shared with the launcher, so the test reads the very store the launcher writes to.
  std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
};

TEST(WhatsNewView, ShowsTheNotesAndRecordsThemAsSeenWhenContinued) {
  NotesFixture f;
  // An older version than the notes, so that the later change to 9.9 can be told from a value that
  // was there all along.
  f.defaults->set(AppPreferences::Keys::kWhatsNewLastSeenVersion, "9.8");
  WhatsNewLauncher launcher(f.engine, f.defaults, f.folder());
  EXPECT_TRUE(launcher.hasNotes());
  launcher.open(true);
  ASSERT_TRUE(launcher.window());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(launcher.window()));
  EXPECT_EQ(launcher.window()->title(), QStringLiteral("What's New in torvik"));
  EXPECT_EQ(launcher.window()->size(), QSize(480, 520));
  QQuickItem* root = launcher.window()->contentItem();
  QQuickItem* title = find(root, QStringLiteral("title"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), QStringLiteral("What's new in torvik 9.9"));
  // The heading and the bullet are looked up inside their own line items, which ties each to its
  // place: \"# Highlights\" becomes line0 and the \"- \" line becomes line1. The plain sentence
  // must produce no line2.
  QQuickItem* heading = find(find(root, QStringLiteral("line0")), QStringLiteral("heading"));
  QQuickItem* bullet = find(find(root, QStringLiteral("line1")), QStringLiteral("bullet"));
  ASSERT_TRUE(heading && bullet);
  EXPECT_EQ(heading->property("text").toString(), QStringLiteral("Highlights"));
  EXPECT_EQ(bullet->property("text").toString(), QStringLiteral("Checks are **faster**."));
  EXPECT_EQ(bullet->property("textFormat").toInt(), int(Qt::MarkdownText)) << "bold through Markdown";
  EXPECT_FALSE(find(root, QStringLiteral("line2"))) << "the sentence is skipped";
  // QImage::save does not create folders, so the target folder has to exist first.
  QDir().mkpath(ViewHarness::shotsFolder());
  launcher.window()->grabWindow().save(ViewHarness::shotsFolder() + QStringLiteral("/whats-new-light.png"));
  EXPECT_EQ(f.defaults->string(AppPreferences::Keys::kWhatsNewLastSeenVersion), "9.8")
      << "not seen until closed";

  // A second opening only brings the window forward.
  QQuickWindow* shown = launcher.window();
  launcher.open(true);
  EXPECT_EQ(launcher.window(), shown);

  // The launcher's icon heads it.
  QQuickItem* icon = find(root, QStringLiteral("appIcon"));
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_TRUE(ViewHarness::waitFor([&] { return icon->property("status").toInt() == 1; })) << "Image.Ready";

  // A screen reader reads the title and the headings as headings and a bullet as its words, with
  // no scroll bar while nothing scrolls and nothing hidden without a name; its press continues as a
  // click does.
  activateAccessibility();
  QQuickWindow& window = *launcher.window();
  EXPECT_NE(findAccessible(root, QAccessible::Heading, QStringLiteral("What's new in torvik 9.9")), nullptr);
  EXPECT_NE(findAccessible(root, QAccessible::Heading, QStringLiteral("Highlights")), nullptr);
  EXPECT_NE(findAccessible(root, QAccessible::StaticText, QStringLiteral("Checks are faster.")), nullptr)
      << "the bullet without its Markdown";
  EXPECT_EQ(find(root, QStringLiteral("notesScrollBar"))->isVisible(), false);
  // The names are joined into one string so that a failure prints which items are at fault, not
  // just how many.
  EXPECT_EQ(hiddenWithoutAName(window).join(QLatin1Char('\n')).toStdString(), "");
  QQuickItem* button = findAccessible(root, QAccessible::Button, QStringLiteral("Continue"));
  ASSERT_TRUE(button);
  EXPECT_EQ(actionsOf(button).value(0), QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(doAccessibleAction(button));
  // The launcher drops its window some time after the press, so the test waits for null before it
  // reads the stored version.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return launcher.window() == nullptr; }));
  EXPECT_EQ(f.defaults->string(AppPreferences::Keys::kWhatsNewLastSeenVersion), "9.9");
}

// "Continue" has the keyboard from the start and shows its ring; Return, Space and Escape each
// close the window and record the notes as seen.
TEST(WhatsNewView, ContinueHasTheKeyboardAndEveryClosingKeyRecordsTheNotesAsSeen) {
  const struct {
    const char* name;
    Qt::Key key;
  } keys[] = {{"Return", Qt::Key_Return},
              {"Enter", Qt::Key_Enter},
              {"Space", Qt::Key_Space},
              {"Escape", Qt::Key_Escape}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    // A new fixture for each key puts the stored version back to 9.8. Otherwise the 9.9 recorded
    // by the first key would let the later ones pass without recording anything.
    NotesFixture f;
    f.defaults->set(AppPreferences::Keys::kWhatsNewLastSeenVersion, "9.8");
    // Escape is the one run in the dark theme, so the loop yields one picture of the focus ring
    // per theme: the light one from Return, the dark one from Escape. Enter and Space take none.
    const bool dark = key.key == Qt::Key_Escape;
    appearanceOf(f.engine)->setThemeRaw(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    WhatsNewLauncher launcher(f.engine, f.defaults, f.folder());
    launcher.open(true);
    ASSERT_TRUE(launcher.window());
    // A window has an active focus item that reacts to keys only while it is active, so being
    // exposed would not be enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(launcher.window()));
    QQuickItem* focused = launcher.window()->activeFocusItem();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), QStringLiteral("continue"));
    EXPECT_TRUE(showsItsFocusRing(focused));
    if (key.key == Qt::Key_Return || dark) {
      QDir().mkpath(ViewHarness::shotsFolder());
      launcher.window()->grabWindow().save(ViewHarness::shotsFolder() + QStringLiteral("/whats-new-focus-") +
                                           (dark ? QStringLiteral("dark.png") : QStringLiteral("light.png")));
    }
    QTest::keyClick(launcher.window(), key.key);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return launcher.window() == nullptr; }));
    EXPECT_EQ(f.defaults->string(AppPreferences::Keys::kWhatsNewLastSeenVersion), "9.9");
  }
}

TEST(WhatsNewView, TheCloseButtonAlsoRecordsTheVersionAndNothingOpensWithoutNotes) {
  NotesFixture f;
  WhatsNewLauncher launcher(f.engine, f.defaults, f.folder());
  launcher.open(false);
  ASSERT_TRUE(launcher.window());
  // Closes the window itself, without the button or a key, so the version must be recorded by the
  // closing and not by the \"Continue\" action alone.
  launcher.window()->close();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return launcher.window() == nullptr; }));
  EXPECT_EQ(f.defaults->string(AppPreferences::Keys::kWhatsNewLastSeenVersion), "9.9");

  // A folder that does not exist counts as having no notes: open() then leaves window() null, even
  // though the application version is set.
  WhatsNewLauncher without(f.engine, f.defaults, f.folder() + QStringLiteral("/missing"));
  EXPECT_FALSE(without.hasNotes());
  without.open(true);
  EXPECT_FALSE(without.window());
}

} // namespace
} // namespace torvik::test::shell_windows_view_test
