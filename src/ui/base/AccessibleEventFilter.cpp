#include "ui/base/AccessibleEventFilter.h"

#include "ui/base/AtSpiStateEvents.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <utility>

namespace torvik::AccessibleEventFilter {

namespace {

// Qt keeps one handler of accessibility events for the process, on the thread of the views.
Receiver g_receiver = nullptr;
/// A list's taking of the keyboard, held to see whether its row's focus follows in the same turn.
QPointer<QQuickItem> g_heldList;
/// The held focus is being told: it passes.
bool g_releasing = false;
/// The element whose focus was told last in this turn of the event loop: a second focus event of it
/// in the same turn (a menu gives its first item the keyboard as it opens and again as it makes it
/// its current one) would have it said twice.
QPointer<QObject> g_focusedThisTurn;

void forgetTheTurnsFocus() {
  g_focusedThisTurn = nullptr;
}

void filter(QAccessibleEvent* event);

/// Whether the event says that a list that is heard as its selected row took the keyboard.
bool listTakingTheKeyboard(const QAccessibleEvent& event) {
  QObject* object = event.object();
  return event.type() == QAccessible::Focus && object != nullptr && object->isQuickItemType() &&
         object->property(kHeardAsItsRow).toBool();
}

/// The held list's focus, told after all where no row's focus came after it and it still has the
/// keyboard.
void releaseHeldList() {
  QQuickItem* list = std::exchange(g_heldList, nullptr);
  if (list == nullptr || !list->hasActiveFocus() || !QAccessible::isActive()) {
    return;
  }
  QAccessibleEvent focused(list, QAccessible::Focus);
  g_releasing = true;
  filter(&focused);
  g_releasing = false;
}

void filter(QAccessibleEvent* event) {
  if (event == nullptr || !passes(*event)) {
    return;
  }
  if (event->type() == QAccessible::Focus) {
    if (!g_releasing && listTakingTheKeyboard(*event)) {
      g_heldList = static_cast<QQuickItem*>(event->object());
      QMetaObject::invokeMethod(QCoreApplication::instance(), &releaseHeldList, Qt::QueuedConnection);
      return;
    }
    // A later focus, the list's row's or another control's, is what the keyboard did.
    g_heldList = nullptr;
    if (g_focusedThisTurn == event->object()) {
      return;
    }
    if (!g_focusedThisTurn) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), &forgetTheTurnsFocus, Qt::QueuedConnection);
    }
    g_focusedThisTurn = event->object();
  }
  if (g_receiver != nullptr) {
    g_receiver(event);
    return;
  }
  // Qt reaches the desktop's bridge only on its own path, the one a handler replaces: the event
  // takes that path once more with the filter out of the way.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&filter);
  // What Qt's bridge leaves out of the event goes after it.
  AtSpiStateEvents::sendDropped(*event);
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
