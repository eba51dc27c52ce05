#include "ui/settings/QtSettingsWindow.h"

#include "settings/SettingsTab.h"
#include "ui/base/QtText.h"
#include "ui/settings/SettingsBridge.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

namespace torvik {

/// The window itself: a close only hides it, and presses go to the recorder before the views.
class QtSettingsWindow::Window final : public QQuickWindow {
public:
  explicit Window(SettingsBridge& bridge) : m_bridge(bridge) {}

protected:
  void closeEvent(QCloseEvent* event) override {
    // Never closed, only hidden: the next opening shows the same window and tab.
    event->ignore();
    hide();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (m_bridge.isRecording() && m_bridge.keyPressed(event->key(), static_cast<int>(event->modifiers()))) {
      event->accept();
      return;
    }
    QQuickWindow::keyPressEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (m_bridge.isRecording()) {
      // The press still does what it was aimed at; it only ends recording.
      QQuickItem* button = m_bridge.recorderButton();
      const bool onButton = button != nullptr && button->isVisible() &&
                            button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))
                                .contains(event->scenePosition());
      m_bridge.pointerPressed(onButton);
    }
    QQuickWindow::mousePressEvent(event);
  }

private:
  SettingsBridge& m_bridge;
};

QtSettingsWindow::QtSettingsWindow(QQmlEngine& engine, SettingsBridge& bridge, QObject* parent)
    : QObject(parent), m_engine(engine), m_bridge(bridge) {}

QtSettingsWindow::~QtSettingsWindow() {
  if (m_window) {
    delete m_content;
    m_content = nullptr;
  }
}

QQuickWindow* QtSettingsWindow::window() const {
  return m_window.get();
}

void QtSettingsWindow::build() {
  m_window = std::make_unique<Window>(m_bridge);
  m_window->setTitle(QtText::text(kSettingsWindowTitle));
  m_window->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Made with an alpha channel, as the panel's and the card's windows are: a window keeps the
  // buffers it was made with, so only then does the glass look, chosen later, show through. The
  // other looks' opaque fill covers the whole window.
  m_window->setColor(Qt::transparent);
  m_window->setMinimumSize(QSize(kWidth, kHeight));
  m_window->setMaximumSize(QSize(kWidth, kHeight));
  m_window->resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    m_window->setPosition(area.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  QQmlComponent component(&m_engine);
  component.setData(QByteArrayLiteral("import Torvik.Settings\nSettingsView {}\n"), QUrl());
  m_content = qobject_cast<QQuickItem*>(
      component.createWithInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(&m_bridge)}}));
  if (m_content) {
    m_content->setParentItem(m_window->contentItem());
  }
  connect(m_window.get(), &QWindow::visibleChanged, this, [this](bool visible) {
    m_bridge.setShown(visible);
    if (!visible) {
      m_bridge.windowLeft();
    }
  });
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
    if (focused != nullptr && focused != m_window.get()) {
      m_bridge.otherWindowActivated();
    }
  });
  connect(m_window.get(), &QWindow::activeChanged, this, [this] {
    if (m_window->isActive()) {
      m_bridge.windowActivated();
    } else {
      m_bridge.windowLeft();
    }
  });
}

void QtSettingsWindow::open(const std::optional<std::string>& tab) {
  if (tab) {
    m_bridge.setTab(QtText::text(*tab));
  }
  if (!m_window) {
    build();
  } else {
    // A window whose screen went away comes back in the middle of the primary screen.
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
      onScreen = onScreen || screen->availableGeometry().intersects(m_window->geometry());
    }
    if (!onScreen && QGuiApplication::primaryScreen()) {
      m_window->setPosition(QGuiApplication::primaryScreen()->availableGeometry().center() -
                            QPoint(kWidth / 2, kHeight / 2));
    }
  }
  m_bridge.setShown(true);
  m_window->show();
  m_window->raise();
  // Asks the window manager to bring it forward (on Wayland through its activation protocol).
  m_window->requestActivate();
  m_bridge.windowActivated();
}

} // namespace torvik
