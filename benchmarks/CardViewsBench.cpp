// The detail card on the software renderer: the time from a click on a row of a 300-server panel
// to the first frame of that server's card beside it, after the card's first opening (goal: 16 ms),
// with the panel's own view over the same state redrawing its selection meanwhile.
// Run: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build/benchmarks/bench_CardViewsBench
#include "CardBenchServers.h"
#include "QtBenchMain.h"
#include "model/ServerIcons.h"
#include "panel/PanelState.h"
#include "support/ManualExecutor.h"
#include "ui/base/QtLoop.h"
#include "ui/base/UiSetup.h"
#include "ui/card/CardBridge.h"
#include "ui/card/CardPresenter.h"
#include "ui/card/CardWindow.h"
#include "ui/panel/PanelBridge.h"
#include "ui/panel/PanelPresenter.h"
#include "unit/panel/PanelTestKit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <benchmark/benchmark.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_CardPlugin)

namespace torvik {
namespace {

using test::GroupBuilder;

/// The panel's and the card's windows as the panel state sees them.
class BenchWindows final : public PanelWindows {
public:
  CardWindow* card = nullptr;
  bool hasPanelWindow() const override { return true; }
  bool isPanelWindowVisible() const override { return true; }
  void showCard() override { card->show(); }
  void hideCard() override { card->hide(); }
};

/// The panel over 300 servers in its window, and the card's window beside it, both drawn by the
/// software renderer on the offscreen platform.
struct Scene {
  Scene() {
    for (int i = 0; i < 300; ++i) {
      engine.groupList.push_back(bench::cardBenchServer(i));
    }
    PanelState::Services services{loop,
                                  executor,
                                  engine,
                                  defaults,
                                  clipboard,
                                  windows,
                                  [](std::stop_token) { return ClaudeConnectors::LoadResult::list({}); },
                                  [] { return PanelState::ProjectOffMap(); },
                                  nullptr,
                                  {}};
    state = std::make_unique<PanelState>(std::move(services));
    panelBridge = std::make_unique<PanelBridge>(
        QStringLiteral("/home/u"), icons,
        [this](PanelAction action, const std::string& argument) { return panel->perform(action, argument); },
        clipboard, opener);
    panel = std::make_unique<PanelPresenter>(PanelPresenter::Services{
        loop, *state, engine, *panelBridge, defaults, [] { return std::string("light"); }});
    cardPresenter = std::make_unique<CardPresenter>(CardPresenter::Services{loop, *state, "/home/u"});
    cardBridge = std::make_unique<CardBridge>(QStringLiteral("/home/u"), *cardPresenter);
    cardPresenter->attach(*cardBridge);
    card = std::make_unique<CardWindow>(qml, *cardBridge, *cardPresenter,
                                        [this]() -> QWindow* { return &panelWindow; });
    cardPresenter->onHeightChanged = [this] { card->layout(); };
    windows.card = card.get();

    UiSetup::installInto(qml);
    QQmlComponent component(&qml);
    component.setData("import Torvik.Panel\nMenuBarPanelView {}", QUrl(QStringLiteral("qrc:/bench.qml")));
    root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("panel"), QVariant::fromValue(panelBridge.get())}})));
    panelWindow.setGeometry(860, 40, 380, 560);
    root->setParentItem(panelWindow.contentItem());
    panelWindow.show();
    panelBridge->perform(QStringLiteral("setTab"), QStringLiteral("servers"));
    settle();
  }
  ~Scene() {
    card.reset();
    root.reset();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
    }
  }
  /// Clicks the row of `name` and returns the milliseconds until the card's next frame.
  double pick(const std::string& name) {
    QElapsedTimer clock;
    QEventLoop wait;
    QQuickWindow* shown = card->window();
    QMetaObject::Connection done;
    bool swapped = false;
    clock.start();
    panelBridge->perform(QStringLiteral("select"), QString::fromStdString(name));
    shown = card->window();
    done = QObject::connect(shown, &QQuickWindow::frameSwapped, &wait, [&] {
      swapped = true;
      wait.quit();
    });
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    if (!swapped) {
      wait.exec();
    }
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(done);
    return swapped ? elapsed : -1;
  }

  QtLoop loop;
  test::ManualExecutor executor;
  test::FakePanelEngine engine;
  std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
  test::RecordingClipboard clipboard;
  test::RecordingOpener opener;
  BenchWindows windows;
  ServerIcons icons;
  std::unique_ptr<PanelState> state;
  std::unique_ptr<PanelBridge> panelBridge;
  std::unique_ptr<PanelPresenter> panel;
  QQmlEngine qml;
  QQuickWindow panelWindow;
  std::unique_ptr<QQuickItem> root;
  std::unique_ptr<CardPresenter> cardPresenter;
  std::unique_ptr<CardBridge> cardBridge;
  std::unique_ptr<CardWindow> card;
};

void BM_RowPickToCardFrame(benchmark::State& bench) {
  Scene scene;
  // The first opening builds the card's window and views; the goal counts the pickings after it.
  if (scene.pick("server-140") < 0) {
    bench.SkipWithError("the card showed no frame");
    return;
  }
  int row = 0;
  for (auto _ : bench) {
    const double ms = scene.pick("server-" + std::to_string(141 + (row++ % 2)));
    if (ms < 0) {
      bench.SkipWithError("the card showed no frame");
      break;
    }
    bench.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_RowPickToCardFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace torvik

int main(int argc, char** argv) {
  return torvik::bench::runQtBenchmarks(argc, argv);
}
