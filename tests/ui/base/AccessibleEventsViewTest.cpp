// What a screen reader is told as a view changes: nothing of what is being made, a showing only of
// what is still there at the end of the turn, and one move of the keyboard once.
#include "support/AccessibleControls.h"
#include "support/ViewHarness.h"
#include "ui/base/AccessibleEventFilter.h"

#include <QCoreApplication>
#include <QQmlProperty>
#include <algorithm>
#include <gtest/gtest.h>

namespace torvik::test::accessible_events_view_test {
namespace {

/// A pane of thirty named rows made on demand, a line that changes its name later, and an
/// announcer.
const char* const kPane = R"(Item {
    id: root
    width: 300; height: 300
    property bool made: false
    property string late: "first"
    Loader {
        active: root.made
        sourceComponent: Column {
            Repeater {
                model: 30
                Text {
                    text: "row " + index
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Text {
                objectName: "late"
                text: root.late
                Accessible.role: Accessible.StaticText
                Accessible.name: root.late
            }
        }
    }
    Announcer { objectName: "announcer" }
    Component {
        id: passing
        Item {
            Accessible.role: Accessible.Notification
            Accessible.name: "gone at once"
        }
    }
    function flash() {
        const item = passing.createObject(root)
        item.visible = false
        item.visible = true
        item.destroy()
    }
})";

qsizetype count(const QStringList& told, const QString& part) {
  return std::count_if(told.begin(), told.end(), [&](const QString& entry) { return entry.contains(part); });
}

TEST(AccessibleEventsView, RowsBeingMadeSayNothingTillTheyChange) {
  ScreenReaderListener listening;
  ViewHarness view(QString::fromLatin1(kPane), QSize(300, 300));
  const qsizetype from = listening.told().size();
  view.subject()->setProperty("made", true);
  QCoreApplication::processEvents();
  QQuickItem* late = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] { return (late = view.find(QStringLiteral("late"))) != nullptr; }));
  EXPECT_EQ(count(listening.told().mid(from), QStringLiteral("|row ")), 0)
      << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
  // A name that changes once the row is made is told.
  view.subject()->setProperty("late", QStringLiteral("second"));
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return count(listening.told().mid(from), QStringLiteral("|second")) > 0;
  })) << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
}

TEST(AccessibleEventsView, AShowingIsToldAtTheEndOfTheTurnOnlyWhereItsItemIsStillThere) {
  ScreenReaderListener listening;
  ViewHarness view(QString::fromLatin1(kPane), QSize(300, 300));
  // Shown and destroyed in one turn: a screen reader would ask a gone element.
  QMetaObject::invokeMethod(view.subject(), "flash");
  // Words said twice in one turn are heard once, together.
  QObject* announcer = view.find(QStringLiteral("announcer"));
  ASSERT_NE(announcer, nullptr);
  QMetaObject::invokeMethod(announcer, "say", Q_ARG(QVariant, QStringLiteral("One.")));
  QMetaObject::invokeMethod(announcer, "say", Q_ARG(QVariant, QStringLiteral("Two.")));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !listening.announced().isEmpty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(listening.announced(), QStringList{QStringLiteral("One. Two.")});
}

// A list's row that shows only in the list's sight: its showing and its elements' follow the list
// as it scrolls or as a search narrows it, and the rows let go are destroyed a keystroke later.
TEST(AccessibleEventsView, ARowShowingWithItsListsSightTellsNoShowingButItsOtherChanges) {
  ScreenReaderListener listening;
  ViewHarness view(QStringLiteral("Item { width: 100; height: 80\n"
                                  " Item { objectName: \"row\"; width: 100; height: 40\n"
                                  "  property bool showingFollowsTheList: true\n"
                                  "  Item { objectName: \"inRow\"; width: 80; height: 20\n"
                                  "   Accessible.role: Accessible.Button; Accessible.name: \"Open\" } }\n"
                                  " Item { objectName: \"alone\"; y: 40; width: 80; height: 20\n"
                                  "  Accessible.role: Accessible.Button; Accessible.name: \"Close\" } }"),
                   QSize(100, 80));
  QQuickItem* row = view.find(QStringLiteral("row"));
  QQuickItem* inRow = view.find(QStringLiteral("inRow"));
  QQuickItem* alone = view.find(QStringLiteral("alone"));
  ASSERT_TRUE(row != nullptr && inRow != nullptr && alone != nullptr);
  for (const QAccessible::Event type : {QAccessible::ObjectShow, QAccessible::ObjectHide}) {
    EXPECT_FALSE(AccessibleEventFilter::passes(QAccessibleEvent(row, type))) << type;
    EXPECT_FALSE(AccessibleEventFilter::passes(QAccessibleEvent(inRow, type))) << type;
    EXPECT_TRUE(AccessibleEventFilter::passes(QAccessibleEvent(alone, type))) << type;
  }
  EXPECT_TRUE(AccessibleEventFilter::passes(QAccessibleEvent(inRow, QAccessible::NameChanged)));
  EXPECT_TRUE(AccessibleEventFilter::passes(QAccessibleEvent(inRow, QAccessible::Focus)));
}

TEST(AccessibleEventsView, AFocusToldAgainAtOnceIsOneMoveUnlessSaidOnPurpose) {
  ScreenReaderListener listening;
  ViewHarness view(
      QStringLiteral("Item { width: 100; height: 40\n"
                     " Item { objectName: \"control\"; width: 80; height: 20; activeFocusOnTab: true\n"
                     "  Accessible.role: Accessible.Button; Accessible.name: \"Go\" } }"),
      QSize(100, 40));
  QQuickItem* control = view.find(QStringLiteral("control"));
  ASSERT_NE(control, nullptr);
  const auto focus = [&] {
    QAccessibleEvent focused(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
    // Each in a turn of its own.
    QCoreApplication::processEvents();
  };
  const qsizetype from = listening.focusAnnounced().size();
  focus();
  focus();
  EXPECT_EQ(count(listening.focusAnnounced().mid(from), QStringLiteral("|Go")), 1);
  AccessibleEventFilter::tellAgain(control);
  focus();
  EXPECT_EQ(count(listening.focusAnnounced().mid(from), QStringLiteral("|Go")), 2);
}

} // namespace
} // namespace torvik::test::accessible_events_view_test
