// The panel's views on the software renderer: icons drawn by the image provider, the time from
// showing the panel over 300 servers to its first frame, the frame time while its list scrolls,
// and opening the server fold of an agent with 1,000 servers.
// Run: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build/benchmarks/bench_PanelViewsBench
#include "ApplicationKit.h"
#include "QtBenchMain.h"
#include "support/DemoPanel.h"
#include "ui/base/IconProvider.h"
#include "ui/base/UiSetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <benchmark/benchmark.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_PanelPlugin)

namespace torvik {
namespace {

std::vector<ServerGroup> manyServers(int count) {
  std::vector<ServerGroup> groups;
  const HealthState states[] = {HealthState::healthy, HealthState::healthy, HealthState::degraded,
                                HealthState::broken, HealthState::paused};
  for (int i = 0; i < count; ++i) {
    groups.push_back(
        test::group("server-" + std::to_string(i), states[i % 5], i % 9, i % 2 ? "Cursor" : "Code",
                    i % 5 >= 2 ? std::optional<std::string>("Timed out after 10s") : std::nullopt));
  }
  return groups;
}

/// The panel over those servers in an offscreen window, not yet shown.
struct Panel {
  explicit Panel(int count) : Panel(manyServers(count)) {}
  explicit Panel(std::vector<ServerGroup> groups) : demo(std::move(groups)) {
    UiSetup::installInto(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("bridge"), &demo.bridge());
    QQmlComponent component(&engine);
    component.setData("import Torvik.Panel\nMenuBarPanelView { panel: bridge }",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    root.reset(qobject_cast<QQuickItem*>(component.create()));
    window.resize(380, 560);
    root->setParentItem(window.contentItem());
  }
  QQuickItem* find(QQuickItem* under, const QString& name) {
    for (QQuickItem* child : under->childItems()) {
      if (child->objectName() == name) {
        return child;
      }
      if (QQuickItem* found = find(child, name)) {
        return found;
      }
    }
    return nullptr;
  }

  test::DemoPanel demo;
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QQuickItem> root;
};

void iconProvider(benchmark::State& state, const char* id) {
  IconProvider provider;
  QSize size;
  for (auto _ : state) {
    benchmark::DoNotOptimize(provider.requestImage(QString::fromLatin1(id), &size, QSize(36, 36)));
  }
}
BENCHMARK_CAPTURE(iconProvider, symbol, "symbol/arrow.clockwise?tint=%23ff3c3c43");
BENCHMARK_CAPTURE(iconProvider,
                  logoWithCut,
                  "asset/server-github?tint=%23ff3c3c43&box=0.84&cut=0.94,0.89,0.33");

void showToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Panel panel(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    panel.window.show();
    // Drawing the window now is what its first frame costs.
    benchmark::DoNotOptimize(panel.window.grabWindow());
    state.PauseTiming();
    panel.window.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(showToFirstFrame)->Arg(14)->Arg(300)->Unit(benchmark::kMillisecond);

void scrollFrame(benchmark::State& state) {
  Panel panel(300);
  panel.window.show();
  QQuickItem* list = panel.find(panel.window.contentItem(), QStringLiteral("serverList"));
  panel.window.grabWindow();
  qreal y = 0;
  for (auto _ : state) {
    y = y > 8000 ? 0 : y + 40;
    list->setProperty("contentY", y);
    benchmark::DoNotOptimize(panel.window.grabWindow());
  }
}
BENCHMARK(scrollFrame)->Unit(benchmark::kMillisecond);

/// One agent's servers, every fourth failing with a reason under its name.
std::vector<ServerGroup> oneAgentsServers(int count) {
  std::vector<ServerGroup> groups;
  for (int i = 0; i < count; ++i) {
    const bool failing = i % 4 == 3;
    groups.push_back(test::group("server-" + std::to_string(i),
                                 failing ? HealthState::broken : HealthState::healthy, i % 9, "Cursor",
                                 failing ? std::optional<std::string>("Timed out after 10s") : std::nullopt));
  }
  return groups;
}

// The Agents tab over an agent with 1,000 servers, open: "+995 more" opened and drawn (the time),
// then "Show less". The counters are the resident memory the first opening added, and what of it
// was still held after "Show less", in MiB.
void openServerFold(benchmark::State& state) {
  Panel panel(oneAgentsServers(1000));
  panel.demo.base().tab = "agents";
  panel.demo.base().expandedAgent = "Cursor";
  panel.demo.publish();
  panel.window.show();
  panel.window.grabWindow();
  const auto fold = [&panel] {
    panel.demo.bridge().perform(QStringLiteral("toggleServerFold"), QStringLiteral("Cursor"));
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(panel.window.grabWindow());
  };
  const double before = bench::Memory::of("self").rss;
  double opened = 0;
  double afterLess = 0;
  for (auto _ : state) {
    fold();
    state.PauseTiming();
    if (opened == 0) {
      opened = bench::Memory::of("self").rss;
    }
    fold();
    if (afterLess == 0) {
      afterLess = bench::Memory::of("self").rss;
    }
    state.ResumeTiming();
  }
  state.counters["opened_added_MiB"] = opened - before;
  state.counters["held_after_less_MiB"] = afterLess - before;
}
BENCHMARK(openServerFold)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace torvik

int main(int argc, char** argv) {
  return torvik::bench::runQtBenchmarks(argc, argv);
}
