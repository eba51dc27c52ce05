/*
 * Holds what an accessible element says about itself and passes on what assistive technology asks
 * of it. Each setter ignores an equal value, stores a new one and emits accessibleChanged(); some
 * then also send an accessibility event, only while QAccessible is active. Requests go the other
 * way: trigger() and requestValue() check them and emit a signal, and change no state themselves.
 * A registry of live elements, kept by constructor and destructor, lets living() tell whether a
 * pointer may still be used as an element.
 */
#include "ui/base/AccessibleElement.h"

#include "ui/base/AccessibleEventFilter.h"

#include <QAccessible>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace torvik {

namespace {

/// The elements whose own part is alive. Items live on the thread of the views only.
QSet<const QObject*>& livingElements() {
  static QSet<const QObject*> living;
  return living;
}

} // namespace

AccessibleElement::AccessibleElement(QQuickItem* parent) : QQuickItem(parent) {
  livingElements().insert(this);
}

AccessibleElement::~AccessibleElement() {
  // Runs before QQuickItem's destructor, so a call to living() during that one already finds
  // nothing.
  livingElements().remove(this);
}

AccessibleElement* AccessibleElement::living(QObject* object) {
  // Looked up by address alone: the object may be half destroyed, so nothing of it is read.
  return object != nullptr && livingElements().contains(object) ? static_cast<AccessibleElement*>(object)
                                                                : nullptr;
}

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

void AccessibleElement::setExpandable(bool expandable) {
  if (expandable == m_expandable) {
    return;
  }
  m_expandable = expandable;
  Q_EMIT accessibleChanged();
}

void AccessibleElement::setExpanded(bool expanded) {
  if (expanded == m_expanded) {
    return;
  }
  m_expanded = expanded;
  Q_EMIT accessibleChanged();
  if (m_expandable && QAccessible::isActive()) {
    // These bits name what changed, not the new state: opening or closing flips both expanded and
    // collapsed.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
}

void AccessibleElement::setCurrentValue(double value) {
  if (value == m_currentValue) {
    return;
  }
  m_currentValue = value;
  Q_EMIT accessibleChanged();
  // Without a range, as with the initial 0 to 0, the value is stored but not announced.
  if (hasRange() && QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(this, value);
    QAccessible::updateAccessibility(&changed);
  }
}

void AccessibleElement::setMinimumValue(double value) {
  if (value == m_minimumValue) {
    return;
  }
  m_minimumValue = value;
  Q_EMIT accessibleChanged();
}

void AccessibleElement::setMaximumValue(double value) {
  if (value == m_maximumValue) {
    return;
  }
  m_maximumValue = value;
  Q_EMIT accessibleChanged();
}

void AccessibleElement::setMinimumStep(double step) {
  if (step == m_minimumStep) {
    return;
  }
  m_minimumStep = step;
  Q_EMIT accessibleChanged();
}

bool AccessibleElement::requestValue(double value) {
  // NaN is refused because std::clamp would let it through, and hasRange() ensures that the bounds
  // are in order, which std::clamp requires. With a range of 0 to 100, a request for 150 emits
  // 100.
  if (!isEnabled() || !hasRange() || std::isnan(value)) {
    return false;
  }
  Q_EMIT valueRequested(std::clamp(value, m_minimumValue, m_maximumValue));
  return true;
}

void AccessibleElement::setCurrent(bool current) {
  if (current == m_current) {
    return;
  }
  m_current = current;
  Q_EMIT accessibleChanged();
  // Sends nothing when the element has just stopped being current.
  tellCurrent();
}

void AccessibleElement::tellCurrent() {
  if (m_current && QAccessible::isActive()) {
    AccessibleEventFilter::tellAgain(this);
    // The desktop's bridge says the element took the focus and the one before lost it.
    QAccessibleEvent focused(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
  }
}

bool AccessibleElement::trigger(const QString& name) {
  // Names match exactly, including case, and a disabled element runs none.
  if (!isEnabled() || !m_actionNames.contains(name)) {
    return false;
  }
  Q_EMIT actionTriggered(name);
  return true;
}

} // namespace torvik
