#include "ui/card/AskWindowController.h"

#include "ui/base/FixedSize.h"
#include "ui/base/WindowActivation.h"
#include "ui/card/AskPresenter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <functional>

namespace torvik {

/// The window itself: its close button hides it and tells the presenter; the keys its controls
/// leave alone close the preview or the window.
class AskWindowController::Window final : public QQuickWindow {
public:
  Window(std::function<void()> onHidden, std::function<bool()> dismissPreview)
      : m_onHidden(std::move(onHidden)), m_dismissPreview(std::move(dismissPreview)) {}

protected:
  void hideEvent(QHideEvent* event) override {
    QQuickWindow::hideEvent(event);
    m_onHidden();
  }
  void keyPressEvent(QKeyEvent* event) override {
    QQuickWindow::keyPressEvent(event);
    if (event->isAccepted()) {
      return;
    }
    if (event->matches(QKeySequence::Close)) {
      hide();
      event->accept();
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      // One layer a press: the preview first, then the window.
      if (!m_dismissPreview()) {
        hide();
      }
      event->accept();
    }
  }

private:
  std::function<void()> m_onHidden;
  std::function<bool()> m_dismissPreview;
};

AskWindowController::AskWindowController(QQmlEngine& engine,
                                         AskPresenter& presenter,
                                         WindowActivation& activation)
    : m_engine(engine), m_presenter(presenter), m_activation(activation) {
  m_presenter.onClose = [this] { close(); };
}

bool AskWindowController::isShown() const {
  return m_window && m_window->isVisible();
}

QQuickWindow* AskWindowController::window() const {
  return m_window.get();
}

AskWindowController::~AskWindowController() {
  m_presenter.onClose = nullptr;
  delete m_content;
}

void AskWindowController::build() {
  m_window = std::make_unique<Window>([this] { m_presenter.hidden(); },
                                      [this] { return m_presenter.dismissPreview(); });
  m_window->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_window->setTitle(QStringLiteral("torvik asks you"));
  const QSize size(kWidth, kHeight);
  // The view fills the window, which a compositor may make larger (maximized, full screen).
  FixedSize::hold(*m_window, size);
  QQmlComponent component(&m_engine);
  component.setData(QByteArrayLiteral("import Torvik.Card\nAskWindowView {}\n"), QUrl());
  // Placed in the window before it is completed, so that it never stands outside a scene.
  QObject* made = component.beginCreate(m_engine.rootContext());
  auto* item = qobject_cast<QQuickItem*>(made);
  if (item == nullptr) {
    delete made;
    qWarning("torvik: the ask window's view could not be made: %s", qPrintable(component.errorString()));
    return;
  }
  component.setInitialProperties(item,
                                 {{QStringLiteral("bridge"), QVariant::fromValue(&m_presenter.bridge())}});
  item->setParentItem(m_window->contentItem());
  component.completeCreate();
  m_content = item;
}

void AskWindowController::show(const std::string& activationToken) {
  showAsk(activationToken, {});
}

void AskWindowController::showAsk(const std::string& activationToken, const std::string& askID) {
  if (!m_window) {
    build();
  }
  m_presenter.shown();
  // Centred on the screen the user works on, as every later showing is again.
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen != nullptr) {
    m_window->setScreen(screen);
    QRect frame(QPoint(), m_window->size());
    frame.moveCenter(screen->availableGeometry().center());
    m_window->setPosition(frame.topLeft());
  }
  m_activation.activate(*m_window, activationToken);
  if (m_content != nullptr) {
    QMetaObject::invokeMethod(m_content, "focusAsk",
                              Q_ARG(QVariant, QVariant(QString::fromStdString(askID))));
  }
}

void AskWindowController::close() {
  if (m_window && m_window->isVisible()) {
    m_window->hide();
  }
}

} // namespace torvik
