#include "ui/app/AppMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace torvik::app_menu_test {
namespace {

struct Item {
  std::string title;
  bool enabled;
  std::string keys;
  bool operator==(const Item&) const = default;
};

std::vector<Item> itemsOf(QMenu* menu) {
  std::vector<Item> items;
  for (QAction* action : menu->actions()) {
    items.push_back({action->isSeparator() ? std::string("---") : action->text().toStdString(),
                     action->isEnabled(), action->shortcut().toString().toStdString()});
  }
  return items;
}

TEST(AppMenu, ListsWhatExistsAndDisablesReleaseNotesThatDoNot) {
  bool notes = false;
  AppMenuActions actions;
  actions.showWhatsNew = [] {};
  actions.hasWhatsNew = [&] { return notes; };
  actions.quit = [] {};
  AppMenu menu(actions);
  // No settings window and no updater yet: neither item is listed.
  EXPECT_EQ(itemsOf(menu.menu()),
            (std::vector<Item>{
                {"What's New in torvik", false, ""}, {"---", true, ""}, {"Quit torvik", true, "Ctrl+Q"}}));

  notes = true;
  actions.openSettings = [] {};
  AppMenu full(actions);
  EXPECT_EQ(itemsOf(full.menu()), (std::vector<Item>{{"Settings\u2026", true, "Ctrl+,"},
                                                     {"What's New in torvik", true, ""},
                                                     {"---", true, ""},
                                                     {"Quit torvik", true, "Ctrl+Q"}}));

  // The footer draws the same items from the views' list.
  for (AppMenu* one : {&menu, &full}) {
    notes = one == &full;
    std::vector<Item> drawn;
    for (const QVariant& item : one->viewItems()) {
      const QVariantMap map = item.toMap();
      const bool separator = map.value(QStringLiteral("id")).toString() == QStringLiteral("separator");
      drawn.push_back(
          {separator ? std::string("---") : map.value(QStringLiteral("title")).toString().toStdString(),
           map.value(QStringLiteral("enabled")).toBool(),
           map.value(QStringLiteral("keys")).toString().toStdString()});
    }
    EXPECT_EQ(drawn, itemsOf(one->menu()));
  }
}

/// Release notes that come and go, and counts of what the menu ran.
struct Counted {
  bool notes = false;
  int shown = 0;
  int quits = 0;

  AppMenuActions actions() {
    AppMenuActions made;
    made.showWhatsNew = [this] { ++shown; };
    made.hasWhatsNew = [this] { return notes; };
    made.quit = [this] { ++quits; };
    return made;
  }
  /// Lets the event loop run what was queued until both ran, or the time is up.
  void runQueued() {
    QDeadlineTimer deadline(10000);
    while ((shown == 0 || quits == 0) && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
  }
};

TEST(AppMenu, ReflectsTheMomentItIsOpenedAndRunsItemsAfterTheMenuCloses) {
  Counted counted;
  AppMenu menu(counted.actions());
  counted.notes = true;
  Q_EMIT menu.menu()->aboutToShow();
  QAction* whatsNew = menu.menu()->actions().at(0);
  EXPECT_TRUE(whatsNew->isEnabled());

  whatsNew->trigger();
  menu.menu()->actions().last()->trigger();
  EXPECT_EQ(counted.shown, 0) << "not inside the menu's own event handling";
  counted.runQueued();
  EXPECT_EQ(counted.shown, 1);
  EXPECT_EQ(counted.quits, 1);
}

TEST(AppMenu, ChoosingByIdRunsOnlyWhatTheMenuOffersNow) {
  Counted counted;
  AppMenu menu(counted.actions());
  // Neither a disabled item, nor one that is not listed (no settings window yet), nor an
  // unknown id runs anything.
  for (const char* id : {"whatsNew", "settings", "checkForUpdates", "separator", "nonsense"}) {
    menu.choose(QString::fromLatin1(id));
  }
  counted.notes = true;
  menu.choose(QStringLiteral("whatsNew"));
  menu.choose(QStringLiteral("quit"));
  EXPECT_EQ(counted.shown + counted.quits, 0) << "later, on the event loop";
  counted.runQueued();
  EXPECT_EQ(counted.shown, 1);
  EXPECT_EQ(counted.quits, 1);
}

TEST(AppMenu, TheMenuTakesItsKeyEquivalentsItself) {
  Counted counted;
  AppMenu menu(counted.actions());
  // As the open menu gets them (the tests' platform cannot grab the keyboard for a popup): a key
  // that is no item's goes on, Control-Q is Quit's.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
  QCoreApplication::sendEvent(menu.menu(), &other);
  QKeyEvent quit(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
  QCoreApplication::sendEvent(menu.menu(), &quit);
  QDeadlineTimer deadline(10000);
  while (counted.quits == 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(counted.quits, 1);
}

} // namespace
} // namespace torvik::app_menu_test
