// The panel's window and the keyboard: Tab walks on from the panel's controls into those of the
// window beside it (the detail card) and back, the card gives the keyboard back when it hides, and
// a key press that reaches no view of the panel is still the panel's.
#include "support/ViewHarness.h"
#include "ui/base/UiSetup.h"
#include "ui/panel/PanelWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace torvik::test::panel_window_keyboard_view_test {
namespace {

/// Three controls that Tab reaches, named `<prefix>1` to `<prefix>3`.
QQuickItem* controls(QQmlEngine& engine, const QString& prefix) {
  QQmlComponent component(&engine);
  component.setData(
      QStringLiteral(
          "import QtQuick\n"
          "Item { width: 300; height: 300\n"
          "  Item { objectName: \"%1\" + 1; width: 20; height: 20; activeFocusOnTab: true }\n"
          "  Item { objectName: \"%1\" + 2; y: 30; width: 20; height: 20; activeFocusOnTab: true }\n"
          "  Item { objectName: \"%1\" + 3; y: 60; width: 20; height: 20; activeFocusOnTab: true }\n"
          "}\n")
          .arg(prefix)
          .toUtf8(),
      QUrl());
  return qobject_cast<QQuickItem*>(component.create());
}

/// The card's window as the application makes it on X11: a tool window beside the panel,
/// transient for it, that refuses the focus and hands the key presses it gets on to the panel.
class Card final : public QQuickWindow {
public:
  void keyPressEvent(QKeyEvent* event) override {
    if (activeFocusItem() != nullptr) {
      QQuickWindow::keyPressEvent(event);
      if (event->isAccepted()) {
        return;
      }
    }
    if (QWindow* panel = transientParent()) {
      QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
      QCoreApplication::sendEvent(panel, &copy);
      event->setAccepted(copy.isAccepted());
    }
  }
};

struct Fixture {
  Fixture() {
    UiSetup::installInto(engine);
    window = std::make_unique<PanelWindow>([this](QQuickItem* parent) {
      QQuickItem* made = controls(engine, QStringLiteral("panel"));
      made->setParentItem(parent);
      return made;
    });
    window->setCompanion([this]() -> QQuickWindow* { return card.get(); });
    window->onUnhandledKey = [this](const QKeyEvent& event) {
      unhandled.append(event.key());
      return event.key() == Qt::Key_Down;
    };
    card = std::make_unique<Card>();
    card->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    card->resize(200, 200);
    cardControls = controls(engine, QStringLiteral("card"));
    cardControls->setParentItem(card->contentItem());
  }

  // The panel's fades end before it goes: an animation left running outlives its window.
  ~Fixture() {
    window->close();
    EXPECT_TRUE(ViewHarness::waitFor([&] { return !window->window()->isVisible(); }));
  }

  void open() {
    // The card first: the offscreen platform gives every window it shows the focus, which a window
    // system does not give the card; the panel opening after it takes it.
    card->setTransientParent(window->window());
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    window->open(std::nullopt);
    // A window counts as active while a window transient for it has the focus: wait for the focus.
    ASSERT_TRUE(ViewHarness::waitFor([&] { return QGuiApplication::focusWindow() == window->window(); }));
  }
  QQuickWindow* focusWindow() const { return qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()); }
  /// The object name of the item that has the keyboard, "" for none.
  QString focused() const {
    QQuickWindow* active = focusWindow();
    QQuickItem* item = active != nullptr ? active->activeFocusItem() : nullptr;
    return item != nullptr ? item->objectName() : QString();
  }
  /// Presses a key where the keyboard is, and waits for the focus to settle where expected.
  bool pressAndExpect(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& expected) {
    QTest::keyClick(focusWindow(), key, modifiers);
    return ViewHarness::waitFor([&] { return focused() == expected; });
  }

  QQmlEngine engine;
  std::unique_ptr<PanelWindow> window;
  std::unique_ptr<Card> card;
  QQuickItem* cardControls = nullptr;
  QList<int> unhandled;
};

TEST(PanelWindowKeyboard, TabWalksOnIntoTheCardsControlsAndBack) {
  Fixture f;
  f.open();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* focused;
  } steps[] = {
      {Qt::Key_Tab, Qt::NoModifier, "panel1"},        {Qt::Key_Tab, Qt::NoModifier, "panel2"},
      {Qt::Key_Tab, Qt::NoModifier, "panel3"},        {Qt::Key_Tab, Qt::NoModifier, "card1"},
      {Qt::Key_Tab, Qt::NoModifier, "card2"},         {Qt::Key_Tab, Qt::NoModifier, "card3"},
      {Qt::Key_Tab, Qt::NoModifier, "panel1"},        {Qt::Key_Backtab, Qt::ShiftModifier, "card3"},
      {Qt::Key_Backtab, Qt::ShiftModifier, "card2"},  {Qt::Key_Backtab, Qt::ShiftModifier, "card1"},
      {Qt::Key_Backtab, Qt::ShiftModifier, "panel3"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.focused);
    ASSERT_TRUE(f.pressAndExpect(step.key, step.modifiers, QString::fromLatin1(step.focused)))
        << "the keyboard is at " << f.focused().toStdString();
    EXPECT_TRUE(f.window->isShown());
  }
  // Back in the panel, the card refuses the focus again, as it does for a click.
  EXPECT_TRUE(ViewHarness::waitFor([&] { return f.card->flags().testFlag(Qt::WindowDoesNotAcceptFocus); }));
}

TEST(PanelWindowKeyboard, KeysTheCardLeavesAreThePanelsAndItsHidingGivesTheKeyboardBack) {
  Fixture f;
  f.open();
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(f.focusWindow(), Qt::Key_Tab);
  }
  ASSERT_TRUE(f.pressAndExpect(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("card1")));
  // The card's controls leave the arrow keys: the panel takes them, as from its own views.
  QTest::keyClick(f.focusWindow(), Qt::Key_Down);
  EXPECT_EQ(f.unhandled, QList<int>{Qt::Key_Down});
  // Escape closes the card (the panel state hides it) and not the panel, which has the keyboard
  // again where it was.
  f.card->hide();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.focusWindow() == f.window->window(); }));
  EXPECT_EQ(f.focused(), QStringLiteral("panel3"));
  QTest::qWait(PanelWindow::kFadeOutMs * 2);
  EXPECT_TRUE(f.window->isShown());
}

TEST(PanelWindowKeyboard, TabStaysInThePanelBesideACardThatCannotTakeTheKeyboard) {
  const struct {
    const char* name;
    Qt::WindowFlags flags;
    bool shown;
  } cases[] = {
      // On Wayland the card is a popup of the compositor.
      {"a popup", Qt::ToolTip | Qt::FramelessWindowHint, true},
      {"hidden", Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.card->setFlags(c.flags);
    f.open();
    if (!c.shown) {
      f.card->hide();
    }
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(f.focusWindow(), Qt::Key_Tab);
    }
    ASSERT_EQ(f.focused(), QStringLiteral("panel3"));
    EXPECT_TRUE(f.pressAndExpect(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("panel1")));
    EXPECT_EQ(f.focusWindow(), f.window->window());
  }
}

TEST(PanelWindowKeyboard, AKeyNoViewTookGoesToThePanelAndAnEscapeNothingTookClosesIt) {
  Fixture f;
  f.open();
  // The keyboard in no item of the view (as after a menu let it go): the panel still takes it.
  f.window->window()->contentItem()->forceActiveFocus();
  QTest::keyClick(f.window->window(), Qt::Key_Down);
  EXPECT_EQ(f.unhandled, QList<int>{Qt::Key_Down});
  EXPECT_TRUE(f.window->isShown());
  QTest::keyClick(f.window->window(), Qt::Key_Escape);
  EXPECT_EQ(f.unhandled, (QList<int>{Qt::Key_Down, Qt::Key_Escape}));
  EXPECT_FALSE(f.window->isShown());
}

TEST(PanelWindowKeyboard, EscapeClosesAMenuTheCardShowsAndNothingElse) {
  Fixture f;
  f.open();
  // A menu the card shows while the panel keeps the keyboard, as a right click opens it.
  QQmlComponent component(&f.engine);
  component.setData("import QtQuick\nimport QtQuick.Controls\nPopup { width: 60; height: 60 }\n", QUrl());
  std::unique_ptr<QObject> menu(component.create());
  ASSERT_NE(menu, nullptr);
  menu->setProperty("parent", QVariant::fromValue(f.card->contentItem()));
  QMetaObject::invokeMethod(menu.get(), "open");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return menu->property("opened").toBool(); }));
  ASSERT_EQ(f.focusWindow(), f.window->window());
  QTest::keyClick(f.window->window(), Qt::Key_Escape);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !menu->property("visible").toBool(); }));
  EXPECT_TRUE(f.unhandled.isEmpty()) << "the panel's own Escape would close the card";
  EXPECT_TRUE(f.window->isShown());
  EXPECT_TRUE(f.card->isVisible());
}

// A tool tip showing in the card (the pointer rests on one of its controls) is no menu: Escape
// stays the panel's, which closes the card.
TEST(PanelWindowKeyboard, ATipTheCardShowsLeavesEscapeToThePanel) {
  Fixture f;
  f.open();
  QQmlComponent component(&f.engine);
  component.setData("import QtQuick\nimport QtQuick.Controls\nToolTip { text: \"help\"; delay: 0 }\n",
                    QUrl());
  std::unique_ptr<QObject> tip(component.create());
  ASSERT_NE(tip, nullptr);
  tip->setProperty("parent", QVariant::fromValue(f.card->contentItem()));
  QMetaObject::invokeMethod(tip.get(), "open");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return tip->property("opened").toBool(); }));
  ASSERT_EQ(f.focusWindow(), f.window->window());
  QTest::keyClick(f.window->window(), Qt::Key_Escape);
  EXPECT_EQ(f.unhandled, QList<int>{Qt::Key_Escape}) << "the panel's key rules take the Escape";
}

TEST(PanelWindowKeyboard, ThePanelStaysWhileAMenuWindowOfTheApplicationHasTheKeyboard) {
  Fixture f;
  f.open();
  // The tray icon's menu, opened with a right click while the panel is open.
  QWindow menu;
  menu.setFlags(Qt::Popup);
  menu.resize(120, 80);
  menu.show();
  menu.requestActivate();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return QGuiApplication::focusWindow() == &menu; }));
  QTest::qWait(PanelWindow::kFadeOutMs * 2);
  EXPECT_TRUE(f.window->isShown());
  // Once the keyboard goes to another window, the panel closes.
  QWindow other;
  other.resize(100, 100);
  other.show();
  other.requestActivate();
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !f.window->isShown(); }));
}

} // namespace
} // namespace torvik::test::panel_window_keyboard_view_test
