#include "ui/settings/QtSettingsWindow.h"

#include "settings/SettingsTab.h"
#include "ui/base/FixedSize.h"
#include "ui/base/FramePlacement.h"
#include "ui/base/QtText.h"
#include "ui/base/UsableArea.h"
#include "ui/settings/SettingsBridge.h"
#include "ui/settings/SettingsPlacement.h"

#include <QCloseEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <utility>

namespace torvik {

namespace {

/// Space kept between a control revealed by the keyboard and the edge of its pane's view, so its
/// focus ring shows too.
constexpr qreal kRevealMargin = 12;

} // namespace

/// The window itself: a close only hides it, presses go to the recorder before the views, and
/// keys the views leave to the settings window.
class QtSettingsWindow::Window final : public QQuickWindow {
public:
  Window(SettingsBridge& bridge,
         std::function<bool(const QKeyEvent&)> windowKey,
         std::function<void()> firstExposed)
      : m_bridge(bridge), m_windowKey(std::move(windowKey)), m_firstExposed(std::move(firstExposed)) {}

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
    // The views first: an open menu or warning takes Escape, a field the keys it edits with. A
    // key no item takes comes back ignored.
    event->ignore();
    QQuickWindow::keyPressEvent(event);
    if (!event->isAccepted() && m_windowKey(*event)) {
      event->accept();
    }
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

  void exposeEvent(QExposeEvent* event) override {
    QQuickWindow::exposeEvent(event);
    if (m_firstExposed && isExposed()) {
      // The window manager's frame is known once it has framed and shown the window.
      std::exchange(m_firstExposed, nullptr)();
    }
  }

private:
  SettingsBridge& m_bridge;
  std::function<bool(const QKeyEvent&)> m_windowKey;
  std::function<void()> m_firstExposed;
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
  m_window = std::make_unique<Window>(
      m_bridge, [this](const QKeyEvent& event) { return windowKey(event); },
      [this] {
        // Fitted again around the frame it now has, where torvik places windows: a compositor
        // places a window once, as it maps it, and a window grown after would run off the screen.
        if (m_window->frameMargins() != m_placedWith && !FixedSize::compositorSizes()) {
          placeInMiddle();
        }
      });
  m_window->setTitle(QtText::text(kSettingsWindowTitle));
  m_window->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Made with an alpha channel, as the panel's and the card's windows are: a window keeps the
  // buffers it was made with, so only then does the glass look, chosen later, show through. The
  // other looks' opaque fill covers the whole window.
  m_window->setColor(Qt::transparent);
  placeInMiddle();
  QQmlComponent component(&m_engine);
  component.setData(QByteArrayLiteral("import Torvik.Settings\nSettingsView {}\n"), QUrl());
  m_content = qobject_cast<QQuickItem*>(
      component.createWithInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(&m_bridge)}}));
  if (m_content) {
    m_content->setParentItem(m_window->contentItem());
    // As wide as the window, which a compositor may make wider (maximized, full screen).
    m_content->setWidth(m_window->width());
    connect(m_window.get(), &QWindow::widthChanged, m_content,
            [this](int width) { m_content->setWidth(width); });
  }
  connect(m_window.get(), &QWindow::visibleChanged, this, [this](bool visible) {
    m_bridge.setShown(visible);
    if (!visible) {
      m_bridge.windowLeft();
    }
  });
  // The window cannot be minimised, only closed: a desktop's request to minimise it hides it as
  // a close does, so that nothing reads it as shown while it is not.
  connect(m_window.get(), &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
    if (visibility == QWindow::Minimized) {
      m_window->hide();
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
  connect(m_window.get(), &QQuickWindow::activeFocusItemChanged, this, [this] { revealFocus(); });
}

void QtSettingsWindow::placeInMiddle() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  m_placedWith = m_window->frameMargins();
  // Not framed yet, it is fitted with room for a frame, so that its first frame fits too.
  const QMargins frame = FramePlacement::expectedFrame(m_placedWith);
  // A screen too low for the whole window gets a lower one, whose panes scroll.
  const QRect area = UsableArea::of(*screen);
  const QSize size = SettingsPlacement::fittedContent(area, QSize(kWidth, kHeight), frame);
  FixedSize::hold(*m_window, size);
  m_window->setFramePosition(SettingsPlacement::frameTopLeft(area, size, frame));
}

void QtSettingsWindow::revealFocus() {
  QQuickItem* focused = m_window->activeFocusItem();
  for (QQuickItem* above = focused != nullptr ? focused->parentItem() : nullptr; above != nullptr;
       above = above->parentItem()) {
    if (!above->inherits("QQuickFlickable")) {
      continue;
    }
    const QRectF box = focused->mapRectToItem(above, QRectF(0, 0, focused->width(), focused->height()));
    const qreal top = above->property("contentY").toReal();
    qreal wanted = top;
    if (box.top() - kRevealMargin < 0) {
      wanted += box.top() - kRevealMargin;
    } else if (box.bottom() + kRevealMargin > above->height()) {
      wanted += box.bottom() + kRevealMargin - above->height();
    }
    const qreal last = std::max<qreal>(0, above->property("contentHeight").toReal() - above->height());
    wanted = std::clamp<qreal>(wanted, 0, last);
    if (wanted != top) {
      above->setProperty("contentY", wanted);
    }
    return;
  }
}

bool QtSettingsWindow::windowKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if ((event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) || event.matches(QKeySequence::Close)) {
    m_window->close();
    return true;
  }
  // Ctrl with Tab or PageDown goes on, with Shift+Tab (Backtab, with Shift or without) or PageUp
  // back.
  if ((modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier)) != 0 ||
      !modifiers.testFlag(Qt::ControlModifier)) {
    return false;
  }
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  int steps = 0;
  if (!shift && (event.key() == Qt::Key_Tab || event.key() == Qt::Key_PageDown)) {
    steps = 1;
  } else if (event.key() == Qt::Key_Backtab || (shift && event.key() == Qt::Key_Tab) ||
             (!shift && event.key() == Qt::Key_PageUp)) {
    steps = -1;
  }
  if (steps == 0) {
    return false;
  }
  const auto tab = settingsTabFromRaw(m_bridge.tab().toStdString());
  m_bridge.setTab(QtText::text(rawValue(cycled(tab.value_or(SettingsTab::general), steps))));
  return true;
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
      onScreen = onScreen || screen->availableGeometry().intersects(m_window->frameGeometry());
    }
    if (!onScreen) {
      placeInMiddle();
    }
  }
  m_bridge.setShown(true);
  // Shown as it was placed, also after a desktop asked to minimise it.
  m_window->showNormal();
  m_window->raise();
  // Asks the window manager to bring it forward (on Wayland through its activation protocol).
  m_window->requestActivate();
  m_bridge.windowActivated();
  if (m_content != nullptr) {
    QMetaObject::invokeMethod(m_content, "focusTabStrip");
  }
}

} // namespace torvik
