/*
 * Answers assistive technology about one Quick menu item by reading the item afresh on each call,
 * so nothing is cached here. The factory decides which objects get such an element. After that,
 * names and descriptions come through the attached object, states from the item's own properties,
 * and the parent and screen rectangle from helpers of AccessibleElementInterface. Listing actions
 * and running them share the same enabled check.
 */
#include "ui/base/AccessibleMenuItemInterface.h"

#include "ui/base/AccessibleElementInterface.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace torvik {

AccessibleMenuItemInterface::AccessibleMenuItemInterface(QQuickItem* item) : QAccessibleObject(item) {}

// Null for an object of another kind lets Qt try its other factories. The class is matched by name
// through the meta-object, so types derived from it are accepted too.
QAccessibleInterface* AccessibleMenuItemInterface::factory(const QString&, QObject* object) {
  auto* item = qobject_cast<QQuickItem*>(object);
  return item != nullptr && item->inherits("QQuickMenuItem") ? new AccessibleMenuItemInterface(item)
                                                             : nullptr;
}

// The cast holds because the constructor takes only a QQuickItem. QAccessibleObject tracks its
// object weakly, so this turns null once the item is destroyed.
QQuickItem* AccessibleMenuItemInterface::item() const {
  return static_cast<QQuickItem*>(object());
}

QObject* AccessibleMenuItemInterface::attached() const {
  QQuickItem* owner = item();
  return owner != nullptr ? AccessibleElementInterface::accessibleAttached(owner) : nullptr;
}

QWindow* AccessibleMenuItemInterface::window() const {
  return item() != nullptr ? item()->window() : nullptr;
}

QAccessibleInterface* AccessibleMenuItemInterface::parent() const {
  // The nearest item above that is an element (the menu).
  QQuickItem* owner = item();
  return owner != nullptr ? AccessibleElementInterface::nearestAccessibleAbove(owner) : nullptr;
}

QString AccessibleMenuItemInterface::text(QAccessible::Text kind) const {
  QObject* accessible = attached();
  switch (kind) {
  case QAccessible::Name: {
    const QString name = accessible != nullptr ? accessible->property("name").toString() : QString();
    // An empty accessible name falls back to the item's visible label: no name with the text
    // "Copy" is read as "Copy".
    return name.isEmpty() && item() != nullptr ? item()->property("text").toString() : name;
  }
  case QAccessible::Description:
    return accessible != nullptr ? accessible->property("description").toString() : QString();
  default:
    return {};
  }
}

QAccessible::State AccessibleMenuItemInterface::state() const {
  QAccessible::State state;
  QQuickItem* owner = item();
  // A hidden item reports invisible alone; none of its other states are read.
  if (AccessibleElementInterface::isHidden(owner)) {
    state.invisible = true;
    return state;
  }
  state.disabled = !owner->isEnabled();
  state.focusable = true;
  state.focused = owner->hasActiveFocus();
  state.checkable = owner->property("checkable").toBool();
  state.checked = state.checkable && owner->property("checked").toBool();
  // A missing property converts to a null pointer, so an item with neither submenu reports no
  // popup.
  state.hasPopup = owner->property("subMenu").value<QObject*>() != nullptr ||
                   owner->property("windowSubMenu").value<QObject*>() != nullptr;
  return state;
}

QRect AccessibleMenuItemInterface::rect() const {
  return AccessibleElementInterface::screenRect(item());
}

void* AccessibleMenuItemInterface::interface_cast(QAccessible::InterfaceType kind) {
  if (kind == QAccessible::ActionInterface) {
    // The cast to the second base is needed: its address differs from `this`, and a void pointer
    // cannot be adjusted later.
    return static_cast<QAccessibleActionInterface*>(this);
  }
  return QAccessibleObject::interface_cast(kind);
}

QStringList AccessibleMenuItemInterface::actionNames() const {
  QQuickItem* owner = item();
  if (owner == nullptr || !owner->isEnabled()) {
    return {};
  }
  return {pressAction(), setFocusAction()};
}

void AccessibleMenuItemInterface::doAction(const QString& name) {
  QQuickItem* owner = item();
  // Checked again here, as the item may have been disabled or destroyed since its actions were
  // listed.
  if (owner == nullptr || !owner->isEnabled()) {
    return;
  }
  if (name == pressAction()) {
    // The item's own handler of a press (PlainMenuItem's chooses the item, as a click does).
    if (QObject* accessible = attached()) {
      QMetaObject::invokeMethod(accessible, "pressAction");
    }
  } else if (name == setFocusAction()) {
    owner->forceActiveFocus(Qt::OtherFocusReason);
  }
}

QStringList AccessibleMenuItemInterface::keyBindingsForAction(const QString&) const {
  return {};
}

} // namespace torvik
