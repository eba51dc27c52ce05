// The panel by keyboard: Tab walks its controls in reading order, each shows the focus ring while
// it has the keyboard and takes Space and Return, the list keeps its arrow keys, and the keys still
// reach the panel after any of its menus closed, whichever way.
#include "support/PanelHarness.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQmlProperty>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::test::panel_keyboard_view_test {
namespace {

QQuickItem* focused(ViewHarness& view) {
  return view.window().activeFocusItem();
}

/// The object name of the item that has the keyboard; its class when it has none.
QString focusedName(ViewHarness& view) {
  QQuickItem* item = focused(view);
  if (item == nullptr) {
    return QStringLiteral("(none)");
  }
  return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                      : item->objectName();
}

/// Every focus ring of the window that shows.
QList<QQuickItem*> shownRings(QQuickItem* root) {
  QList<QQuickItem*> rings;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (!child->isVisible()) {
        continue;
      }
      if (QString::fromLatin1(child->metaObject()->className()).startsWith(QStringLiteral("FocusRing"))) {
        rings.append(child);
      }
      walk(child);
    }
  };
  walk(root);
  return rings;
}

/// A demo panel with both notes, so that their links are among the controls.
std::unique_ptr<ViewHarness> panelWithNotes(DemoPanel& demo, ColorScheme scheme) {
  demo.base().showsUsageNote = true;
  demo.base().showsWelcome = true;
  demo.publish();
  auto view = panelHarness(demo, scheme);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&view->window()));
  return view;
}

/// The object name of the control that has the keyboard after one Tab (Shift+Tab backwards).
QString tab(ViewHarness& view, bool forward = true) {
  QTest::keyClick(&view.window(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
  return focusedName(view);
}

/// Moves the keyboard with Tab to the control of that name; false when a whole round misses it.
bool tabTo(ViewHarness& view, const QString& name) {
  for (int i = 0; i < 20; ++i) {
    if (focusedName(view) == name) {
      return true;
    }
    tab(view);
  }
  return false;
}

TEST(PanelKeyboardView, TabWalksTheControlsInReadingOrderEachWithTheRing) {
  // The panel opens with the keyboard on the list, without its ring: the walk starts after it.
  // The demo's fold of turned-off servers lies below what the list has built, and Tab from the
  // list scrolls it into view; the tab strip is reached at its selected tab. The footer's status
  // line is a text: read, but passed by Tab.
  const QStringList order = {QStringLiteral("turnedOffFold"),   QStringLiteral("usageTurnOff"),
                             QStringLiteral("usageOK"),         QStringLiteral("welcomeOK"),
                             QStringLiteral("attentionToggle"), QStringLiteral("searchButton"),
                             QStringLiteral("checkButton"),     QStringLiteral("appMenuButton"),
                             QStringLiteral("segment0"),        QStringLiteral("serverList")};
  for (const ColorScheme scheme : kSchemes) {
    DemoPanel demo;
    auto view = panelWithNotes(demo, scheme);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == QStringLiteral("serverList"); }))
        << focusedName(*view).toStdString();
    // Nothing shows a ring before the keyboard walks.
    EXPECT_TRUE(shownRings(view->window().contentItem()).isEmpty());
    QStringList walked;
    for (int i = 0; i < order.size(); ++i) {
      walked.append(tab(*view));
      const QList<QQuickItem*> rings = shownRings(view->window().contentItem());
      ASSERT_EQ(rings.size(), 1) << walked.last().toStdString();
      EXPECT_EQ(rings.first()->property("target").value<QQuickItem*>(), focused(*view))
          << walked.last().toStdString();
      if (walked.last() == QStringLiteral("attentionToggle")) {
        view->saveShot(QStringLiteral("panel-focus-footer"));
      } else if (walked.last() == QStringLiteral("serverList")) {
        // The list's ring lies on the edges where the list clips its rows: none shows cut
        // between the ring and the parts around the list.
        QQuickItem* list = focused(*view);
        EXPECT_EQ(rings.first()->mapRectToScene(QRectF(QPointF(0, 0), rings.first()->size())),
                  list->mapRectToScene(list->clipRect()));
        view->saveShot(QStringLiteral("panel-focus-list"));
      }
    }
    EXPECT_EQ(walked.join(QLatin1Char(',')).toStdString(), order.join(QLatin1Char(',')).toStdString());
    // Round again from the start; Shift+Tab walks back.
    EXPECT_EQ(tab(*view).toStdString(), order.first().toStdString());
    EXPECT_EQ(tab(*view, false).toStdString(), order.last().toStdString());
    EXPECT_EQ(tab(*view, false).toStdString(), order.at(order.size() - 2).toStdString());
    // A screen reader hears which control has the keyboard.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(focused(*view))->state().focused);
    QAccessibleInterface* status =
        QAccessible::queryAccessibleInterface(view->item(QStringLiteral("statusElement")));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->role(), QAccessible::StaticText);
    EXPECT_FALSE(status->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(status->state().focusable);
  }
}

/// A short list, whose fold of turned-off servers shows under its rows.
std::vector<ServerGroup> shortList() {
  return {group("alpha", HealthState::healthy, 2),
          group("beta", HealthState::broken, 0, "Code", "Non-zero exit (1)"),
          group("gamma", HealthState::off, 1)};
}

TEST(PanelKeyboardView, SpaceAndReturnPressTheControlThatHasTheKeyboardUntilTheArrowsMoveTheSelection) {
  // The arrows move the panel's selection from wherever the keyboard is and bring the keyboard to
  // the list, where Return is the panel's (it opens the selected row's card) and a screen reader
  // hears the row; on the tab strip Left and Right choose the tab on that side, in the Agents tab
  // too, whose list's Left and Right fold and unfold agents. A control that goes once pressed (a
  // note's link) hands the keyboard on to the next control, as Tab would.
  struct Case {
    const char* control; ///< Tab brings the keyboard there first
    std::vector<Qt::Key> keys;
    const char* logged;               ///< what the last key did
    const char* keyboardAt = nullptr; ///< where the keyboard is then; where Tab brought it when none
    const char* tab = "servers";
    const char* openAgent = nullptr;
  };
  const QString returnKey = QStringLiteral("key:") + QString::number(Qt::Key_Return);
  const Case cases[] = {
      {"segment0", {Qt::Key_Right}, "setTab:agents", "segment1"},
      {"turnedOffFold", {Qt::Key_Space}, "toggleTurnedOff:"},
      {"usageTurnOff", {Qt::Key_Return}, "usageNoteTurnOff:", "welcomeOK"},
      {"usageOK", {Qt::Key_Space}, "usageNoteOK:", "welcomeOK"},
      {"welcomeOK", {Qt::Key_Space}, "welcomeOK:", "attentionToggle"},
      {"attentionToggle", {Qt::Key_Space}, "pickFilter:problems"},
      {"searchButton", {Qt::Key_Return}, "openSearch:", "searchInput"},
      {"checkButton", {Qt::Key_Enter}, "checkAll:"},
      {"segment0", {Qt::Key_Down, Qt::Key_Return}, "key:Return", "serverList"},
      {"attentionToggle", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "key:Return", "serverList"},
      {"segment1", {Qt::Key_Left}, "setTab:servers", "segment0", "agents"},
      {"segment1", {Qt::Key_Down, Qt::Key_Right}, "key:Right", "agentList", "agents"},
      {"segment1", {Qt::Key_Down, Qt::Key_Right, Qt::Key_Left}, "key:Left", "agentList", "agents"},
      {"pathLine:~/.claude.json",
       {Qt::Key_Down, Qt::Key_Return},
       "key:Return",
       "agentList",
       "agents",
       "Code"},
  };
  for (const Case& c : cases) {
    QStringList keys;
    for (const Qt::Key key : c.keys) {
      keys.append(QKeySequence(key).toString());
    }
    SCOPED_TRACE(std::string(c.control) + " " + keys.join(QLatin1Char(' ')).toStdString() + " in " + c.tab);
    DemoPanel demo(c.tab == std::string("agents") ? demoGroups() : shortList());
    demo.base().tab = c.tab;
    if (c.openAgent != nullptr) {
      demo.base().expandedAgent = c.openAgent;
    }
    auto view = panelWithNotes(demo, ColorScheme::Light);
    ASSERT_TRUE(tabTo(*view, QString::fromLatin1(c.control)));
    for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) {
      QTest::keyClick(&view->window(), c.keys[i]);
      QCoreApplication::processEvents();
    }
    const qsizetype before = demo.log().size();
    QTest::keyClick(&view->window(), c.keys.back());
    QString logged = QString::fromLatin1(c.logged);
    logged.replace(QStringLiteral("key:Return"), returnKey)
        .replace(QStringLiteral("key:Right"), QStringLiteral("key:") + QString::number(Qt::Key_Right))
        .replace(QStringLiteral("key:Left"), QStringLiteral("key:") + QString::number(Qt::Key_Left));
    EXPECT_EQ(demo.log().mid(before), QStringList{logged});
    const QString at = QString::fromLatin1(c.keyboardAt != nullptr ? c.keyboardAt : c.control);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == at; }))
        << "the keyboard is at " << focusedName(*view).toStdString();
    // Never on a control that is gone, where a screen reader finds nothing.
    ASSERT_NE(focused(*view), nullptr);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(focused(*view))->state().invisible);
  }
}

TEST(PanelKeyboardView, TabBringsTheKeyboardToTheListItselfAfterAControlInsideItHadIt) {
  DemoPanel demo;
  demo.base().tab = "agents";
  demo.base().expandedAgent = "Code";
  auto view = panelWithNotes(demo, ColorScheme::Light);
  ASSERT_TRUE(tabTo(*view, QStringLiteral("pathLine:~/.claude.json")));
  ASSERT_TRUE(tabTo(*view, QStringLiteral("segment1")));
  EXPECT_EQ(tab(*view).toStdString(), "agentList");
  EXPECT_EQ(tab(*view, false).toStdString(), "segment1");
}

TEST(PanelKeyboardView, TheListKeepsItsArrowKeysAndControlTabTurnsTheTab) {
  DemoPanel demo;
  auto view = panelWithNotes(demo, ColorScheme::Light);
  ASSERT_TRUE(tabTo(*view, QStringLiteral("serverList")));
  QQuickItem* list = focused(*view);
  QTest::keyClick(&view->window(), Qt::Key_Down);
  ASSERT_TRUE(demo.base().selectedName.has_value());
  const std::string first = *demo.base().selectedName;
  QTest::keyClick(&view->window(), Qt::Key_Down);
  EXPECT_NE(demo.base().selectedName.value_or(""), first);
  QTest::keyClick(&view->window(), Qt::Key_Up);
  EXPECT_EQ(demo.base().selectedName.value_or(""), first);
  // The list moved no highlight of its own and kept the keyboard.
  EXPECT_EQ(list->property("currentIndex").toInt(), -1);
  EXPECT_EQ(focused(*view), list);
  QTest::keyClick(&view->window(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(demo.base().tab, "agents");
  QTest::keyClick(&view->window(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(demo.base().tab, "servers");
}

/// The panel's menus: how each opens, and the item that chooses something.
struct MenuCase {
  const char* name;
  const char* tab;
  /// Opens the menu; the view is on the tab.
  std::function<void(ViewHarness&, DemoPanel&)> open;
  /// The shown item of the open menu that the second way of closing chooses, by its title.
  const char* item;
  /// What choosing it leaves in the log or on the clipboard.
  const char* chosen;
};

QQuickItem* named(ViewHarness& view, const QString& name) {
  return view.find(name);
}

/// The first shown item under `root` whose object name starts with `prefix`.
QQuickItem* firstNamed(QQuickItem* root, const QString& prefix) {
  for (QQuickItem* child : root->childItems()) {
    if (!child->isVisible()) {
      continue;
    }
    if (child->objectName().startsWith(prefix)) {
      return child;
    }
    if (QQuickItem* found = firstNamed(child, prefix)) {
      return found;
    }
  }
  return nullptr;
}

/// Whether the item lies wholly inside the list that holds it, where a click reaches it, and no longer
/// moves (an agent that opens grows and the list scrolls to it for a moment).
bool settledInList(ViewHarness& view, QQuickItem* item, const QString& list) {
  const QRectF before = rectIn(item, view.frame());
  QTest::qWait(200);
  const QRectF now = rectIn(item, view.frame());
  return now == before && rectIn(view.item(list), view.frame()).contains(now);
}

void rightClick(ViewHarness& view, QQuickItem* item) {
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(&view.window(), Qt::RightButton, Qt::NoModifier,
                    rectIn(item, view.frame()).center().toPoint());
}

/// The shown menu item with that title in the window's open popups.
QQuickItem* menuItem(ViewHarness& view, const QString& title) {
  for (QQuickItem* text : textItemsUnder(view.window().contentItem())) {
    if (text->isVisible() && text->objectName() == QStringLiteral("menuItemText") &&
        text->property("text").toString() == title) {
      for (QQuickItem* above = text; above != nullptr; above = above->parentItem()) {
        if (above->inherits("QQuickMenuItem")) {
          return above;
        }
      }
    }
  }
  return nullptr;
}

bool anyMenuOpen(ViewHarness& view) {
  for (QQuickItem* text : textItemsUnder(view.window().contentItem())) {
    if (text->isVisible() && text->objectName() == QStringLiteral("menuItemText")) {
      return true;
    }
  }
  return false;
}

std::vector<MenuCase> menuCases() {
  return {
      {"a server row's", "servers",
       [](ViewHarness& view, DemoPanel&) {
         rightClick(view, named(view, QStringLiteral("serverRow:figma")));
       },
       "Pin to top", "togglePin:figma"},
      {"the status line's", "servers",
       [](ViewHarness& view, DemoPanel&) { rightClick(view, named(view, QStringLiteral("statusElement"))); },
       "Copy All Problems", "copyAllProblems:"},
      {"the application menu", "servers",
       [](ViewHarness& view, DemoPanel&) {
         QTest::mouseClick(
             &view.window(), Qt::LeftButton, Qt::NoModifier,
             rectIn(named(view, QStringLiteral("appMenuButton")), view.frame()).center().toPoint());
       },
       "Settings\u2026", "app:settings"},
      {"an agent's", "agents",
       [](ViewHarness& view, DemoPanel&) { rightClick(view, named(view, QStringLiteral("agentHeader"))); },
       "Copy Path", "copied"},
      {"an agent's server row's", "agents",
       [](ViewHarness& view, DemoPanel& demo) {
         demo.bridge().perform(QStringLiteral("toggleAgent"), QStringLiteral("Code"));
         QQuickItem* row = nullptr;
         ASSERT_TRUE(ViewHarness::waitFor([&] {
           row = firstNamed(view.frame(), QStringLiteral("agentServerRow:"));
           return row != nullptr && settledInList(view, row, QStringLiteral("agentList"));
         }));
         rightClick(view, row);
       },
       "Pin to top", "togglePin:"},
      {"a config path's", "agents",
       [](ViewHarness& view, DemoPanel& demo) {
         demo.bridge().perform(QStringLiteral("toggleAgent"), QStringLiteral("Code"));
         QQuickItem* line = nullptr;
         ASSERT_TRUE(ViewHarness::waitFor([&] {
           line = named(view, QStringLiteral("pathLine:~/.claude.json"));
           return line != nullptr && line->isVisible() &&
                  settledInList(view, line, QStringLiteral("agentList"));
         }));
         rightClick(view, line);
       },
       "Copy Path", "copied"},
  };
}

TEST(PanelKeyboardView, KeysReachThePanelAfterEveryMenuClosedEitherWay) {
  for (const MenuCase& c : menuCases()) {
    for (const bool choose : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (choose ? " menu, an item chosen" : " menu, closed with Escape"));
      DemoPanel demo;
      demo.problemCount = 2;
      QStringList chosen;
      demo.bridge().setAppMenu({[] {
                                  return QVariantList{
                                      QVariantMap{{QStringLiteral("id"), QStringLiteral("settings")},
                                                  {QStringLiteral("title"), QStringLiteral("Settings\u2026")},
                                                  {QStringLiteral("keys"), QStringLiteral("Ctrl+,")},
                                                  {QStringLiteral("sequence"), QStringLiteral("Ctrl+,")},
                                                  {QStringLiteral("enabled"), true}}};
                                },
                                [&](const QString& id) { chosen.append(QStringLiteral("app:") + id); }});
      demo.base().tab = c.tab;
      demo.publish();
      auto view = panelHarness(demo, ColorScheme::Light);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window()));
      // The keyboard on the list, as a keyboard user leaves it.
      const QString list = QString::fromLatin1(c.tab) == QStringLiteral("agents")
                               ? QStringLiteral("agentList")
                               : QStringLiteral("serverList");
      ASSERT_TRUE(tabTo(*view, list));
      QQuickItem* listItem = focused(*view);
      c.open(*view, demo);
      ASSERT_TRUE(
          ViewHarness::waitFor([&] { return menuItem(*view, QString::fromUtf8(c.item)) != nullptr; }));
      if (choose) {
        // Past a double click's time, so that the press is not the opening click's.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QQuickItem* item = menuItem(*view, QString::fromUtf8(c.item));
        QTest::mouseClick(&view->window(), Qt::LeftButton, Qt::NoModifier,
                          rectIn(item, view->frame()).center().toPoint());
      } else {
        QTest::keyClick(&view->window(), Qt::Key_Escape);
      }
      ASSERT_TRUE(ViewHarness::waitFor([&] { return !anyMenuOpen(*view); }));
      const QString what = QString::fromUtf8(c.chosen);
      const auto logged = [&](const QStringList& entries) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const QString& entry) { return entry.startsWith(what); });
      };
      const bool done =
          what == QStringLiteral("copied") ? !demo.copied().isEmpty() : logged(demo.log()) || logged(chosen);
      EXPECT_EQ(done, choose);
      // The keyboard is back on the list, where the panel's keys work.
      EXPECT_TRUE(ViewHarness::waitFor([&] { return focused(*view) == listItem; }))
          << "the keyboard is at " << focusedName(*view).toStdString();
      const qsizetype keys = demo.log().filter(QStringLiteral("key:")).size();
      QTest::keyClick(&view->window(), Qt::Key_Down);
      EXPECT_EQ(demo.log().filter(QStringLiteral("key:")).size(), keys + 1);
    }
  }
}

} // namespace
} // namespace torvik::test::panel_keyboard_view_test
