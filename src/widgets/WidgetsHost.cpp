/*
 * Keeps the placed widgets, each a bridge with its window, in step with their stored placements
 * and feeds them from one timeline. Stored and newly placed widgets both go through open(), which
 * starts the timeline with the first widget; remove() ends it with the last. A widget's own
 * request to be removed is posted to the loop, as its window must not be destroyed under the
 * caller. Screen changes are gathered by a zero-length timer and answered by moving widgets back
 * into reach. The program ends when neither a widget nor the gallery is left showing.
 */
#include "widgets/WidgetsHost.h"

#include "model/AppGroup.h"
#include "platform/UUID.h"
#include "ui/base/Compositor.h"
#include "ui/base/UiSetup.h"
#include "ui/base/UsableArea.h"
#include "widgets/core/OnScreen.h"
#include "widgets/core/TorvikTimelineProvider.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace torvik {
namespace {

std::optional<std::filesystem::path> containerFor(const WidgetsHost::Launch& launch) {
  return launch.demo ? AppGroup::demoContainerURL(launch.paths) : AppGroup::containerURL(launch.paths);
}

} // namespace

WidgetsHost::WidgetsHost(Launch launch, ScreenAreas screenAreas)
    : m_launch(std::move(launch)), m_screenAreas(std::move(screenAreas)),
      m_zone(icu::TimeZone::createDefault()), m_container(containerFor(m_launch)),
      m_placements(m_launch.demo ? WidgetPlacements()
                                 : WidgetPlacements(m_launch.paths, m_launch.executable)),
      m_scheme(m_launch.bus), m_listener(m_launch.bus,
                                         [this] {
                                           // No timeline exists while no widget is placed, so a
                                           // reload signal is dropped then.
                                           if (m_timeline) {
                                             m_timeline->reload();
                                           }
                                         }),
      m_translucent(Compositor::running()) {
  UiSetup::installInto(m_engine);
  // The views' look follows the desktop's from the start: a widget's menu, which takes it as it
  // opens, finds it read already.
  UiSetup::appearance(m_engine);
  connect(&m_scheme, &DesktopColorScheme::schemeChanged, this, [this] { applyScheme(); });
  // A change of screens arrives as several signals (a screen goes, another grows): the widgets
  // are placed once the desktop has settled in this turn.
  m_screensChanged.setSingleShot(true);
  m_screensChanged.setInterval(0);
  connect(&m_screensChanged, &QTimer::timeout, this, [this] { keepWidgetsReachable(); });
  auto* app = qGuiApp;
  connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    followScreen(screen);
    m_screensChanged.start();
  });
  connect(app, &QGuiApplication::screenRemoved, this, [this] { m_screensChanged.start(); });
  connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { m_screensChanged.start(); });
  for (QScreen* screen : QGuiApplication::screens()) {
    followScreen(screen);
  }
}

// Keeps the order of Qt's screen list; showGallery() fits the gallery into the first area.
std::vector<QRect> WidgetsHost::desktopScreenAreas() {
  std::vector<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    areas.push_back(UsableArea::of(*screen));
  }
  return areas;
}

void WidgetsHost::followScreen(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, [this] { m_screensChanged.start(); });
  connect(screen, &QScreen::availableGeometryChanged, this, [this] { m_screensChanged.start(); });
}

WidgetsHost::~WidgetsHost() {
  // The timeline goes first because its callback walks m_placed. The windows go next, while the
  // bridges and the engine their views were made with are still alive.
  m_timeline.reset();
  m_gallery.reset();
  for (Placed& placed : m_placed) {
    placed.window.reset();
  }
}

void WidgetsHost::start() {
  for (const PlacedWidget& widget : m_placements.widgets()) {
    // Matched by id, so calling start() again opens no widget twice.
    const bool shown = std::any_of(m_placed.begin(), m_placed.end(),
                                   [&](const Placed& placed) { return placed.id == widget.id; });
    if (!shown) {
      open(widget);
    }
  }
  if (m_placed.empty()) {
    showGallery();
  }
}

WidgetWindow* WidgetsHost::place(WidgetKind kind, WidgetFamily family) {
  PlacedWidget widget{UUID::random(), kind, family, std::nullopt, std::nullopt};
  if (!TorvikWidgetsBundle::widget(kind).supports(family)) {
    return nullptr;
  }
  const QPoint at = freePosition(family);
  // Elsewhere the coordinates stay unset, and open() then leaves the position to the compositor.
  if (WidgetWindow::desktopPlacesWindows()) {
    widget.x = at.x();
    widget.y = at.y();
  }
  // Stored before it is opened: when the store refuses the widget, no window exists that would
  // have to be taken back.
  if (!m_placements.add(widget)) {
    return nullptr;
  }
  open(widget);
  // Hidden only after open(): hiding runs quitWhenNothingShows(), which would end the program if
  // the first widget were not in m_placed yet.
  if (m_gallery) {
    m_gallery->hide();
  }
  // open() appends, so the last entry is the new widget.
  return m_placed.back().window.get();
}

void WidgetsHost::placeFromGallery(WidgetKind kind, WidgetFamily family) {
  // The gallery goes: the keyboard would be nowhere.
  if (WidgetWindow* placed = place(kind, family)) {
    placed->takeKeyboard();
  }
}

void WidgetsHost::removeNewest(WidgetKind kind, WidgetFamily family) {
  // Searched from the back, as m_placed is in the order of opening: with two equal widgets at
  // positions 0 and 2, the one at 2 goes.
  const auto newest = std::find_if(m_placed.rbegin(), m_placed.rend(), [&](const Placed& placed) {
    return placed.bridge->widgetKind() == kind && placed.family == family;
  });
  if (newest != m_placed.rend()) {
    // A copy: the id goes with the widget while it is removed.
    const std::string id = newest->id;
    remove(id);
  }
}

void WidgetsHost::countPlacedInGallery() {
  if (!m_gallery) {
    return;
  }
  for (const auto& sample : m_gallery->samples()) {
    // Counted afresh from m_placed rather than stepped up and down, so the number cannot drift
    // from what is open.
    sample->setPlacedCount(
        static_cast<int>(std::count_if(m_placed.begin(), m_placed.end(), [&](const Placed& placed) {
          return placed.bridge->widgetKind() == sample->widgetKind() &&
                 placed.family == sample->widgetFamily();
        })));
  }
}

bool WidgetsHost::handKeyboardOn(const QWindow* from, bool forward) {
  struct Stop {
    const QWindow* window;
    std::function<void()> take;
  };
  // Built anew for each call, so it holds just the windows there are now; a hidden gallery is left
  // out.
  std::vector<Stop> ring;
  if (m_gallery && m_gallery->isVisible()) {
    ring.push_back({m_gallery.get(), [this, forward] { m_gallery->takeKeyboard(forward); }});
  }
  for (const Placed& placed : m_placed) {
    ring.push_back({placed.window.get(), [window = placed.window.get()] { window->takeKeyboard(); }});
  }
  const auto at =
      std::find_if(ring.begin(), ring.end(), [&](const Stop& stop) { return stop.window == from; });
  // With a single stop the keyboard has nowhere to go, and a window outside the ring has no
  // neighbours.
  if (ring.size() < 2 || at == ring.end()) {
    return false;
  }
  const std::size_t here = static_cast<std::size_t>(at - ring.begin());
  // Going back adds size - 1 instead of subtracting 1, which would wrap below zero on an unsigned
  // index. With three stops, back from 0 is (0 + 2) % 3 = 2, and forward from 2 is (2 + 1) % 3 =
  // 0.
  ring[(here + (forward ? 1 : ring.size() - 1)) % ring.size()].take();
  return true;
}

void WidgetsHost::keepWidgetsReachable() {
  if (!WidgetWindow::desktopPlacesWindows()) {
    return;
  }
  for (Placed& placed : m_placed) {
    const QPoint at = placed.window->position();
    const QPoint moved = reachable(at, placed.family);
    // A widget already in reach is neither moved nor written to the placements again.
    if (moved != at) {
      placed.window->setPosition(moved);
      m_placements.move(placed.id, moved.x(), moved.y());
    }
  }
}

void WidgetsHost::showGallery() {
  // Made on first use and kept: closing it only hides it, and later calls show the same window.
  // Its sample entry therefore keeps the time of the first opening.
  if (!m_gallery) {
    const TorvikWidgetEntry sample =
        TorvikTimelineProvider::placeholder(std::chrono::system_clock::now(), m_sample);
    m_gallery = std::make_unique<WidgetGallery>(
        m_engine, sample, *m_zone,
        WidgetGallery::Requests{
            [this](WidgetKind kind, WidgetFamily family) { placeFromGallery(kind, family); },
            [this](WidgetKind kind, WidgetFamily family) { removeNewest(kind, family); },
            [this](bool forward) { return handKeyboardOn(m_gallery.get(), forward); }});
    m_gallery->setLook(scheme());
    countPlacedInGallery();
    connect(m_gallery.get(), &QWindow::visibleChanged, this, [this](bool visible) {
      // Closing the gallery with no widget placed ends the program; with one placed it goes on.
      if (!visible) {
        quitWhenNothingShows();
      }
    });
  }
  if (const std::vector<QRect> areas = m_screenAreas(); !areas.empty()) {
    m_gallery->fitInto(areas.front());
  }
  m_gallery->show();
  m_gallery->raise();
  m_gallery->requestActivate();
}

std::vector<WidgetWindow*> WidgetsHost::windows() const {
  std::vector<WidgetWindow*> result;
  for (const Placed& placed : m_placed) {
    result.push_back(placed.window.get());
  }
  return result;
}

void WidgetsHost::open(const PlacedWidget& widget) {
  Placed placed;
  placed.id = widget.id;
  placed.family = widget.family;
  placed.bridge = std::make_unique<WidgetBridge>(widget.kind, widget.family);
  // The look is set before the window exists, because the window's constructor already loads the
  // view with this bridge.
  placed.bridge->setLook(scheme(), m_translucent);
  placed.bridge->onRemove = [this, id = widget.id] {
    // Not while the menu that asked is still on the stack: the window goes with the widget.
    m_loop.post([this, id] { remove(id); });
  };
  placed.bridge->onAddWidgets = [this] { m_loop.post([this] { showGallery(); }); };
  placed.window = std::make_unique<WidgetWindow>(m_engine, *placed.bridge, m_translucent);
  // Set once the window is made. The captured pointer is to the window itself, so it stays valid
  // when `placed` is moved into the vector.
  placed.bridge->onHandKeyboardOn = [this, window = placed.window.get()](bool forward) {
    return handKeyboardOn(window, forward);
  };
  placed.window->onMoved = [this, id = widget.id](QPoint at) { m_placements.move(id, at.x(), at.y()); };
  if (widget.x && widget.y) {
    const QPoint stored(*widget.x, *widget.y);
    // Stored on another desktop perhaps (a monitor since unplugged, a higher resolution).
    const QPoint at = WidgetWindow::desktopPlacesWindows() ? reachable(stored, widget.family) : stored;
    placed.window->setPosition(at);
    // The corrected position is stored here because the window does not report moves before it has
    // been shown.
    if (at != stored) {
      m_placements.move(widget.id, at.x(), at.y());
    }
  } else if (WidgetWindow::desktopPlacesWindows()) {
    placed.window->setPosition(freePosition(widget.family));
  }
  // Added before the timeline starts, so that redraw(), which walks m_placed, reaches this widget
  // with the first entry.
  m_placed.push_back(std::move(placed));
  Placed& added = m_placed.back();
  // The first widget gets its content through redraw(). A later one would have to wait for the
  // next entry, so it is drawn at once from the current one.
  if (!m_timeline) {
    m_timeline.emplace(
        m_loop, [] { return std::chrono::system_clock::now(); },
        [container = m_container] { return TorvikTimelineProvider::readSnapshot(container); },
        [this](const TorvikWidgetEntry& entry) { redraw(entry); });
    m_timeline->start();
  } else {
    draw(added);
  }
  added.window->show();
  countPlacedInGallery();
}

void WidgetsHost::remove(const std::string& id) {
  const auto found =
      std::find_if(m_placed.begin(), m_placed.end(), [&](const Placed& placed) { return placed.id == id; });
  // Several requests for the same widget can be posted before the first one runs; the later ones
  // find nothing and end here.
  if (found == m_placed.end()) {
    return;
  }
  // Removed with the keyboard on it or its menu: the keyboard goes on to the next widget, or to
  // the gallery, rather than nowhere.
  const QWindow* focused = QGuiApplication::focusWindow();
  if (focused != nullptr &&
      (focused == found->window.get() || focused->transientParent() == found->window.get())) {
    // Done while the widget is still in m_placed, since handKeyboardOn() has to find it in the
    // ring to know its neighbour.
    handKeyboardOn(found->window.get(), true);
  }
  // Destroyed before the erase, which moves later entries down by assigning member by member, the
  // bridge first: the window's view would briefly outlive its bridge.
  found->window.reset();
  m_placed.erase(found);
  m_placements.remove(id);
  countPlacedInGallery();
  if (m_placed.empty()) {
    // The next open() makes a new timeline. The program goes on if the gallery is still visible.
    m_timeline.reset();
    quitWhenNothingShows();
  }
}

void WidgetsHost::draw(Placed& placed) {
  // Before the first entry there is nothing to draw; redraw() brings it to all widgets when it
  // comes.
  if (m_timeline && m_timeline->entry()) {
    placed.bridge->show(*m_timeline->entry(), m_timeline->now(), *m_zone);
  }
}

void WidgetsHost::redraw(const TorvikWidgetEntry& entry) {
  ++m_redraws;
  const Date now = m_timeline ? m_timeline->now() : entry.date;
  for (Placed& placed : m_placed) {
    placed.bridge->show(entry, now, *m_zone);
  }
}

WidgetScheme WidgetsHost::scheme() const {
  // Whatever is not Dark counts as light.
  return m_scheme.scheme() == ColorScheme::Dark ? WidgetScheme::dark : WidgetScheme::light;
}

void WidgetsHost::applyScheme() {
  for (Placed& placed : m_placed) {
    placed.bridge->setLook(scheme(), m_translucent);
  }
  if (m_gallery) {
    m_gallery->setLook(scheme());
  }
}

QPoint WidgetsHost::freePosition(WidgetFamily family) const {
  // Down the right side of the screen, under the widgets already there.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen a fixed area stands in, so the arithmetic below still gives a
  // position.
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const WidgetSize size = TorvikWidgetsBundle::size(family);
  constexpr int kGap = 16;
  int y = area.top() + kGap;
  for (const Placed& placed : m_placed) {
    // Below the lowest widget, in whatever column it stands; gaps higher up are not filled. In an
    // area of 1920 x 1080 at 0,0, a 160 x 160 widget first gets y = 16 and x = 1919 - 16 - 160 =
    // 1743, and the next one y = 16 + 160 + 16 = 192.
    y = std::max(y, placed.window->y() + placed.window->height() + kGap);
  }
  // When the widget would reach past the bottom, the column starts again at the top.
  if (y + size.height > area.bottom()) {
    y = area.top() + kGap;
  }
  return {area.right() - kGap - size.width, y};
}

QPoint WidgetsHost::reachable(QPoint at, WidgetFamily family) const {
  // The size comes from the family, not from the window, which a compositor may have made larger.
  const WidgetSize size = TorvikWidgetsBundle::size(family);
  std::vector<DesktopRect> screens;
  for (const QRect& area : m_screenAreas()) {
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  const DesktopPoint fitted = OnScreen::reachable({at.x(), at.y(), size.width, size.height}, screens);
  return {fitted.x, fitted.y};
}

void WidgetsHost::quitWhenNothingShows() {
  // Asked both when the gallery hides and when the last widget goes, as either may be the last
  // thing to disappear.
  const bool galleryShown = m_gallery && m_gallery->isVisible();
  if (m_placed.empty() && !galleryShown) {
    QCoreApplication::quit();
  }
}

} // namespace torvik
