// The main of the widgets' Qt tests: GoogleTest over one QGuiApplication on the offscreen
// platform with the software renderer, as torvik-widgets draws. Every warning Qt or QML prints
// fails the test that is running, or the run when no test is.
#include "support/QtTestFolders.h"
#include "support/QtWarningTests.h"
#include "ui/base/UiSetup.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_WidgetsPlugin)

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  const torvik::test::QtTestFolders folders;
  torvik::test::failTestsOnQtWarnings();
  int failed = 0;
  {
    QGuiApplication app(argc, argv);
    torvik::UiSetup::configureApplication();
    failed = RUN_ALL_TESTS();
  }
  return torvik::test::testRunStatus(failed);
}
