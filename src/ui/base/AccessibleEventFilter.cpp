#include "ui/base/AccessibleEventFilter.h"

#include <QAccessible>
#include <QQuickItem>

namespace torvik::AccessibleEventFilter {

namespace {

// Qt keeps one handler of accessibility events for the process, on the thread of the views.
Receiver g_receiver = nullptr;

void filter(QAccessibleEvent* event);

void deliver(QAccessibleEvent* event) {
  if (g_receiver != nullptr) {
    g_receiver(event);
    return;
  }
  // Qt reaches the desktop's bridge only on its own path, the one a handler replaces: the event
  // takes that path once more with the filter out of the way.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&filter);
}

void filter(QAccessibleEvent* event) {
  if (event == nullptr || !passes(*event)) {
    return;
  }
  deliver(event);
  // Qt's AT-SPI bridge tells a screen reader of a state change only when it is of the checked,
  // focused, enabled or active state: a change of selection (a tab chosen, a row selected) is
  // told as the selection event, which it sends as the element's selected state.
  if (event->type() == QAccessible::StateChanged &&
      static_cast<const QAccessibleStateChangeEvent*>(event)->changedStates().selected) {
    if (QAccessibleInterface* accessible = event->accessibleInterface();
        accessible != nullptr && accessible->isValid()) {
      QAccessibleEvent selection(accessible, QAccessible::Selection);
      deliver(&selection);
    }
  }
}

} // namespace

void install(Receiver receiver) {
  g_receiver = receiver;
  QAccessible::installUpdateHandler(&filter);
}

bool passes(const QAccessibleEvent& event) {
  QObject* object = event.object();
  // Asked of the object's own flag, not through its class: its most derived parts may be gone.
  if (object == nullptr || !object->isQuickItemType()) {
    return true;
  }
  return static_cast<QQuickItem*>(object)->window() != nullptr;
}

} // namespace torvik::AccessibleEventFilter
