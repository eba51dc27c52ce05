/*
 * Keeps one system tray item in step with the application's state and passes clicks on. Updates go
 * through a remembered copy of the last drawn inputs, so repeated calls do not render the icon
 * again.
 */
#include "ui/desktop/TrayIcon.h"

#include "ui/desktop/StatusIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace torvik {

TrayIcon::TrayIcon(QMenu* appMenu, QObject* parent)
    : QObject(parent), m_icon(std::make_unique<QSystemTrayIcon>()) {
  m_icon->setContextMenu(appMenu);
  connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Other activation reasons, such as the context menu's, are ignored here.
    if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) && onClicked) {
      onClicked(geometry());
    }
  });
  // Nothing is remembered yet, so this always draws: the item has a picture and tooltip before
  // show().
  update(AggregateState::degradedOrUnknown, false, ColorScheme::Light);
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isAvailable() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::show() {
  m_icon->show();
}

void TrayIcon::update(AggregateState aggregate, bool asksYou, ColorScheme scheme) {
  const Drawn wanted{aggregate, asksYou, scheme};
  if (m_drawn == wanted) {
    return;
  }
  m_drawn = wanted;
  m_icon->setIcon(StatusIconView::icon(StatusIconView::badge(aggregate), asksYou, scheme));
  m_icon->setToolTip(StatusIconView::accessibilityLabel(aggregate, asksYou));
}

std::optional<QRect> TrayIcon::geometry() const {
  const QRect rect = m_icon->geometry();
  // An empty rectangle gives no place on screen, so callers get nullopt instead.
  if (!rect.isValid() || rect.isEmpty()) {
    return std::nullopt;
  }
  return rect;
}

QString TrayIcon::toolTip() const {
  return m_icon->toolTip();
}

bool TrayIcon::isVisible() const {
  return m_icon->isVisible();
}

} // namespace torvik
