// The main of the Qt layer's test executables: GoogleTest over one QApplication on the
// offscreen platform with the software renderer.
#include "ui/base/UiSetup.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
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
  // The tray icon and the app menu are widgets, so the application is a widgets one.
  // Qt keeps its QML cache under XDG_CACHE_HOME: a run writes nothing into the real home.
  const QTemporaryDir cacheHome;
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()));
  QApplication app(argc, argv);
  torvik::UiSetup::configureApplication();
  return RUN_ALL_TESTS();
}
