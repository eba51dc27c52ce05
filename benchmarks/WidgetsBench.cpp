// torvik-widgets on the software renderer: one redraw of a placed widget (its content handed
// over and a frame drawn) for each widget, and reading the snapshot file into a timeline.
// Run: QT_QPA_PLATFORM=offscreen build/benchmarks/bench_WidgetsBench
#include "QtBenchMain.h"
#include "support/TempHome.h"
#include "ui/base/UiSetup.h"
#include "widgets/WidgetBridge.h"
#include "widgets/WidgetScene.h"
#include "widgets/core/PlaceholderSample.h"
#include "widgets/core/TorvikTimelineProvider.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <benchmark/benchmark.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_WidgetsPlugin)

namespace torvik {
namespace {

/// One placed widget's view, shown offscreen.
struct PlacedView {
  PlacedView(WidgetKind kind, WidgetFamily family)
      : zone(icu::TimeZone::createTimeZone("UTC")), bridge(kind, family) {
    UiSetup::installInto(engine);
    view = WidgetScene::load(engine, window, QStringLiteral("PlacedWidgetView"),
                             {{QStringLiteral("bridge"), QVariant::fromValue<QObject*>(&bridge)},
                              {QStringLiteral("interactive"), false}});
    window.show();
  }

  QQmlEngine engine;
  std::unique_ptr<icu::TimeZone> zone;
  WidgetBridge bridge;
  QQuickWindow window;
  QQuickItem* view = nullptr;
};

void redraw(benchmark::State& state, WidgetKind kind, WidgetFamily family) {
  PlacedView placed(kind, family);
  const Date generated = std::chrono::system_clock::now();
  TorvikWidgetEntry entry{generated, PlaceholderSample::build(generated)};
  placed.window.grabWindow();
  int64_t problems = 0;
  for (auto _ : state) {
    // A new snapshot each time, so that every text and arc is drawn again.
    entry.snapshot->problemCount = 2 + (problems++ % 5);
    entry.date += std::chrono::seconds(60);
    placed.bridge.show(entry, entry.date, *placed.zone);
    benchmark::DoNotOptimize(placed.window.grabWindow());
  }
}
BENCHMARK_CAPTURE(redraw, status, WidgetKind::status, WidgetFamily::systemSmall)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, problems, WidgetKind::problems, WidgetFamily::systemMedium)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, agents, WidgetKind::agents, WidgetFamily::systemMedium)
    ->Unit(benchmark::kMillisecond);

void readTimeline(benchmark::State& state) {
  test::TempHome home;
  const Date now = std::chrono::system_clock::now();
  home.write(".local/share/torvik/widgets/widget-status.json", PlaceholderSample::build(now).encoded());
  const std::optional<std::filesystem::path> container = home.path() / ".local/share/torvik/widgets";
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        TorvikTimelineProvider::timeline(TorvikTimelineProvider::readSnapshot(container), now));
  }
}
BENCHMARK(readTimeline)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace torvik

int main(int argc, char** argv) {
  return torvik::bench::runQtBenchmarks(argc, argv);
}
