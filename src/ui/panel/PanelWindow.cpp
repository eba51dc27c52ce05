#include "ui/panel/PanelWindow.h"

#include "ui/base/AccessibleEventFilter.h"
#include "ui/base/FixedSize.h"
#include "ui/base/Theme.h"
#include "ui/base/UsableArea.h"
#include "ui/base/ViewArea.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <algorithm>
#include <utility>

namespace torvik {

/// The window itself: its views take a key press first, then the panel (a key press that reached
/// no view), and an Escape that nothing took closes the panel.
class PanelWindow::Window final : public QQuickWindow {
public:
  explicit Window(PanelWindow& owner) : m_owner(owner) {}

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (m_owner.keyBeforeViews(*event)) {
      event->accept();
      return;
    }
    // A key that closes the card beside the panel while the keyboard is here (Escape).
    const bool cardWithKeyboardHere = QGuiApplication::focusWindow() == this && m_owner.companionShown();
    // Without an item that has the keyboard (it is in the card, which hands its key presses on),
    // no view sees the press.
    if (activeFocusItem() != nullptr) {
      QQuickWindow::keyPressEvent(event);
      if (event->isAccepted()) {
        if (cardWithKeyboardHere && !m_owner.companionShown()) {
          m_owner.cardClosedByKey();
        }
        return;
      }
    }
    event->setAccepted(m_owner.keyAfterViews(*event));
  }

private:
  PanelWindow& m_owner;
};

namespace {

std::vector<PanelPlacement::Screen> screens() {
  std::vector<PanelPlacement::Screen> result;
  for (const QScreen* screen : QGuiApplication::screens()) {
    result.push_back({screen->geometry(), UsableArea::of(*screen)});
  }
  return result;
}

/// Whether the window system, not torvik, places windows (Wayland): the panel's window then holds
/// the room where its card stands, as only the window as a whole is sure to be on the screen.
bool compositorPlaces() {
  return FixedSize::compositorSizes();
}

} // namespace

PanelWindow::PanelWindow(ContentFactory makeContent, QObject* parent)
    : QObject(parent), m_makeContent(std::move(makeContent)), m_window(std::make_unique<Window>(*this)) {
  m_companionFocus = new CompanionFocus(*m_window, this);
  m_companionFocus->setOnHiddenWithKeyboard([this] { return keyboardBackFromCard(); });
  m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  m_window->setColor(Qt::transparent);
  m_window->setTitle(QStringLiteral("torvik"));
  layoutNote();
  connect(m_window.get(), &QWindow::activeChanged, this, &PanelWindow::onActiveChanged);
  // A compositor may give the window another size (maximized, full screen): the panel stays at
  // its top right.
  connect(m_window.get(), &QWindow::widthChanged, this, &PanelWindow::placeViews);
  connect(m_window.get(), &QWindow::heightChanged, this, &PanelWindow::placeViews);
  // A screen that changes while the panel is open (its size, its scale, its panels) fits it again.
  connect(qGuiApp, &QGuiApplication::screenAdded, this, &PanelWindow::watchScreens);
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &PanelWindow::watchScreens);
  watchScreens();
  // A window that stands for the panel (the detail card, transient for it) may get the focus on a
  // click where the window system decides so; the panel only closes once the focus left both.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &PanelWindow::onActiveChanged);
  // Hears the window system close the panel's popup windows (see eventFilter).
  qApp->installEventFilter(this);
  m_fade = new QPropertyAnimation(fadeTarget(), "opacity", this);
  m_slide = new QPropertyAnimation(this);
  m_slide->setPropertyName("y");
}

QQuickWindow* PanelWindow::window() const {
  return m_window.get();
}

PanelWindow::~PanelWindow() {
  delete m_content;
}

void PanelWindow::toggle(const std::optional<QRect>& trayIcon) {
  if (m_isShown) {
    close();
  } else {
    open(trayIcon);
  }
}

void PanelWindow::open(const std::optional<QRect>& trayIcon) {
  if (m_isShown) {
    m_window->requestActivate();
    return;
  }
  ++m_generation;
  m_fade->stop();
  m_slide->stop();
  if (m_window->isVisible()) {
    // Reopened during the fade out: end that closing first, as its fade would have, so that the
    // view's closing actions (card, search) run before the new opening.
    m_window->hide();
  }
  delete m_content;
  m_content = m_makeContent ? m_makeContent(m_window->contentItem()) : nullptr;
  if (m_content) {
    m_content->setProperty("keyboardAwaitsCompanion", std::exchange(m_openingForCompanion, false));
  }
  m_trayIcon = trayIcon;
  // Opened as a panel, whatever state the compositor gave the window at its last opening.
  m_window->setWindowStates(Qt::WindowNoState);
  fit();
  m_isShown = true;
  m_wasActive = false;
  fadeTarget()->setProperty("opacity", 0.0);
  m_window->show();
  // What lies beside the panel in its window takes no presses, now that the window has a surface.
  placeViews();
  if (compositorPlaces()) {
    // Qt keeps the pointer's last place as it saw it in any of its windows, which it takes to stand
    // at the screen's corner: the new view would be hovered there (and show a tip) with the pointer
    // anywhere. The compositor says when the pointer enters the window.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_window.get(), &leave);
  }
  m_window->raise();
  m_window->requestActivate();

  m_fade->setDuration(kFadeInMs);
  m_fade->setEasingCurve(QEasingCurve::OutCubic);
  m_fade->setStartValue(0.0);
  m_fade->setEndValue(1.0);
  m_fade->disconnect(this);
  m_fade->start();
  if (m_content) {
    m_slide->setTargetObject(m_content);
    m_slide->setDuration(kFadeInMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_slide->setStartValue(8.0);
    m_slide->setEndValue(0.0);
    m_slide->start();
  }
  Q_EMIT shownChanged(true);
}

void PanelWindow::close() {
  if (!m_isShown) {
    return;
  }
  m_isShown = false;
  // A popup window of the panel (one that holds a menu on Wayland) goes with it.
  for (QWindow* window : QGuiApplication::allWindows()) {
    if (isPanelsPopup(window) && window->isVisible()) {
      window->hide();
    }
  }
  m_slide->stop();
  if (m_content) {
    m_content->setY(0);
    m_content->setProperty("closing", true);
  }
  m_fade->stop();
  m_fade->disconnect(this);
  m_fade->setDuration(kFadeOutMs);
  m_fade->setEasingCurve(QEasingCurve::InCubic);
  m_fade->setStartValue(fadeTarget()->property("opacity"));
  m_fade->setEndValue(0.0);
  const uint64_t generation = m_generation;
  connect(m_fade, &QPropertyAnimation::finished, this, [this, generation] { finishClose(generation); });
  m_fade->start();
  Q_EMIT shownChanged(false);
}

void PanelWindow::finishClose(uint64_t generation) {
  if (generation != m_generation || m_isShown) {
    return; // reopened during the fade: the new opening owns the window
  }
  m_window->hide();
  fadeTarget()->setProperty("opacity", 1.0);
  delete m_content;
}

QObject* PanelWindow::fadeTarget() const {
  // Only X11 lets a window's own opacity be set (Wayland has no such request); elsewhere the views
  // fade inside the window, which is transparent behind them.
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
    return m_window.get();
  }
  return m_window->contentItem();
}

bool PanelWindow::keyBeforeViews(const QKeyEvent& event) {
  return m_isShown && m_companionFocus->passesOn(event);
}

bool PanelWindow::keyAfterViews(const QKeyEvent& event) {
  // A menu or dialog of the view that has the keyboard keeps what it leaves.
  const QQuickItem* focused = m_window->activeFocusItem();
  if (focused != nullptr && focused != m_window->contentItem()) {
    const bool inView = m_content && (focused == m_content || m_content->isAncestorOf(focused));
    if (!inView) {
      return false;
    }
  } else if (onUnhandledKey && onUnhandledKey(event)) {
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down ||
                       event.key() == Qt::Key_Left || event.key() == Qt::Key_Right;
    // Control-F opened the search, whose field takes the keyboard as it shows: what the user types
    // next is the query, wherever the keyboard was.
    const bool search = event.matches(QKeySequence::Find);
    if (arrow || search) {
      // Queued after the drawing the panel posted as it used the key: the list then takes the
      // keyboard with the new row selected, the one row a screen reader hears, or the search field
      // shows and has it.
      QMetaObject::invokeMethod(
          this,
          [this, arrow] {
            if (m_isShown) {
              if (arrow) {
                keyboardToList();
              }
              m_companionFocus->takeBack();
            }
          },
          Qt::QueuedConnection);
    }
    return true;
  }
  if (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
    close();
    return true;
  }
  return false;
}

bool PanelWindow::isPanelsPopup(const QWindow* window) const {
  return window->type() == Qt::Popup && window->transientParent() == m_window.get();
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
  // On Wayland a window hears nothing of a press outside the application's windows, save that the
  // compositor ends the application's popup window then (the see-through one that holds a menu
  // the pointer opened in the panel, with a grab): that is the press on the desktop that closes
  // the panel on X, so the panel closes with its popup. Only a close the window system sends
  // counts; one of torvik's own (a chosen item, Escape) leaves the panel open.
  if (event->type() == QEvent::Close && event->spontaneous() && m_isShown && watched->isWindowType() &&
      isPanelsPopup(static_cast<const QWindow*>(watched))) {
    close();
  }
  return QObject::eventFilter(watched, event);
}

bool PanelWindow::focusStaysWithPanel() const {
  const QWindow* focused = QGuiApplication::focusWindow();
  // A menu window of the application's own has the keyboard while it is up: the tray icon's
  // menu, which a right click opens while the panel is open. Closing the panel under it would
  // take the menu down with it; the panel closes once the focus goes elsewhere.
  if (focused != nullptr && focused->type() == Qt::Popup) {
    return true;
  }
  for (const QWindow* focus = focused; focus != nullptr; focus = focus->parent(QWindow::IncludeTransients)) {
    if (focus == m_window.get()) {
      return true;
    }
  }
  return false;
}

void PanelWindow::onActiveChanged() {
  if (focusStaysWithPanel()) {
    m_wasActive = true;
    if (QGuiApplication::focusWindow() == m_window.get()) {
      m_companionFocus->panelActivated();
    }
    return;
  }
  // The keyboard on its way back from the card: a moment in no window.
  if (QGuiApplication::focusWindow() == nullptr && m_companionFocus->isReturning()) {
    return;
  }
  // Closing on the first deactivation after the panel had the focus: before that, the window may
  // simply not have been activated yet.
  if (m_isShown && m_wasActive) {
    close();
  }
}

void PanelWindow::keyboardPlaced() {
  AccessibleEventFilter::releaseFocus();
}

bool PanelWindow::companionShown() const {
  return m_companionFocus->companionShown();
}

void PanelWindow::cardClosedByKey() {
  if (m_isShown && m_content && m_content->metaObject()->indexOfMethod("cardClosedByKey()") >= 0) {
    QMetaObject::invokeMethod(m_content, "cardClosedByKey");
  }
}

void PanelWindow::keyboardToList() {
  if (m_content && m_content->metaObject()->indexOfMethod("takeKeyboardToList()") >= 0) {
    QMetaObject::invokeMethod(m_content, "takeKeyboardToList");
  }
}

bool PanelWindow::keyboardBackFromCard() {
  if (!m_content || m_content->metaObject()->indexOfMethod("takeKeyboardBackFromCard()") < 0) {
    return false;
  }
  // Long enough for a busy machine to draw what hid the card; the view ends it far sooner.
  constexpr int kPlacingMs = 3000;
  if (m_content->metaObject()->indexOfSignal("keyboardPlaced()") >= 0) {
    connect(m_content, SIGNAL(keyboardPlaced()), this, SLOT(keyboardPlaced()), Qt::UniqueConnection);
    AccessibleEventFilter::holdFocus(m_window.get(), kPlacingMs);
  }
  // Queued: the card hides in the middle of the change that hid it (a server hidden from its card
  // offers "Undo hide" only once that change is done).
  QMetaObject::invokeMethod(
      this,
      [this, content = QPointer<QQuickItem>(m_content)] {
        if (m_isShown && content && content == m_content) {
          QMetaObject::invokeMethod(m_content, "takeKeyboardBackFromCard");
        } else if (m_isShown) {
          m_window->requestActivate();
        }
      },
      Qt::QueuedConnection);
  return true;
}

void PanelWindow::setNote(const QString& note) {
  m_note = note;
  layoutNote();
}

void PanelWindow::setCompanionRoom(int room) {
  m_companionRoom = room;
}

void PanelWindow::fit() {
  const QPoint pointer = QCursor::pos();
  const std::vector<PanelPlacement::Screen> all = screens();
  m_panelHeight = PanelPlacement::fittedHeight(m_trayIcon, pointer, all, m_note.isEmpty() ? 0 : kNoteHeight);
  m_room = 0;
  if (compositorPlaces() && !all.empty()) {
    // As much of the card's room as the screen leaves beside the panel.
    const int screenWidth = m_window->screen() != nullptr ? UsableArea::of(*m_window->screen()).width()
                                                          : all.front().available.width();
    m_room = std::clamp(screenWidth - PanelPlacement::kPanelSize.width(), 0, m_companionRoom);
  }
  layoutNote();
  const QSize panel(PanelPlacement::kPanelSize.width(), m_window->height());
  m_window->setPosition(PanelPlacement::topLeft(m_trayIcon, pointer, all, panel));
}

void PanelWindow::watchScreens() {
  for (QScreen* screen : QGuiApplication::screens()) {
    // One connection per screen, however often the screens change.
    connect(screen, &QScreen::geometryChanged, this, &PanelWindow::screenChanged, Qt::UniqueConnection);
    connect(screen, &QScreen::availableGeometryChanged, this, &PanelWindow::screenChanged,
            Qt::UniqueConnection);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &PanelWindow::screenChanged,
            Qt::UniqueConnection);
  }
  screenChanged();
}

void PanelWindow::screenChanged() {
  if (m_isShown) {
    fit();
  }
}

QRect PanelWindow::panelArea() const {
  const int noteHeight = m_note.isEmpty() ? 0 : kNoteHeight;
  const int width = PanelPlacement::kPanelSize.width();
  // At the window's right edge: on Wayland the card's room lies left of it.
  return QRect(std::max(0, m_window->width() - width), 0, width, m_panelHeight + noteHeight);
}

void PanelWindow::placeViews() {
  const QRect area = panelArea();
  ViewArea::set(*m_window, area);
  if (m_content) {
    m_content->setX(area.x());
  }
  if (m_noteItem) {
    m_noteItem->setPosition(QPointF(area.x(), m_panelHeight));
  }
  if (compositorPlaces() && m_window->isVisible()) {
    // Presses beside the panel (in the card's room) go through to what lies under the window.
    m_window->setMask(area == QRect(QPoint(0, 0), m_window->size()) ? QRegion() : QRegion(area));
  }
}

void PanelWindow::layoutNote() {
  delete m_noteItem;
  m_noteItem = nullptr;
  const int noteHeight = m_note.isEmpty() ? 0 : kNoteHeight;
  FixedSize::hold(*m_window, QSize(PanelPlacement::kPanelSize.width() + m_room, m_panelHeight + noteHeight));
  if (m_content) {
    m_content->setSize(QSizeF(PanelPlacement::kPanelSize.width(), m_panelHeight));
    // The view says the line too when the panel opens: a screen reader reads no text by itself.
    m_content->setProperty("windowNote", m_note);
  }
  QQmlEngine* engine = m_content ? qmlEngine(m_content) : nullptr;
  if (m_note.isEmpty() || !engine) {
    placeViews();
    return;
  }
  // A strip under the panel's own footer, in the panel's font and the desktop's scheme, with the
  // footer's divider above it so that it reads as part of the panel. A longer note shrinks a
  // little before it is cut; a screen reader reads it as the panel's last text.
  QQmlComponent component(engine);
  component.setData(
      QByteArrayLiteral("import QtQuick\n"
                        "import Torvik.Ui\n"
                        "Rectangle {\n"
                        "  objectName: \"panelNote\"\n"
                        "  property alias text: label.text\n"
                        "  readonly property var colors: Appearance.colors\n"
                        "  color: colors.background\n"
                        "  Rectangle { width: parent.width; height: 1; color: parent.colors.divider }\n"
                        "  SpokenLabel { id: label; objectName: \"panelNoteText\"; "
                        "anchors.centerIn: parent;\n"
                        "    width: parent.width - 16; horizontalAlignment: Text.AlignHCenter;\n"
                        "    fontSizeMode: Text.HorizontalFit; minimumPixelSize: 9; elide: Text.ElideRight;\n"
                        "    font: Theme.caption; color: parent.colors.textSecondary }\n"
                        "}\n"),
      QUrl());
  auto* note = qobject_cast<QQuickItem*>(component.create(qmlContext(m_content)));
  if (!note) {
    return;
  }
  note->setParentItem(m_window->contentItem());
  note->setProperty("text", m_note);
  note->setSize(QSizeF(PanelPlacement::kPanelSize.width(), kNoteHeight));
  m_noteItem = note;
  placeViews();
}

} // namespace torvik
