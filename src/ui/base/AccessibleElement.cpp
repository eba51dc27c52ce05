#include "ui/base/AccessibleElement.h"

#include <QAccessible>

namespace torvik {

AccessibleElement::AccessibleElement(QQuickItem* parent) : QQuickItem(parent) {}

void AccessibleElement::setActionNames(const QStringList& names) {
  if (names == m_actionNames) {
    return;
  }
  m_actionNames = names;
  Q_EMIT accessibleChanged();
}

void AccessibleElement::setValueText(const QString& text) {
  if (text == m_valueText) {
    return;
  }
  m_valueText = text;
  Q_EMIT accessibleChanged();
  if (QAccessible::isActive()) {
    // A screen reader that follows the element hears the new value.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

bool AccessibleElement::trigger(const QString& name) {
  if (!isEnabled() || !m_actionNames.contains(name)) {
    return false;
  }
  Q_EMIT actionTriggered(name);
  return true;
}

} // namespace torvik
