#include "ui/panel/CompanionFocus.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace torvik {

namespace {

/// How long the panel waits for the keyboard to come back from the companion.
constexpr int kReturnMs = 2000;

/// A plain Tab or Shift+Tab: its direction, forward for Tab.
bool isTab(const QKeyEvent& event, bool& forward) {
  const Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (held != Qt::NoModifier || (event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab)) {
    return false;
  }
  forward = event.key() == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
  return true;
}

bool insidePopup(const QQuickItem* item) {
  for (const QQuickItem* above = item; above != nullptr; above = above->parentItem()) {
    if (above->inherits("QQuickPopupItem")) {
      return true;
    }
  }
  return false;
}

/// Whether Tab (forward) or Shift+Tab from the window's focused control would wrap round to the
/// other end of its controls. A control inside a menu or dialog walks its own.
bool leavesWindow(const QQuickWindow& window, bool forward) {
  QQuickItem* focused = window.activeFocusItem();
  QQuickItem* root = window.contentItem();
  if (focused == nullptr || focused == root || insidePopup(focused)) {
    return false;
  }
  return root->nextItemInFocusChain(!forward) == focused;
}

/// The window's first control (forward) or its last; null when it has none.
QQuickItem* endControl(const QQuickWindow& window, bool forward) {
  QQuickItem* root = window.contentItem();
  QQuickItem* found = root->nextItemInFocusChain(forward);
  return found == root ? nullptr : found;
}

/// A menu or dialog open in the window, or null. A tool tip is neither: it shows while the pointer
/// rests on a control and takes no key.
QObject* openPopup(const QQuickWindow& window) {
  for (const QQuickItem* layer : window.contentItem()->childItems()) {
    if (!layer->inherits("QQuickOverlay")) {
      continue;
    }
    for (QQuickItem* child : layer->childItems()) {
      if (child->isVisible() && child->inherits("QQuickPopupItem") &&
          !child->parent()->inherits("QQuickToolTip")) {
        return child->parent();
      }
    }
  }
  return nullptr;
}

} // namespace

CompanionFocus::CompanionFocus(QQuickWindow& panel, QObject* parent) : QObject(parent), m_panel(panel) {}

CompanionFocus::~CompanionFocus() {
  if (m_watched) {
    m_watched->removeEventFilter(this);
  }
}

QQuickWindow* CompanionFocus::takingCompanion() const {
  QQuickWindow* companion = m_companion ? m_companion() : nullptr;
  if (companion == nullptr || !companion->isVisible()) {
    return nullptr;
  }
  // A popup of the compositor never has the keyboard.
  const Qt::WindowFlags type = companion->flags() & Qt::WindowType_Mask;
  return type == Qt::ToolTip || type == Qt::Popup ? nullptr : companion;
}

bool CompanionFocus::passesOn(const QKeyEvent& event) {
  // A menu the companion shows while the keyboard is with the panel (opened with the pointer).
  if (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
    QQuickWindow* companion = m_companion ? m_companion() : nullptr;
    QObject* popup = companion != nullptr && companion->isVisible() ? openPopup(*companion) : nullptr;
    if (popup != nullptr) {
      QMetaObject::invokeMethod(popup, "close");
      return true;
    }
  }
  bool forward = true;
  if (!isTab(event, forward) || !leavesWindow(m_panel, forward)) {
    return false;
  }
  QQuickWindow* companion = takingCompanion();
  return companion != nullptr && enterCompanion(*companion, forward);
}

bool CompanionFocus::enterCompanion(QQuickWindow& companion, bool forward) {
  QQuickItem* target = endControl(companion, forward);
  return target != nullptr && enterWith(companion, *target);
}

bool CompanionFocus::enterAt(QQuickItem& control) {
  QQuickWindow* companion = takingCompanion();
  return companion != nullptr && control.window() == companion && control.isVisible() &&
         enterWith(*companion, control);
}

bool CompanionFocus::enterWith(QQuickWindow& companion, QQuickItem& target) {
  if (m_watched != &companion) {
    if (m_watched) {
      m_watched->removeEventFilter(this);
      disconnect(m_watched, nullptr, this, nullptr);
    }
    m_watched = &companion;
    companion.installEventFilter(this);
    connect(&companion, &QWindow::visibleChanged, this, &CompanionFocus::onCompanionVisibleChanged);
  }
  m_entered = &companion;
  m_returning = QDeadlineTimer(0);
  companion.setFlag(Qt::WindowDoesNotAcceptFocus, false);
  // Set before the window has the keyboard: it turns active with the window.
  target.forceActiveFocus(Qt::TabFocusReason);
  companion.requestActivate();
  return true;
}

void CompanionFocus::returnToPanel(bool forward) {
  if (QQuickItem* target = endControl(m_panel, forward)) {
    target->forceActiveFocus(Qt::TabFocusReason);
  }
  m_returning = QDeadlineTimer(kReturnMs);
  m_panel.requestActivate();
}

bool CompanionFocus::companionShown() const {
  QQuickWindow* companion = m_companion ? m_companion() : nullptr;
  return companion != nullptr && companion->isVisible();
}

bool CompanionFocus::companionHasKeyboard() const {
  return m_entered && QGuiApplication::focusWindow() == m_entered;
}

void CompanionFocus::takeBack() {
  if (!companionHasKeyboard()) {
    return;
  }
  m_returning = QDeadlineTimer(kReturnMs);
  m_panel.requestActivate();
}

bool CompanionFocus::isReturning() const {
  return !m_returning.hasExpired();
}

void CompanionFocus::panelActivated() {
  m_returning = QDeadlineTimer(0);
  settleCompanion();
}

void CompanionFocus::settleCompanion() {
  if (m_entered) {
    m_entered->setFlag(Qt::WindowDoesNotAcceptFocus, true);
  }
  m_entered = nullptr;
}

void CompanionFocus::onCompanionVisibleChanged(bool visible) {
  if (visible || !m_entered) {
    return;
  }
  // Hidden with the keyboard (Escape closed the card): the panel takes it back, where it was.
  const bool hadKeyboard = QGuiApplication::focusWindow() == m_entered;
  settleCompanion();
  if (hadKeyboard) {
    m_returning = QDeadlineTimer(kReturnMs);
    if (!m_onHiddenWithKeyboard || !m_onHiddenWithKeyboard()) {
      m_panel.requestActivate();
    }
  }
}

bool CompanionFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watched && event->type() == QEvent::KeyPress && m_watched == m_entered) {
    bool forward = true;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (isTab(key, forward) && leavesWindow(*m_watched, forward)) {
      returnToPanel(forward);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

} // namespace torvik
