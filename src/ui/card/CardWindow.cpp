#include "ui/card/CardWindow.h"

#include "ui/base/UsableArea.h"
#include "ui/base/ViewArea.h"
#include "ui/card/CardBridge.h"
#include "ui/card/CardPresenter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <cmath>
#include <utility>

namespace torvik {

/// The window itself: a key press that reaches it (a window system that gave it the focus after
/// all) goes first to the card's control that has the keyboard, if one has it (Space and Return
/// press it, Tab moves on to the next), and what that control leaves goes on to the panel's
/// window.
class CardWindow::Window final : public QQuickWindow {
public:
  void keyPressEvent(QKeyEvent* event) override {
    if (controlHasKeyboard()) {
      QQuickWindow::keyPressEvent(event);
      if (event->isAccepted()) {
        return;
      }
    }
    forward(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    if (controlHasKeyboard()) {
      QQuickWindow::keyReleaseEvent(event);
      if (event->isAccepted()) {
        return;
      }
    }
    forward(event);
  }

private:
  bool controlHasKeyboard() const {
    const QQuickItem* focused = activeFocusItem();
    return focused != nullptr && focused != contentItem();
  }
  void forward(QKeyEvent* event) {
    if (QWindow* panel = transientParent()) {
      QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                     event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                     event->isAutoRepeat(), event->count());
      QCoreApplication::sendEvent(panel, &copy);
      event->setAccepted(copy.isAccepted());
      return;
    }
    event->ignore();
  }
};

namespace {

/// Whether the compositor, not torvik, decides where windows stand (Wayland): it places the card
/// only relative to the panel's window.
bool placedByCompositor() {
  return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

CardRect cardRect(const QRect& rect) {
  return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
          static_cast<double>(rect.height())};
}

} // namespace

CardWindow::CardWindow(QQmlEngine& engine, CardBridge& bridge, CardPresenter& presenter, ParentWindow parent)
    : m_engine(engine), m_bridge(bridge), m_presenter(presenter), m_parent(std::move(parent)) {}

bool CardWindow::isShown() const {
  return m_window && m_window->isVisible();
}

QQuickWindow* CardWindow::window() const {
  return m_window.get();
}

CardWindow::~CardWindow() {
  delete m_content;
}

QRect CardWindow::frame(const QRect& parent, double contentHeight, const std::optional<QRect>& area) {
  const CardRect card = DetailCardPresenter::frame(
      cardRect(parent), contentHeight, area ? std::optional<CardRect>(cardRect(*area)) : std::nullopt);
  return QRect(static_cast<int>(std::lround(card.x)), static_cast<int>(std::lround(card.y)),
               static_cast<int>(std::lround(card.width)), static_cast<int>(std::lround(card.height)));
}

void CardWindow::build() {
  m_window = std::make_unique<Window>();
  // A tool window without a frame that the window manager never gives the focus: clicks still
  // reach it at once, key presses stay with the panel. A Wayland compositor places a client's
  // top-level windows where it likes, so there the card is a tool tip: with its transient parent
  // Qt makes it a popup without a grab, placed relative to the panel's window, which the
  // compositor never gives the keyboard and never closes on a click elsewhere.
  m_window->setFlags((placedByCompositor() ? Qt::ToolTip : Qt::Tool) | Qt::FramelessWindowHint |
                     Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
  m_window->setColor(Qt::transparent);
  // Named for its server, as a screen reader names the window.
  updateTitle();
  connect(&m_bridge, &CardBridge::viewChanged, this, &CardWindow::updateTitle);
  QQmlComponent component(&m_engine);
  component.setData(QByteArrayLiteral("import Torvik.Card\nDetailCardHost {}\n"), QUrl());
  // Placed in the window before it is completed, so that it never stands outside a scene.
  QObject* made = component.beginCreate(m_engine.rootContext());
  auto* item = qobject_cast<QQuickItem*>(made);
  if (item == nullptr) {
    delete made;
    qWarning("torvik: the detail card's view could not be made: %s", qPrintable(component.errorString()));
    return;
  }
  component.setInitialProperties(item, {{QStringLiteral("card"), QVariant::fromValue(&m_bridge)}});
  item->setParentItem(m_window->contentItem());
  component.completeCreate();
  m_content = item;
}

void CardWindow::updateTitle() {
  const QString server = m_bridge.serverName();
  m_window->setTitle(server.isEmpty() ? QStringLiteral("torvik") : server);
}

void CardWindow::show() {
  QWindow* panel = m_parent ? m_parent() : nullptr;
  if (panel == nullptr) {
    return;
  }
  if (!m_window) {
    build();
  }
  m_presenter.publish();
  if (m_window->transientParent() != panel) {
    m_window->setTransientParent(panel);
  }
  m_window->setScreen(panel->screen());
  const bool wasShown = m_window->isVisible();
  // Placed before it is mapped, so it never shows where it stood before (a Wayland popup is placed
  // once, when it is mapped).
  m_window->setGeometry(besidePanel(*panel));
  if (!wasShown) {
    m_window->show();
  }
  m_window->raise();
  showPendingAsk();
}

void CardWindow::showAskNext(const QString& askID) {
  m_askToShow = askID;
  m_askShownBy = QDeadlineTimer(kAskShownWithinMs);
}

void CardWindow::showPendingAsk() {
  const QString askID = std::exchange(m_askToShow, QString());
  if (askID.isEmpty() || m_content == nullptr || m_askShownBy.hasExpired()) {
    return;
  }
  // Once the card's rows are made for what was just drawn.
  QMetaObject::invokeMethod(
      this,
      [this, askID] {
        QVariant yes;
        if (m_content == nullptr || !isShown() ||
            !QMetaObject::invokeMethod(m_content, "showAsk", Q_RETURN_ARG(QVariant, yes),
                                       Q_ARG(QVariant, askID))) {
          return;
        }
        if (onAskShown) {
          onAskShown(qvariant_cast<QQuickItem*>(yes));
        }
      },
      Qt::QueuedConnection);
}

void CardWindow::hide() {
  if (m_window && m_window->isVisible()) {
    m_window->hide();
  }
  m_bridge.dismissQuestions();
}

void CardWindow::layout() {
  if (!m_window || !m_window->isVisible()) {
    return;
  }
  QWindow* panel = m_window->transientParent();
  if (panel == nullptr) {
    return;
  }
  m_window->setGeometry(besidePanel(*panel));
}

QRect CardWindow::besidePanel(const QWindow& panel) const {
  // Beside the panel itself, which may stand in a larger window (`ViewArea`).
  const QRect parent = ViewArea::of(panel).translated(panel.geometry().topLeft());
  // Where torvik places windows, on the panel's screen. Where the compositor places them, only the
  // panel's window as a whole is sure to be on the screen (Qt holds it at the screen's corner
  // whatever the compositor did, and no compositor is bound to move a popup back onto the screen):
  // the card stands in it, in the room the window holds for it.
  std::optional<QRect> area;
  if (placedByCompositor()) {
    area = panel.geometry();
  } else if (panel.screen() != nullptr) {
    area = UsableArea::of(*panel.screen());
  }
  return frame(parent, m_presenter.card().contentHeight(), area);
}

} // namespace torvik
