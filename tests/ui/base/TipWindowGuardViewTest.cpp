#include "support/ViewHarness.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

namespace torvik::test::tip_window_guard_view_test {
namespace {

// A tip waiting out its delay over an item that then leaves its window is closed by the guard
// alone (a plain tool tip, without the QML handler of our own tips), so it never opens in no window.
TEST(TipWindowGuardView, ClosesATipWaitingOverAnItemThatLeavesItsWindow) {
  ViewHarness view(QStringLiteral("Item { objectName: \"target\"; width: 40; height: 40 }"), QSize(100, 100),
                   ColorScheme::Light);
  QQuickItem* target = view.item(QStringLiteral("target"));
  ASSERT_NE(target, nullptr);
  QQmlComponent component(&view.engine());
  component.setData("import QtQuick\nimport QtQuick.Controls\nimport Torvik.Ui\n"
                    "ToolTip { id: tip; text: \"help\"; delay: 150; TipWindowGuard { popup: tip } }\n",
                    QUrl());
  std::unique_ptr<QObject> tip(component.create());
  ASSERT_NE(tip, nullptr) << component.errorString().toStdString();
  tip->setProperty("parent", QVariant::fromValue(target));

  // Once shown, a tip whose item leaves closes at once.
  tip->setProperty("delay", 0);
  tip->setProperty("visible", true);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return tip->property("opened").toBool(); }));
  target->setParentItem(nullptr);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !tip->property("visible").toBool(); }));

  // One still waiting out its delay never opens: the warning of a tip in no window would fail the
  // test, and it stays closed past its delay.
  target->setParentItem(view.frame());
  tip->setProperty("delay", 150);
  tip->setProperty("visible", true);
  target->setParentItem(nullptr);
  EXPECT_FALSE(ViewHarness::waitFor([&] { return tip->property("visible").toBool(); }, 600));
}

} // namespace
} // namespace torvik::test::tip_window_guard_view_test
