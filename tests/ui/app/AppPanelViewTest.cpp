// The application's own panel window in a demo run: it shows the real panel view over the panel
// state, and opening, closing and clicks reach that state.
#include "panel/PanelState.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/app/TorvikApp.h"
#include "ui/desktop/KeyGrabber.h"
#include "ui/panel/PanelWindow.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

namespace torvik::test::app_panel_view_test {
namespace {

/// The first item under `root` named `name`.
QQuickItem* findNamed(QQuickItem* root, const QString& name) {
  for (QQuickItem* child : root->childItems()) {
    if (child->isVisible() && child->objectName() == name) {
      return child;
    }
    if (QQuickItem* found = findNamed(child, name)) {
      return found;
    }
  }
  return nullptr;
}

/// The first item under `root` whose text is `text`.
QQuickItem* findText(QQuickItem* root, const QString& text) {
  for (QQuickItem* child : root->childItems()) {
    if (child->isVisible() && child->property("text").toString() == text) {
      return child;
    }
    if (QQuickItem* found = findText(child, text)) {
      return found;
    }
  }
  return nullptr;
}

TEST(AppPanelView, TheDemoRunsPanelWindowShowsThePanelOverItsState) {
  TempHome home;
  TorvikApp app(TorvikApp::Launch{
      {"torvik", "--demo"},
      {},
      home.paths(),
      home.path() / "torvik",
      QDBusConnection(QStringLiteral("none")),
      std::make_unique<NoKeyGrabber>(),
  });

  app.openPanel();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app.panelWindow().content() != nullptr; }));
  QQuickItem* content = app.panelWindow().content();
  EXPECT_NE(content->property("panel").value<QObject*>(), nullptr);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return app.panelState().isPanelOpen(); }));

  // The demo's servers arrive through the engine and are drawn.
  ASSERT_TRUE(
      ViewHarness::waitFor([&] { return findText(content, QStringLiteral("Claude Desktop")) != nullptr; }));
  EXPECT_NE(findText(content, QStringLiteral("Servers in use")), nullptr);

  // A click on the Servers tab reaches the state, and the view follows it.
  ASSERT_NE(findText(content, QStringLiteral("Servers")), nullptr);
  QMetaObject::invokeMethod(content->property("panel").value<QObject*>(), "perform",
                            Q_ARG(QString, QStringLiteral("setTab")),
                            Q_ARG(QString, QStringLiteral("servers")));
  EXPECT_EQ(app.panelState().tab(), PanelTab::servers);
  EXPECT_TRUE(ViewHarness::waitFor(
      [&] { return findNamed(content, QStringLiteral("sectionHeader:Needs you")) != nullptr; }));

  QDir().mkpath(ViewHarness::shotsFolder());
  app.panelWindow().window()->grabWindow().save(ViewHarness::shotsFolder() +
                                                QStringLiteral("/app-panel-demo.png"));

  app.panelWindow().close();
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !app.panelState().isPanelOpen(); }));
  app.quit();
}

} // namespace
} // namespace torvik::test::app_panel_view_test
