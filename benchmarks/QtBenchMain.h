#pragma once

// The main of the views' benchmarks: Google Benchmark over one application on Qt's offscreen
// platform (unless another is asked for) with the software renderer, as torvik draws. A warning
// that Qt or QML prints about the views fails the run.
#include "support/QtTestFolders.h"
#include "support/QtWarningCheck.h"
#include "ui/base/UiSetup.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace torvik::bench {

inline int runQtBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  const test::QtTestFolders folders;
  test::failOnQtWarnings(
      [](const QString& message) { std::fprintf(stderr, "FAIL: Qt warned: %s\n", qPrintable(message)); });
  {
    QGuiApplication app(argc, argv);
    UiSetup::configureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  if (const int warnings = test::qtWarningCount(); warnings > 0) {
    std::fprintf(stderr, "FAIL: Qt printed %d warnings about the views\n", warnings);
    return 1;
  }
  return 0;
}

} // namespace torvik::bench
