#include "ui/base/AccessibleElementInterface.h"

#include "ui/base/AccessibleElement.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace torvik {

namespace {

/// Whether QML marked the item `Accessible.ignored`: an interface made for it before still
/// answers, so its attached object is asked.
bool ignoredByQml(const QQuickItem* item) {
  const QObject* attached = AccessibleElementInterface::accessibleAttached(item);
  return attached != nullptr && attached->property("ignored").toBool();
}

/// The accessible of an item, unless it stands for an element that is going.
QAccessibleInterface* usableInterface(QObject* item) {
  QAccessibleInterface* found = QAccessible::queryAccessibleInterface(item);
  return found != nullptr && found->isValid() ? found : nullptr;
}

/// Whether the item is an element of the tree of its own. A hidden one without a name says
/// nothing and is left out, as an ignored one is.
bool isElement(QQuickItem* item) {
  if (ignoredByQml(item)) {
    return false;
  }
  QAccessibleInterface* element = usableInterface(item);
  return element != nullptr && (item->isVisible() || !element->text(QAccessible::Name).isEmpty());
}

/// Whether the keyboard focus, on `focused`, is the element's: on it, or on an item inside it
/// that has no element of its own between them.
bool speaksForFocus(const QQuickItem& element, QQuickItem* focused) {
  if (focused == nullptr || (focused != &element && !element.isAncestorOf(focused))) {
    return false;
  }
  for (QQuickItem* at = focused; at != nullptr && at != &element; at = at->parentItem()) {
    if (isElement(at)) {
      return false;
    }
  }
  return true;
}

/// The accessible items nearest below `item`, in the order of its children. An ignored item
/// stands for nothing of its own, as in Qt's own tree: the items below it are looked through.
void collectAccessible(QQuickItem* item, QList<QQuickItem*>& found) {
  for (QQuickItem* child : item->childItems()) {
    if (isElement(child)) {
      found.append(child);
    } else {
      collectAccessible(child, found);
    }
  }
}

} // namespace

QObject* AccessibleElementInterface::accessibleAttached(const QQuickItem* item) {
  // Read as a plain object, not through the QML engine: what it holds is the values its bindings
  // gave, whatever became of the context the item was made in.
  for (QObject* child : item->children()) {
    if (child->inherits("QQuickAccessibleAttached")) {
      return child;
    }
  }
  return nullptr;
}

QAccessibleInterface* AccessibleElementInterface::nearestAccessibleAbove(const QQuickItem* item) {
  QQuickWindow* window = item->window();
  for (QQuickItem* above = item->parentItem(); above != nullptr; above = above->parentItem()) {
    if (window != nullptr && above == window->contentItem()) {
      break;
    }
    if (QAccessibleInterface* found = usableInterface(above)) {
      return found;
    }
  }
  return window != nullptr ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

bool AccessibleElementInterface::isHidden(const QQuickItem* item) {
  const QQuickWindow* window = item != nullptr ? item->window() : nullptr;
  return window == nullptr || !window->isVisible() || !item->isVisible() || qFuzzyIsNull(item->opacity());
}

AccessibleElementInterface::AccessibleElementInterface(AccessibleElement* item) : QAccessibleObject(item) {}

QAccessibleInterface* AccessibleElementInterface::factory(const QString&, QObject* object) {
  // An element being destroyed may still be asked for while it hides: Qt's own element of an
  // item then stands for it, which reads nothing of what has gone.
  AccessibleElement* item = AccessibleElement::living(object);
  return item != nullptr ? new AccessibleElementInterface(item) : nullptr;
}

AccessibleElement* AccessibleElementInterface::item() const {
  return AccessibleElement::living(object());
}

bool AccessibleElementInterface::isValid() const {
  return item() != nullptr;
}

QVariant AccessibleElementInterface::attached(const char* name) const {
  AccessibleElement* owner = item();
  const QObject* attachedObject = owner != nullptr ? accessibleAttached(owner) : nullptr;
  return attachedObject != nullptr ? attachedObject->property(name) : QVariant();
}

QWindow* AccessibleElementInterface::window() const {
  return item() != nullptr ? item()->window() : nullptr;
}

QAccessibleInterface* AccessibleElementInterface::parent() const {
  AccessibleElement* owner = item();
  return owner != nullptr ? nearestAccessibleAbove(owner) : nullptr;
}

QList<QQuickItem*> AccessibleElementInterface::accessibleChildren() const {
  QList<QQuickItem*> found;
  if (item() != nullptr) {
    collectAccessible(item(), found);
  }
  return found;
}

QAccessibleInterface* AccessibleElementInterface::child(int index) const {
  const QList<QQuickItem*> children = accessibleChildren();
  return index >= 0 && index < children.size() ? usableInterface(children.at(index)) : nullptr;
}

int AccessibleElementInterface::childCount() const {
  return static_cast<int>(accessibleChildren().size());
}

int AccessibleElementInterface::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) {
    return -1;
  }
  return static_cast<int>(accessibleChildren().indexOf(qobject_cast<QQuickItem*>(child->object())));
}

QAccessibleInterface* AccessibleElementInterface::childAt(int x, int y) const {
  for (QQuickItem* child : accessibleChildren()) {
    QAccessibleInterface* found = usableInterface(child);
    if (found != nullptr && found->rect().contains(x, y)) {
      return found;
    }
  }
  return nullptr;
}

QString AccessibleElementInterface::text(QAccessible::Text kind) const {
  switch (kind) {
  case QAccessible::Name:
    return attached("name").toString();
  case QAccessible::Description: {
    // Qt's AT-SPI bridge carries a value only as a number: a value in words also stands as the
    // description where none is set, so that screen readers there say it too.
    const QString description = attached("description").toString();
    return description.isEmpty() && item() != nullptr ? item()->valueText() : description;
  }
  case QAccessible::Value:
    return item() != nullptr ? item()->valueText() : QString();
  default:
    return {};
  }
}

QAccessible::Role AccessibleElementInterface::role() const {
  bool ok = false;
  const int value = attached("role").toInt(&ok);
  return ok && value != 0 ? static_cast<QAccessible::Role>(value) : QAccessible::Client;
}

namespace {

/// The part of the window where an item can be seen: the window, cut down by every item above it
/// that clips what it holds (a list scrolled past the item).
QRectF seenArea(const QQuickItem& item, const QQuickWindow& window) {
  QRectF area(QPointF(0, 0), window.size());
  for (const QQuickItem* above = item.parentItem(); above != nullptr; above = above->parentItem()) {
    if (above->clip()) {
      area &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    }
  }
  return area;
}

} // namespace

QAccessible::State AccessibleElementInterface::state() const {
  QAccessible::State state;
  AccessibleElement* owner = item();
  // Selected or not whether it shows: a row selected while it is scrolled out of its list's sight
  // (Home, End, the page keys) is told selected as its selection is drawn, before it comes into
  // view, and was heard unselected.
  state.selected = attached("selected").toBool();
  state.selectable = state.selected || attached("selectable").toBool();
  if (isHidden(owner)) {
    state.invisible = true;
    return state;
  }
  QQuickWindow* window = owner->window();
  const QRectF box = owner->mapRectToScene(QRectF(0, 0, owner->width(), owner->height()));
  // Out of the window, or scrolled out of a list: off the screen, and not shown, which is what a
  // screen reader asks (the desktop's bridge carries only whether an element shows).
  state.offscreen = !box.intersects(seenArea(*owner, *window));
  state.invisible = state.offscreen;
  state.disabled = !owner->isEnabled();
  // The keyboard focus may sit on an item inside that this element speaks for, or with a list
  // that holds the element as its current row; a control inside with an element of its own is
  // the focused one, not this container too.
  state.focused = owner->current() || speaksForFocus(*owner, window->activeFocusItem());
  state.focusable = state.focused || owner->activeFocusOnTab();
  state.checkable = attached("checkable").toBool();
  state.checked = state.checkable && attached("checked").toBool();
  state.expandable = owner->expandable();
  state.expanded = owner->expandable() && owner->expanded();
  state.collapsed = owner->expandable() && !owner->expanded();
  return state;
}

QRect AccessibleElementInterface::screenRect(const QQuickItem* item) {
  QQuickWindow* window = item != nullptr ? item->window() : nullptr;
  if (window == nullptr) {
    return {};
  }
  const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  return box.toAlignedRect().translated(window->mapToGlobal(QPoint(0, 0)));
}

QRect AccessibleElementInterface::rect() const {
  return screenRect(item());
}

void* AccessibleElementInterface::interface_cast(QAccessible::InterfaceType kind) {
  if (kind == QAccessible::ActionInterface) {
    return static_cast<QAccessibleActionInterface*>(this);
  }
  if (kind == QAccessible::ValueInterface && item() != nullptr && item()->hasRange()) {
    return static_cast<QAccessibleValueInterface*>(this);
  }
  return QAccessibleObject::interface_cast(kind);
}

QStringList AccessibleElementInterface::actionNames() const {
  AccessibleElement* owner = item();
  return owner != nullptr && owner->isEnabled() ? owner->actionNames() : QStringList();
}

void AccessibleElementInterface::doAction(const QString& name) {
  if (AccessibleElement* owner = item()) {
    owner->trigger(name);
  }
}

QStringList AccessibleElementInterface::keyBindingsForAction(const QString&) const {
  return {};
}

QVariant AccessibleElementInterface::currentValue() const {
  return item() != nullptr ? QVariant(item()->currentValue()) : QVariant();
}

void AccessibleElementInterface::setCurrentValue(const QVariant& value) {
  bool ok = false;
  const double wanted = value.toDouble(&ok);
  if (AccessibleElement* owner = item(); owner != nullptr && ok) {
    owner->requestValue(wanted);
  }
}

QVariant AccessibleElementInterface::maximumValue() const {
  return item() != nullptr ? QVariant(item()->maximumValue()) : QVariant();
}

QVariant AccessibleElementInterface::minimumValue() const {
  return item() != nullptr ? QVariant(item()->minimumValue()) : QVariant();
}

QVariant AccessibleElementInterface::minimumStepSize() const {
  return item() != nullptr ? QVariant(item()->minimumStep()) : QVariant();
}

} // namespace torvik
