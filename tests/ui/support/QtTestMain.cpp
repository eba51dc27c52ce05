// The main of the Qt layer's test executables: GoogleTest over one QApplication on the
// offscreen platform with the software renderer. Every warning Qt or QML prints fails the test
// that is running, or the run when no test is.
#include "support/QtTestFolders.h"
#include "support/QtWarningTests.h"
#include "ui/base/UiSetup.h"

#include <QApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_CardPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_AppPlugin)

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Tests run without a display and render the same on every machine.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
    qputenv("QT_QUICK_BACKEND", "software");
  }
  const torvik::test::QtTestFolders folders;
  torvik::test::failTestsOnQtWarnings();
  int failed = 0;
  {
    // The tray icon and the app menu are widgets, so the application is a widgets one.
    QApplication app(argc, argv);
    torvik::UiSetup::configureApplication();
    failed = RUN_ALL_TESTS();
  }
  return torvik::test::testRunStatus(failed);
}
