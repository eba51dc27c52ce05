#pragma once

#include "platform/Paths.h"
#include "ui/base/DesktopColorScheme.h"
#include "ui/base/QtLoop.h"
#include "widgets/WidgetBridge.h"
#include "widgets/WidgetGallery.h"
#include "widgets/WidgetReloadListener.h"
#include "widgets/WidgetWindow.h"
#include "widgets/core/PlaceholderSample.h"
#include "widgets/core/WidgetPlacements.h"
#include "widgets/core/WidgetTimeline.h"

#include <QDBusConnection>
#include <QObject>
#include <QQmlEngine>
#include <QRect>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unicode/timezone.h>
#include <vector>

class QScreen;

namespace torvik {

/// torvik-widgets put together: the placed widgets' windows, drawn from the one timeline over
/// the shared snapshot, redrawn at its dates, on its minute tick and on the application's reload
/// signal; the gallery to place more; and the placements kept in their file. Main thread.
class WidgetsHost final : public QObject {
  Q_OBJECT

public:
  struct Launch {
    Paths paths;
    std::filesystem::path executable; ///< what the autostart entry starts
    QDBusConnection bus;
    bool demo = false; ///< the demo's snapshot; placements kept in memory only
  };
  /// The usable areas of the screens, where widgets are kept.
  using ScreenAreas = std::function<std::vector<QRect>()>;

  explicit WidgetsHost(Launch launch, ScreenAreas screenAreas = desktopScreenAreas);

  /// The desktop's screens, each less its panels and docks.
  static std::vector<QRect> desktopScreenAreas();
  ~WidgetsHost() override;

  /// Shows the placed widgets not shown yet, or the gallery when none is.
  void start();
  /// Places a widget and shows it; its window, or none when that widget comes in no such size.
  WidgetWindow* place(WidgetKind kind, WidgetFamily family);
  /// Shows the gallery (again).
  void showGallery();
  /// Moves every placed widget that lies off the screens back onto the nearest one and stores
  /// where it now is. Runs by itself when a screen comes, goes or changes its size.
  void keepWidgetsReachable();

  /// The windows of the placed widgets, in the order they were placed.
  std::vector<WidgetWindow*> windows() const;
  WidgetGallery* gallery() const { return m_gallery.get(); }
  const WidgetPlacements& placements() const { return m_placements; }
  /// The timeline while a widget is placed.
  WidgetTimeline* timeline() { return m_timeline ? &*m_timeline : nullptr; }
  QQmlEngine& engine() { return m_engine; }
  /// Redraws so far: each draws every placed widget once.
  int redraws() const { return m_redraws; }

private:
  struct Placed {
    std::string id;
    WidgetFamily family;
    std::unique_ptr<WidgetBridge> bridge;
    std::unique_ptr<WidgetWindow> window;
  };

  void open(const PlacedWidget& widget);
  void remove(const std::string& id);
  /// The gallery's requests: the widget placed takes the keyboard; the newest of a kind and size
  /// goes.
  void placeFromGallery(WidgetKind kind, WidgetFamily family);
  void removeNewest(WidgetKind kind, WidgetFamily family);
  /// Tells the gallery's samples how many of each are placed.
  void countPlacedInGallery();
  /// The keyboard goes on from that window (a widget's or the gallery) to the next one of the
  /// widgets' windows, or the one before: the gallery while it shows, then the widgets in the
  /// order they were placed, round again. False when there is no other.
  bool handKeyboardOn(const QWindow* from, bool forward);
  void draw(Placed& placed);
  void redraw(const TorvikWidgetEntry& entry);
  void applyScheme();
  WidgetScheme scheme() const;
  QPoint freePosition(WidgetFamily family) const;
  QPoint reachable(QPoint at, WidgetFamily family) const;
  void followScreen(QScreen* screen);
  void quitWhenNothingShows();

  Launch m_launch;
  ScreenAreas m_screenAreas;
  QtLoop m_loop;
  QQmlEngine m_engine;
  std::unique_ptr<icu::TimeZone> m_zone;
  std::optional<std::filesystem::path> m_container;
  PlaceholderSample m_sample;
  WidgetPlacements m_placements;
  DesktopColorScheme m_scheme;
  WidgetReloadListener m_listener;
  const bool m_translucent;
  std::optional<WidgetTimeline> m_timeline;
  std::vector<Placed> m_placed;
  std::unique_ptr<WidgetGallery> m_gallery;
  QTimer m_screensChanged;
  int m_redraws = 0;
};

} // namespace torvik
