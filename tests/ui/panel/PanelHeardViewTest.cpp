// What a screen reader is told as the keyboard moves through the panel: the tab strip's page tabs
// and a tab that turns, the result the arrows select while the keyboard stays in the search field,
// the fold of turned-off servers reached by keys, a hide's "Undo hide", and an open agent's config
// paths in the order and place they show.
#include "support/AccessibleControls.h"
#include "support/PanelHarness.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeySequence>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace torvik::test::panel_heard_view_test {
namespace {

/// "<kind> <role>|<name>", with " = <detail>" when one is given: an entry of
/// `ScreenReaderListener::told`.
QString said(const char* kind, QAccessible::Role role, const QString& name, const QString& detail = {}) {
  QString entry =
      QString::fromLatin1(kind) + QLatin1Char(' ') + QString::number(role) + QLatin1Char('|') + name;
  if (!detail.isNull()) {
    entry += QStringLiteral(" = ") + detail;
  }
  return entry;
}

QString focusedName(ViewHarness& view) {
  QQuickItem* item = view.window().activeFocusItem();
  return item != nullptr ? item->objectName() : QStringLiteral("(none)");
}

void press(ViewHarness& view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&view.window(), key, modifiers);
  QCoreApplication::processEvents();
}

/// Whether the screen reader was told that, since the entry `from` of what it was told.
bool toldSince(const ScreenReaderListener& listening, qsizetype from, const QString& entry) {
  return listening.told().mid(from).contains(entry);
}

std::unique_ptr<ViewHarness> activePanel(DemoPanel& demo) {
  auto view = panelHarness(demo, ColorScheme::Light);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&view->window()));
  return view;
}

TEST(PanelHeardView, TheStripsTabsArePageTabsAndATurnedTabIsHeardWithTheKeyboardOnItsList) {
  ScreenReaderListener listening;
  DemoPanel demo;
  demo.base().tab = "agents";
  demo.publish();
  auto view = activePanel(demo);
  // The strip holds the two page tabs, the shown one selected and the one Tab reaches.
  QAccessibleInterface* strip = accessibleOf(view->item(QStringLiteral("tabs")));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->role(), QAccessible::PageTabList);
  ASSERT_EQ(strip->childCount(), 2);
  for (int i = 0; i < 2; ++i) {
    QAccessibleInterface* tab = strip->child(i);
    SCOPED_TRACE(tab->text(QAccessible::Name).toStdString());
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    const bool shown = tab->text(QAccessible::Name) == QStringLiteral("Agents");
    EXPECT_EQ(tab->state().selected, shown);
    EXPECT_EQ(tab->state().focusable, shown);
  }

  // Control-Tab from a row of the Agents tab: the Servers tab is chosen, and its list takes the
  // keyboard; the list the keyboard was in is gone.
  press(*view, Qt::Key_Down);
  ASSERT_EQ(focusedName(*view), QStringLiteral("agentList"));
  // Each turn is heard once: the chosen tab selected, the other one not, and the list's focus, as
  // its selected row where it has one (the agent Down chose).
  const QString agent = QString::fromStdString(demo.base().selectedAgent.value_or(""));
  ASSERT_FALSE(agent.isEmpty());
  const struct {
    Qt::KeyboardModifiers modifiers;
    const char* tab;
    const char* list;
    QString heard;
    const char* chosen;
    const char* left;
  } turns[] = {{Qt::ControlModifier, "servers", "serverList",
                said("focus", QAccessible::List, QStringLiteral("Server list")), "Servers", "Agents"},
               {Qt::ControlModifier | Qt::ShiftModifier, "agents", "agentList",
                said("focus", QAccessible::Button, agent), "Agents", "Servers"}};
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.chosen);
    const qsizetype from = listening.told().size();
    const qsizetype statesFrom = listening.statesChanged().size();
    press(*view, (turn.modifiers & Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab, turn.modifiers);
    EXPECT_EQ(demo.base().tab, turn.tab);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == QString::fromLatin1(turn.list); }))
        << focusedName(*view).toStdString();
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return toldSince(listening, from, turn.heard) &&
             listening.told().mid(from).filter(QStringLiteral("focus ")).size() == 1;
    })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    // Of the page tabs, the chosen one selected and the other one not, each heard once.
    const QString tab = QLatin1Char(' ') + QString::number(QAccessible::PageTab) + QLatin1Char('|');
    const auto tabsHeard = [&] {
      QStringList heard = listening.statesChanged().mid(statesFrom).filter(tab);
      heard.sort();
      return heard;
    };
    const QStringList wanted = {QStringLiteral("selected 0") + tab + QString::fromLatin1(turn.left),
                                QStringLiteral("selected 1") + tab + QString::fromLatin1(turn.chosen)};
    ASSERT_TRUE(ViewHarness::waitFor([&] { return tabsHeard().size() >= wanted.size(); }))
        << tabsHeard().join(QLatin1Char('\n')).toStdString();
    QTest::qWait(20);
    const QStringList heard = tabsHeard();
    EXPECT_EQ(heard, wanted) << heard.join(QLatin1Char('\n')).toStdString();
  }

  // On the strip, Left and Right choose the tab on that side and the keyboard goes with it: Left
  // undoes Right, in the Agents tab too, where the list's arrows fold and unfold agents.
  press(*view, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(focusedName(*view), QStringLiteral("segment1"));
  const struct {
    Qt::Key key;
    const char* tab;
    const char* title;
    const char* keyboardAt;
    bool turns;
  } steps[] = {{Qt::Key_Left, "servers", "Servers", "segment0", true},
               {Qt::Key_Left, "servers", "Servers", "segment0", false},
               {Qt::Key_Right, "agents", "Agents", "segment1", true},
               {Qt::Key_Left, "servers", "Servers", "segment0", true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.title);
    const qsizetype from = listening.told().size();
    const qsizetype logged = demo.log().size();
    press(*view, step.key);
    EXPECT_EQ(demo.base().tab, step.tab);
    EXPECT_EQ(focusedName(*view), QString::fromLatin1(step.keyboardAt));
    EXPECT_TRUE(demo.base().expandedAgent == std::nullopt) << "the strip's arrows unfold no agent";
    EXPECT_EQ(demo.log().size() > logged, step.turns);
    if (step.turns) {
      EXPECT_TRUE(ViewHarness::waitFor([&] {
        return toldSince(listening, from,
                         said("focus", QAccessible::PageTab, QString::fromLatin1(step.title)));
      })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    }
  }
  EXPECT_EQ(focusedAccessibles(view->window()), QStringList{QStringLiteral("Servers")});
  view->saveShot(QStringLiteral("panel-focus-tab"));
}

TEST(PanelHeardView, TheResultTheArrowsSelectIsHeardInTheSearchField) {
  ScreenReaderListener listening;
  DemoPanel demo;
  demo.base().isSearchOpen = true;
  ++demo.base().searchFocusRequest;
  demo.publish();
  auto view = activePanel(demo);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == QStringLiteral("searchInput"); }));
  QTest::keyClick(&view->window(), 's');
  ASSERT_EQ(demo.base().query, "s");
  for (int step = 0; step < 2; ++step) {
    const qsizetype from = listening.told().size();
    press(*view, Qt::Key_Down);
    ASSERT_TRUE(demo.base().selectedName.has_value());
    // The keyboard stays in the field, as typed; the field's description says the result.
    EXPECT_EQ(focusedName(*view), QStringLiteral("searchInput"));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      row = view->find(QStringLiteral("serverRow:") + QString::fromStdString(*demo.base().selectedName));
      return row != nullptr;
    }));
    const QString result = accessibleOf(row)->text(QAccessible::Name);
    ASSERT_TRUE(result.startsWith(QString::fromStdString(*demo.base().selectedName) + QStringLiteral(", ")));
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return toldSince(
          listening, from,
          said("description", QAccessible::EditableText, QStringLiteral("Search servers or tools"), result));
    })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(focusedAccessibles(view->window()), QStringList{QStringLiteral("Search servers or tools")});
  }
}

TEST(PanelHeardView, ASettledSearchSaysHowManyResultsItHasOnce) {
  // Typing on, nothing is said; once the typing pauses, how many results there are, or that nothing
  // matches, is said once for that query.
  // Under the needs-you filter, a search that finds only servers the filter leaves out says so.
  struct Case {
    const char* tab;
    const char* filter;
    const char* typed;
    const char* said;
  };
  const Case cases[] = {
      {"servers", "all", "stripe", "1 server matches"},
      {"servers", "all", "s", "servers match"},
      {"servers", "all", "zq", "Nothing matches \u201Czq\u201D"},
      {"servers", "problems", "zq", "Nothing matches \u201Czq\u201D"},
      {"servers", "problems", "playwright",
       "Nothing that needs you matches \u201Cplaywright\u201D. 1 server that matches is hidden by the "
       "filter."},
      {"agents", "all", "Cursor", "agents match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScreenReaderListener listening;
    DemoPanel demo;
    demo.base().tab = c.tab;
    demo.base().filter = c.filter;
    demo.base().isSearchOpen = true;
    ++demo.base().searchFocusRequest;
    demo.publish();
    auto view = activePanel(demo);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == QStringLiteral("searchInput"); }));
    const QString typed = QString::fromUtf8(c.typed);
    for (const QChar letter : typed) {
      QTest::keyClick(&view->window(), letter.toLatin1());
      EXPECT_EQ(listening.announced(), QStringList()) << "said while typing";
    }
    ASSERT_EQ(demo.base().query, c.typed);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return !listening.announced().isEmpty(); }));
    const QString said = QString::fromUtf8(c.said);
    EXPECT_EQ(listening.announced().size(), 1);
    EXPECT_TRUE(said.front().isDigit() ? listening.announced().first() == said
                                       : listening.announced().first().endsWith(said))
        << listening.announced().first().toStdString();
    // A search that settles again on the same query says nothing more.
    demo.publish();
    QTest::qWait(1200);
    EXPECT_EQ(listening.announced().size(), 1);
  }
}

/// A short list: a server that needs the user, one more, and a turned-off one in the fold below.
std::vector<ServerGroup> shortList() {
  return {group("alpha", HealthState::healthy, 2),
          group("beta", HealthState::broken, 0, "Code", "Non-zero exit (1)"),
          group("gamma", HealthState::off, 1)};
}

TEST(PanelHeardView, TheFoldOfTurnedOffServersIsReachedByKeys) {
  ScreenReaderListener listening;
  // A long list builds the fold only once it comes into sight: Tab from the list scrolls it there.
  {
    DemoPanel demo;
    auto view = activePanel(demo);
    view->item(QStringLiteral("serverList"))->forceActiveFocus(Qt::TabFocusReason);
    const qsizetype from = listening.told().size();
    press(*view, Qt::Key_Tab);
    ASSERT_EQ(focusedName(*view), QStringLiteral("turnedOffFold"));
    EXPECT_TRUE(rectIn(view->item(QStringLiteral("serverList")), view->frame())
                    .contains(rectIn(view->item(QStringLiteral("turnedOffFold")), view->frame())));
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return toldSince(listening, from,
                       said("focus", QAccessible::Button, QStringLiteral("Turned off, 2 servers")));
    })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    view->saveShot(QStringLiteral("panel-focus-fold"));
    press(*view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(*view), QStringLiteral("serverList"));
    press(*view, Qt::Key_End);
    EXPECT_EQ(focusedName(*view), QStringLiteral("turnedOffFold"));
  }
  // The arrows step over the fold as over a row: Down from the row above it, Up from the row
  // below it once it is open; the selection stays until the arrows leave it for a row.
  DemoPanel demo(shortList());
  auto view = activePanel(demo);
  view->item(QStringLiteral("serverList"))->forceActiveFocus(Qt::TabFocusReason);
  struct Step {
    Qt::Key key;
    const char* keyboardAt;
    const char* selected;
  };
  const Step steps[] = {
      {Qt::Key_Down, "serverList", "beta"},      {Qt::Key_Down, "serverList", "alpha"},
      {Qt::Key_Down, "turnedOffFold", "alpha"},  {Qt::Key_Down, "turnedOffFold", "alpha"},
      {Qt::Key_Up, "serverList", "alpha"},       {Qt::Key_Down, "turnedOffFold", "alpha"},
      {Qt::Key_Space, "turnedOffFold", "alpha"}, {Qt::Key_Down, "serverList", "gamma"},
      {Qt::Key_Up, "turnedOffFold", "gamma"},    {Qt::Key_Up, "serverList", "alpha"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(QKeySequence(step.key).toString().toStdString() + " to " + step.selected);
    press(*view, step.key);
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return focusedName(*view) == QString::fromLatin1(step.keyboardAt);
    })) << focusedName(*view).toStdString();
    EXPECT_EQ(demo.base().selectedName.value_or(""), step.selected);
  }
  EXPECT_TRUE(demo.showsTurnedOff);
}

/// The names of the server rows in the list's order, and "fold" where the fold stands.
QStringList stopsOf(DemoPanel& demo) {
  QStringList stops;
  KeyedListModel* rows = demo.bridge().serverRows();
  for (int i = 0; i < rows->count(); ++i) {
    const QString kind = rows->get(i, QStringLiteral("kind")).toString();
    if (kind == QStringLiteral("fold")) {
      stops.append(QStringLiteral("fold"));
    } else if (kind == QStringLiteral("server")) {
      stops.append(rows->get(i, QStringLiteral("name")).toString());
    }
  }
  return stops;
}

TEST(PanelHeardView, TheListsKeysStepOverItsRowsAndTheFoldEachMoveHeardOnce) {
  // Each key that moves in the list: the keyboard lands on the fold or on the list with a row
  // selected, and a screen reader hears that one element take the focus, once.
  ScreenReaderListener listening;
  std::vector<ServerGroup> groups = shortList();
  groups.push_back(group("delta", HealthState::off, 1));
  DemoPanel demo(groups);
  auto view = activePanel(demo);
  view->item(QStringLiteral("serverList"))->forceActiveFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* at; ///< "fold", or the server selected with the list keeping the keyboard
    const char* selected;
  };
  const Step steps[] = {
      {Qt::Key_End, Qt::NoModifier, "fold", ""},
      {Qt::Key_Return, Qt::NoModifier, "fold", ""},
      {Qt::Key_Down, Qt::NoModifier, "gamma", "gamma"},
      {Qt::Key_Down, Qt::NoModifier, "delta", "delta"},
      {Qt::Key_Down, Qt::NoModifier, "delta", "delta"},
      {Qt::Key_Up, Qt::NoModifier, "gamma", "gamma"},
      {Qt::Key_Up, Qt::NoModifier, "fold", "gamma"},
      {Qt::Key_Up, Qt::NoModifier, "alpha", "alpha"},
      {Qt::Key_Down, Qt::NoModifier, "fold", "alpha"},
      {Qt::Key_Home, Qt::NoModifier, "beta", "beta"},
      {Qt::Key_PageDown, Qt::NoModifier, "delta", "delta"},
      {Qt::Key_PageUp, Qt::NoModifier, "beta", "beta"},
      {Qt::Key_End, Qt::ControlModifier, "delta", "delta"},
      {Qt::Key_Home, Qt::ControlModifier, "beta", "beta"},
      {Qt::Key_Up, Qt::NoModifier, "beta", "beta"},
  };
  for (const Step& step : steps) {
    const QString at = QString::fromLatin1(step.at);
    SCOPED_TRACE(
        QKeySequence(static_cast<int>(step.key) | static_cast<int>(step.modifiers)).toString().toStdString() +
        " to " + step.at);
    const qsizetype from = listening.focusAnnounced().size();
    const QString before = view->window().activeFocusItem()->objectName();
    const std::string selectedBefore = demo.base().selectedName.value_or("");
    press(*view, step.key, step.modifiers);
    if (step.key == Qt::Key_Return) {
      // The fold opens, its rows scrolled into view below it, the keyboard staying on it.
      EXPECT_TRUE(demo.showsTurnedOff);
      ASSERT_EQ(stopsOf(demo).join(QLatin1Char(',')), QStringLiteral("beta,alpha,fold,gamma,delta"));
      QQuickItem* list = view->item(QStringLiteral("serverList"));
      for (const char* row : {"serverRow:gamma", "serverRow:delta"}) {
        EXPECT_TRUE(ViewHarness::waitFor([&] {
          QQuickItem* shown = view->find(QString::fromLatin1(row));
          return shown != nullptr && shown->isVisible() &&
                 rectIn(list, view->frame()).contains(rectIn(shown, view->frame()));
        })) << row;
      }
    }
    const QString keyboard =
        at == QStringLiteral("fold") ? QStringLiteral("turnedOffFold") : QStringLiteral("serverList");
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == keyboard; }))
        << focusedName(*view).toStdString();
    EXPECT_EQ(demo.base().selectedName.value_or(""), step.selected);
    // What is heard: the fold or the selected row, once; nothing where nothing moved.
    QString heard;
    if (at == QStringLiteral("fold")) {
      heard = QString::number(QAccessible::Button) + QStringLiteral("|Turned off, 2 servers");
    } else {
      QQuickItem* row = nullptr;
      ASSERT_TRUE(ViewHarness::waitFor(
          [&] { return (row = view->find(QStringLiteral("serverRow:") + at)) != nullptr; }));
      heard = roleAndName(*accessibleOf(row));
    }
    const bool moved = before != keyboard || selectedBefore != step.selected;
    QTest::qWait(30);
    EXPECT_TRUE(
        ViewHarness::waitFor([&] { return listening.focusAnnounced().size() >= from + (moved ? 1 : 0); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(listening.focusAnnounced().mid(from), moved ? QStringList{heard} : QStringList())
        << listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
  }
  view->saveShot(QStringLiteral("panel-keys-fold-rows"));
}

TEST(PanelHeardView, ThePageKeysMoveThroughALongListAPageAtATimeWithTheRowInSight) {
  DemoPanel demo;
  auto view = activePanel(demo);
  QQuickItem* list = view->item(QStringLiteral("serverList"));
  list->forceActiveFocus(Qt::TabFocusReason);
  const QStringList stops = stopsOf(demo);
  ASSERT_GT(stops.size(), 9) << "a list longer than a page";
  press(*view, Qt::Key_Home);
  EXPECT_EQ(demo.base().selectedName.value_or(""), stops.first().toStdString());
  QStringList visited;
  for (int i = 0; i < 4 && focusedName(*view) != QStringLiteral("turnedOffFold"); ++i) {
    press(*view, Qt::Key_PageDown);
    ASSERT_TRUE(demo.base().selectedName.has_value() ||
                focusedName(*view) == QStringLiteral("turnedOffFold"));
    const QString at = focusedName(*view) == QStringLiteral("turnedOffFold")
                           ? QStringLiteral("fold")
                           : QString::fromStdString(*demo.base().selectedName);
    visited.append(at);
    if (at != QStringLiteral("fold")) {
      QQuickItem* row = nullptr;
      EXPECT_TRUE(ViewHarness::waitFor([&] {
        row = view->find(QStringLiteral("serverRow:") + at);
        return row != nullptr && rectIn(list, view->frame()).contains(rectIn(row, view->frame()));
      })) << at.toStdString();
    }
  }
  // A page moves more than a row and less than the list, and the last page ends on the fold.
  ASSERT_FALSE(visited.isEmpty());
  const qsizetype first = stops.indexOf(visited.first());
  EXPECT_GT(first, 1);
  EXPECT_LT(first, stops.size() - 1);
  EXPECT_EQ(visited.last(), QStringLiteral("fold")) << visited.join(QLatin1Char(',')).toStdString();
  press(*view, Qt::Key_PageUp);
  EXPECT_EQ(focusedName(*view), QStringLiteral("serverList"));
  press(*view, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(demo.base().selectedName.value_or(""), stops.first().toStdString());
  EXPECT_EQ(focusedName(*view), QStringLiteral("serverList"));
  view->saveShot(QStringLiteral("panel-keys-page"));
}

// Home back onto the row that was already selected (End went to the fold, far below it, and left
// the selection where it was) scrolls that row into sight again, and it is heard once.
TEST(PanelHeardView, HomeBackOntoTheSelectedRowScrollsItIntoSight) {
  const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ControlModifier};
  for (const Qt::KeyboardModifiers held : modifiers) {
    SCOPED_TRACE(held == Qt::NoModifier ? "Home, End, Home" : "Control-Home, Control-End, Control-Home");
    ScreenReaderListener listening;
    DemoPanel demo;
    auto view = activePanel(demo);
    QQuickItem* list = view->item(QStringLiteral("serverList"));
    list->forceActiveFocus(Qt::TabFocusReason);
    const QString first = stopsOf(demo).first();
    const auto inSight = [&] {
      QQuickItem* row = view->find(QStringLiteral("serverRow:") + first);
      return row != nullptr && row->isVisible() &&
             rectIn(list, view->frame()).contains(rectIn(row, view->frame()));
    };
    press(*view, Qt::Key_Home, held);
    ASSERT_EQ(demo.base().selectedName.value_or(""), first.toStdString());
    ASSERT_TRUE(ViewHarness::waitFor(inSight));
    press(*view, Qt::Key_End, held);
    ASSERT_EQ(focusedName(*view), QStringLiteral("turnedOffFold"));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return !inSight(); })) << "a list longer than a page";
    const qsizetype from = listening.focusAnnounced().size();
    press(*view, Qt::Key_Home, held);
    EXPECT_EQ(focusedName(*view), QStringLiteral("serverList"));
    EXPECT_EQ(demo.base().selectedName.value_or(""), first.toStdString());
    // In sight as the list takes the keyboard, where a screen reader hears it, not a moment later.
    EXPECT_TRUE(inSight()) << "the selected row is out of sight";
    QQuickItem* row = view->find(QStringLiteral("serverRow:") + first);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.focusAnnounced().size() > from; }));
    QTest::qWait(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(listening.focusAnnounced().mid(from), QStringList{roleAndName(*accessibleOf(row))});
    EXPECT_FALSE(accessibleOf(row)->state().invisible);
  }
}

TEST(PanelHeardView, AServerHiddenFromTheKeyboardHandsTheKeyboardToUndoHideUntilItGoes) {
  for (const bool undo : {false, true}) {
    SCOPED_TRACE(undo ? "undone" : "the offer ends");
    ScreenReaderListener listening;
    DemoPanel demo;
    auto view = activePanel(demo);
    view->item(QStringLiteral("serverList"))->forceActiveFocus(Qt::TabFocusReason);
    press(*view, Qt::Key_Down);
    const std::string name = demo.base().selectedName.value_or("");
    ASSERT_FALSE(name.empty());
    // The row's menu from the keyboard, its item pressed as a screen reader presses it.
    press(*view, Qt::Key_F10, Qt::ShiftModifier);
    QQuickItem* item = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      item = findAccessible(view->window().contentItem(), QAccessible::MenuItem,
                            QStringLiteral("Hide this server"));
      return item != nullptr;
    }));
    qsizetype from = listening.told().size();
    ASSERT_TRUE(doAccessibleAction(item));
    EXPECT_TRUE(demo.hidden.contains(name));
    EXPECT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == QStringLiteral("undoHide"); }))
        << focusedName(*view).toStdString();
    const QString undoName = QStringLiteral("Undo hide ") + QString::fromStdString(name);
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return toldSince(listening, from, said("focus", QAccessible::Button, undoName));
    })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    // Read with it, what it brings back: the row is gone, and the title does not say.
    EXPECT_EQ(
        accessibleOf(view->item(QStringLiteral("undoHide")))->text(QAccessible::Description).toStdString(),
        name + " was hidden");
    // The panel state is told, and keeps the offer while "Undo hide" has the keyboard.
    EXPECT_EQ(demo.log().filter(QStringLiteral("undoHideKeyboard:")),
              QStringList{QStringLiteral("undoHideKeyboard:held")});
    view->saveShot(QStringLiteral("panel-focus-undo-hide"));
    from = listening.told().size();
    if (undo) {
      press(*view, Qt::Key_Space);
      EXPECT_FALSE(demo.hidden.contains(name));
    } else {
      // The panel state takes the offer back (as it does when the panel closes with it).
      demo.base().undoHideName.reset();
      demo.publish();
    }
    // The list has the keyboard again: undone, on the server's row, which a screen reader hears,
    // with the words that it is shown again; else the list itself.
    EXPECT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == QStringLiteral("serverList"); }))
        << focusedName(*view).toStdString();
    if (undo) {
      EXPECT_TRUE(ViewHarness::waitFor([&] { return demo.base().selectedName == name; }));
      const QString row = said("focus", QAccessible::Button, QString::fromStdString(name) + QLatin1Char(','));
      EXPECT_TRUE(ViewHarness::waitFor([&] {
        const QStringList told = listening.told().mid(from);
        return std::any_of(told.begin(), told.end(),
                           [&](const QString& entry) { return entry.startsWith(row); });
      })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
      EXPECT_TRUE(ViewHarness::waitFor([&] {
        return listening.announced().contains(QString::fromStdString(name) +
                                              QStringLiteral(" is shown again."));
      })) << listening.announced().join(QLatin1Char('\n')).toStdString();
    } else {
      EXPECT_TRUE(ViewHarness::waitFor([&] {
        return toldSince(listening, from, said("focus", QAccessible::List, QStringLiteral("Server list")));
      })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(
        demo.log().filter(QStringLiteral("undoHideKeyboard:")),
        (QStringList{QStringLiteral("undoHideKeyboard:held"), QStringLiteral("undoHideKeyboard:left")}));
  }
}

TEST(PanelHeardView, AHideByThePointerLeavesTheKeyboardWhereItWas) {
  DemoPanel demo;
  auto view = activePanel(demo);
  view->item(QStringLiteral("attentionToggle"))->forceActiveFocus(Qt::TabFocusReason);
  demo.bridge().perform(QStringLiteral("hide"), QStringLiteral("figma"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return view->item(QStringLiteral("undoHide"))->isVisible(); }));
  QTest::qWait(50);
  EXPECT_EQ(focusedName(*view), QStringLiteral("attentionToggle"));
}

// An agent's "+2 more" opened by the keyboard shows the two servers below itself, and the arrows go
// on from it to the rows beside it: Down to the first one it shows, Up to the last one above it,
// the list taking the keyboard there; the list's own arrows walk the rows in the order they show.
TEST(PanelHeardView, AnAgentsOpenedFoldLeadsTheArrowsToTheServersItShowsBelowItself) {
  std::vector<ServerGroup> groups;
  for (int i = 0; i < 7; ++i) {
    groups.push_back(group("server-" + std::to_string(i), HealthState::healthy, 2, "Cursor"));
  }
  DemoPanel demo(groups);
  demo.base().tab = "agents";
  demo.base().expandedAgent = "Cursor";
  demo.publish();
  auto view = activePanel(demo);
  const auto toFold = [&] {
    view->item(QStringLiteral("agentList"))->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10 && focusedName(*view) != QStringLiteral("serverFold"); ++i) {
      press(*view, Qt::Key_Tab);
    }
    return focusedName(*view) == QStringLiteral("serverFold");
  };
  ASSERT_TRUE(toFold()) << focusedName(*view).toStdString();
  press(*view, Qt::Key_Space);
  ASSERT_TRUE(
      ViewHarness::waitFor([&] { return view->find(QStringLiteral("agentServerRow:server-6")) != nullptr; }));
  EXPECT_EQ(focusedName(*view), QStringLiteral("serverFold"));
  view->saveShot(QStringLiteral("agents-fold-opened-by-keys"));

  struct Step {
    const char* name;
    bool fromFold;
    Qt::Key key;
    const char* selected;
  };
  const Step steps[] = {
      {"Down from the fold", true, Qt::Key_Down, "server-5"},
      {"Up from the fold", true, Qt::Key_Up, "server-4"},
      {"Down from the row above the fold", false, Qt::Key_Down, "server-5"},
      {"Down below the fold", false, Qt::Key_Down, "server-6"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.fromFold) {
      ASSERT_TRUE(toFold()) << focusedName(*view).toStdString();
    }
    press(*view, step.key);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return focusedName(*view) == QStringLiteral("agentList"); }))
        << focusedName(*view).toStdString();
    EXPECT_EQ(demo.base().selectedName.value_or(""), step.selected);
  }
}

TEST(PanelHeardView, AnOpenAgentsConfigPathsComeInTabOrderBeforeTheSectionsBelowAndShowWhole) {
  DemoPanel demo;
  demo.base().tab = "agents";
  demo.base().expandedAgent = "Code";
  demo.base().managedOnline = {
      ManagedOnlineItem{"chatgpt", "ChatGPT", "Its servers are set up on chatgpt.com", {"notion", "canva"}}};
  demo.publish();
  auto view = activePanel(demo);
  ASSERT_NE(view->find(QStringLiteral("managedRow:ChatGPT")), nullptr);
  QQuickItem* list = view->item(QStringLiteral("agentList"));
  list->forceActiveFocus(Qt::TabFocusReason);
  QStringList walked;
  for (int i = 0; i < 12 && !focusedName(*view).startsWith(QStringLiteral("managedRow:")); ++i) {
    press(*view, Qt::Key_Tab);
    walked.append(focusedName(*view));
    if (walked.last().startsWith(QStringLiteral("pathLine:"))) {
      QQuickItem* line = view->window().activeFocusItem();
      // Once the list has scrolled to it, the whole line shows inside the list.
      EXPECT_TRUE(ViewHarness::waitFor([&] {
        return rectIn(list, view->frame()).contains(rectIn(line, view->frame()));
      })) << walked.last().toStdString();
    }
  }
  const qsizetype path = walked.indexOf(QStringLiteral("pathLine:~/.claude.json"));
  ASSERT_GE(path, 0) << walked.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(walked.last().startsWith(QStringLiteral("managedRow:")))
      << walked.join(QLatin1Char(',')).toStdString();
  for (qsizetype i = 0; i < path; ++i) {
    EXPECT_FALSE(walked.at(i).startsWith(QStringLiteral("managedRow:")))
        << walked.join(QLatin1Char(',')).toStdString();
  }
}

} // namespace
} // namespace torvik::test::panel_heard_view_test
