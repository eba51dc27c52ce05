// The main of the widgets' Qt tests: GoogleTest over one QGuiApplication on the offscreen
// platform with the software renderer, as torvik-widgets draws.
#include "ui/base/UiSetup.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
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
  // Qt keeps its QML cache under XDG_CACHE_HOME: a run writes nothing into the real home.
  const QTemporaryDir cacheHome;
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()));
  QGuiApplication app(argc, argv);
  torvik::UiSetup::configureApplication();
  return RUN_ALL_TESTS();
}
