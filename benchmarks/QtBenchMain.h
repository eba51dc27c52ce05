#pragma once

// The main of the views' benchmarks: Google Benchmark over one application on Qt's offscreen
// platform (unless another is asked for) with the software renderer, as torvik draws.
#include "ui/base/UiSetup.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace torvik::bench {

inline int runQtBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // Qt keeps its QML cache under XDG_CACHE_HOME: a run writes nothing into the real home.
  const QTemporaryDir cacheHome;
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()));
  QGuiApplication app(argc, argv);
  UiSetup::configureApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace torvik::bench
