#include "ui/base/FocusChain.h"

#include "ui/base/AccessibleElementInterface.h"

#include <QQuickItem>

namespace torvik {

namespace {

bool isControl(const QQuickItem& item) {
  return item.activeFocusOnTab() && item.isVisible() && item.isEnabled();
}

/// Walks `at` and the items below it in the order Tab walks them (each item before its children,
/// children in their order) and returns the first control after `item` has been passed; `first`
/// keeps the first control seen.
QQuickItem* walk(QQuickItem* at, const QQuickItem* item, bool& passed, QQuickItem*& first) {
  for (QQuickItem* child : at->childItems()) {
    if (child == item) {
      // What lies below a control that is gone is gone with it.
      passed = true;
      continue;
    }
    if (isControl(*child)) {
      if (passed) {
        return child;
      }
      if (first == nullptr) {
        first = child;
      }
    }
    if (QQuickItem* found = walk(child, item, passed, first)) {
      return found;
    }
  }
  return nullptr;
}

/// Whether the control is called `key`: its spoken name, read without making an accessible of
/// an item that has none, or its object name.
bool isCalled(const QQuickItem& item, const QString& key) {
  const QObject* attached = AccessibleElementInterface::accessibleAttached(&item);
  return item.objectName() == key || (attached != nullptr && attached->property("name").toString() == key);
}

QQuickItem* findNamed(QQuickItem* at, const QString& key) {
  for (QQuickItem* child : at->childItems()) {
    if (!child->isVisible()) {
      continue;
    }
    if (isControl(*child) && isCalled(*child, key)) {
      return child;
    }
    if (QQuickItem* found = findNamed(child, key)) {
      return found;
    }
  }
  return nullptr;
}

} // namespace

FocusChain::FocusChain(QObject* parent) : QObject(parent) {}

QQuickItem* FocusChain::controlAfter(QQuickItem* item, QQuickItem* area) {
  if (area == nullptr) {
    return nullptr;
  }
  bool passed = item == area;
  QQuickItem* first = nullptr;
  QQuickItem* found = walk(area, item, passed, first);
  return found != nullptr ? found : first;
}

QQuickItem* FocusChain::controlNamed(QQuickItem* area, const QString& key) {
  return area != nullptr && !key.isEmpty() ? findNamed(area, key) : nullptr;
}

void FocusChain::placeBefore(QQuickItem* item, QQuickItem* next) {
  if (item != nullptr && next != nullptr && item != next && item->parentItem() != nullptr &&
      item->parentItem() == next->parentItem()) {
    item->stackBefore(next);
  }
}

} // namespace torvik
