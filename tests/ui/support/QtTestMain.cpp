// The main of the Qt layer's test executables: GoogleTest over one QGuiApplication on the
// offscreen platform with the software renderer.
#include "ui/UiSetup.h"

#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Tests run without a display and render the same on every machine.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
    qputenv("QT_QUICK_BACKEND", "software");
  }
  QGuiApplication app(argc, argv);
  torvik::UiSetup::configureApplication();
  return RUN_ALL_TESTS();
}
