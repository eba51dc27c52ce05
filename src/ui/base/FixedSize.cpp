#include "ui/base/FixedSize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace torvik::FixedSize {

namespace {

constexpr char kHoldName[] = "torvikFixedSize";
/// Qt's greatest window size, a window's greatest size when none is set.
constexpr int kUnbounded = (1 << 24) - 1;

bool inNormalState(const QWindow& window) {
  return (window.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) == 0;
}

/// Keeps one window's size: a child of the window that watches its showing and its states.
class Hold final : public QObject {
public:
  Hold(QWindow& window, bool compositorSizes)
      : QObject(&window), m_window(window), m_compositorSizes(compositorSizes) {
    setObjectName(QString::fromLatin1(kHoldName));
    window.installEventFilter(this);
  }

  QSize size() const { return m_size; }

  void setSize(QSize size) {
    m_size = size;
    if (!m_compositorSizes) {
      fix();
      m_window.resize(size);
      return;
    }
    // A maximized or full-screen window keeps the size the compositor configured: any other would
    // break its protocol. The held size is taken as the window leaves that state.
    if (!inNormalState(m_window)) {
      return;
    }
    if (!m_window.isVisible() || m_mapping) {
      fix();
    }
    m_window.resize(size);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &m_window || !m_compositorSizes || !m_size.isValid()) {
      return false;
    }
    switch (event->type()) {
    case QEvent::Show:
      // Sent before the window is mapped: the compositor reads one size as it maps the window.
      if (inNormalState(m_window)) {
        fix();
        m_window.resize(m_size);
        m_mapping = true;
      }
      break;
    case QEvent::Expose:
      if (m_mapping && m_window.isExposed()) {
        // After the exposure has drawn, and so mapped, the window.
        QMetaObject::invokeMethod(
            this,
            [this] {
              if (m_mapping) {
                m_mapping = false;
                m_window.setMinimumSize(QSize(0, 0));
                m_window.setMaximumSize(QSize(kUnbounded, kUnbounded));
              }
            },
            Qt::QueuedConnection);
      }
      break;
    case QEvent::Hide:
      m_mapping = false;
      break;
    case QEvent::WindowStateChange:
      // Back from a state the compositor sized: the size held meanwhile, where it changed.
      if (!m_mapping && m_window.isVisible() && inNormalState(m_window) && m_window.size() != m_size) {
        m_window.resize(m_size);
      }
      break;
    default:
      break;
    }
    return false;
  }

private:
  void fix() {
    m_window.setMinimumSize(m_size);
    m_window.setMaximumSize(m_size);
  }

  QWindow& m_window;
  const bool m_compositorSizes;
  QSize m_size;
  /// Shown and not yet drawn: the compositor has not yet mapped the window at its one size.
  bool m_mapping = false;
};

Hold* holdOf(const QWindow& window) {
  for (QObject* child : window.children()) {
    if (child->objectName() == QLatin1String(kHoldName)) {
      return dynamic_cast<Hold*>(child);
    }
  }
  return nullptr;
}

} // namespace

void hold(QWindow& window, QSize size, bool compositorSizes) {
  Hold* held = holdOf(window);
  if (held == nullptr) {
    held = new Hold(window, compositorSizes);
  }
  held->setSize(size);
}

void hold(QWindow& window, QSize size) {
  hold(window, size, compositorSizes());
}

QSize held(const QWindow& window) {
  const Hold* hold = holdOf(window);
  return hold != nullptr ? hold->size() : QSize();
}

bool compositorSizes() {
  return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

} // namespace torvik::FixedSize
