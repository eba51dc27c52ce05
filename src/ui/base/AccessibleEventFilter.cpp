#include "ui/base/AccessibleEventFilter.h"

#include "ui/base/AccessibleElementInterface.h"
#include "ui/base/AtSpiStateEvents.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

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
/// The element whose focus was told last, and when: its focus told again a moment later, with none
/// told between, is no move, unless it is asked for (`tellAgain`). A menu opened a second time
/// hands its control the keyboard back for a moment on the way to its first item (heard as a move
/// to the control, then to the item); a window that the window manager activates, deactivates and
/// activates again as another of the application's goes (a busy machine) tells its control each
/// time it turns active.
QPointer<QObject> g_toldLast;
QElapsedTimer g_toldLastAt;
QPointer<QObject> g_toldAgain;
/// How long after its telling a focus of the same element is the same move.
constexpr qint64 kSameMoveMs = 2000;

/// The window whose focus events are held while its keyboard is being placed, and the last one held.
QPointer<QWindow> g_holdingWindow;
QPointer<QObject> g_heldFocus;
/// Counts the holds, so that the deadline of an earlier one leaves a later one alone.
int g_hold = 0;

/// Whether the object is an element of that window, or the window itself.
bool isOf(QObject* object, const QWindow* window) {
  if (object == window) {
    return true;
  }
  return object != nullptr && object->isQuickItemType() &&
         static_cast<QQuickItem*>(object)->window() == window;
}

/// Whether the object is a Qt Quick item its view keeps out of the accessible tree (a control that
/// another element speaks for): Qt's own parts of it still tell their changes (a slider inside
/// such an element its position), which a screen reader would read without a name.
bool isIgnored(QObject* object) {
  if (object == nullptr || !object->isQuickItemType()) {
    return false;
  }
  const QObject* attached = AccessibleElementInterface::accessibleAttached(static_cast<QQuickItem*>(object));
  return attached != nullptr && attached->property("ignored").toBool();
}

/// Whether the element is what has the window's keyboard: the focused item, or the row a focused
/// list is heard as.
bool speaksForTheKeyboard(const QQuickWindow& window, QObject& element) {
  QQuickItem* focused = window.activeFocusItem();
  if (focused == nullptr || !element.isQuickItemType()) {
    return false;
  }
  if (focused == &element) {
    return true;
  }
  if (!focused->property(kHeardAsItsRow).toBool()) {
    return false;
  }
  for (QQuickItem* at = static_cast<QQuickItem&>(element).parentItem(); at != nullptr;
       at = at->parentItem()) {
    if (at == focused) {
      return true;
    }
  }
  return false;
}

/// Reads whether a Qt Quick item is complete, which the item tells only its own kind.
struct CompletionOf : QQuickItem {
  static bool of(const QQuickItem& item) { return (item.*(&CompletionOf::isComponentComplete))(); }
};

/// Whether the event is something an element says as it is being made, with the view around it (a
/// pane made anew, a row a list makes): its name, description, state and showing, which a screen
/// reader would ask it about one by one before it hears the move of the keyboard that made the
/// view, though nothing changed that it should say: it reads them when it comes to the element.
/// Qt Quick completes a made tree from the inside out, so an element is still being made while it
/// or any item around it is not complete. A focus move is never one of them.
bool isBeingMade(const QAccessibleEvent& event) {
  QObject* object = event.object();
  if (event.type() == QAccessible::Focus || object == nullptr || !object->isQuickItemType()) {
    return false;
  }
  for (const QQuickItem* at = static_cast<QQuickItem*>(object); at != nullptr; at = at->parentItem()) {
    if (!CompletionOf::of(*at)) {
      return true;
    }
  }
  return false;
}

/// Whether the event is a showing or hiding of an element of a row that shows only in its list's
/// sight (`kShowingFollowsTheList`).
bool showsWithTheList(const QAccessibleEvent& event) {
  if (event.type() != QAccessible::ObjectShow && event.type() != QAccessible::ObjectHide) {
    return false;
  }
  for (const QQuickItem* at = static_cast<QQuickItem*>(event.object()); at != nullptr;
       at = at->parentItem()) {
    if (at->property(kShowingFollowsTheList).toBool()) {
      return true;
    }
  }
  return false;
}

/// Reads whether an object is on its way out (its deletion asked for), which only QObject's own kind
/// may read.
struct DataOf : QObject {
  static bool going(const QObject& object) { return (object.*(&DataOf::d_ptr))->deleteLaterCalled; }
};

/// What an item told in this turn of the event loop that is held to its end.
enum class Held { showing, selection };
struct HeldChange {
  QPointer<QObject> object;
  Held change;
  bool operator==(const HeldChange& other) const { return object == other.object && change == other.change; }
};

/// Items that showed or hid, or were selected or unselected, in this turn of the event loop, told at
/// its end, as they are then, where they are still there: a list that narrows as a search is typed
/// hides the rows it lets go, and shows some for a moment, and destroys them before a screen reader
/// could ask what showed or hid (dozens of failed questions a keystroke); a long list that scrolls
/// to the row End selected destroys the row it unselected. One shown and hidden again in the turn
/// (an announcer saying new words) is told once, as it is at the end.
std::vector<HeldChange> g_held;

void filter(QAccessibleEvent* event);

void tell(QAccessibleEvent& event) {
  if (g_receiver != nullptr) {
    g_receiver(&event);
  } else {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(&event);
    QAccessible::installUpdateHandler(&filter);
    AtSpiStateEvents::sendDropped(event);
  }
}

void releaseHeld() {
  std::vector<HeldChange> held = std::exchange(g_held, {});
  for (std::size_t i = 0; i < held.size(); ++i) {
    const QPointer<QObject>& object = held[i].object;
    if (!object || DataOf::going(*object) || !QAccessible::isActive() ||
        std::find(held.begin() + static_cast<std::ptrdiff_t>(i) + 1, held.end(), held[i]) != held.end()) {
      continue;
    }
    const auto* item = static_cast<const QQuickItem*>(object.data());
    if (item->window() == nullptr) {
      continue;
    }
    if (held[i].change == Held::selection) {
      QAccessible::State selected;
      selected.selected = true;
      QAccessibleStateChangeEvent selection(object, selected);
      tell(selection);
    } else {
      QAccessibleEvent showing(object, item->isVisible() ? QAccessible::ObjectShow : QAccessible::ObjectHide);
      tell(showing);
    }
  }
}

/// Whether the event is an item's showing, hiding or change of selection, held to the end of the
/// turn (`g_held`).
bool held(const QAccessibleEvent& event) {
  QObject* object = event.object();
  if (object == nullptr || !object->isQuickItemType()) {
    return false;
  }
  Held change = Held::showing;
  if (event.type() == QAccessible::StateChanged &&
      static_cast<const QAccessibleStateChangeEvent&>(event).changedStates().selected) {
    change = Held::selection;
  } else if (event.type() != QAccessible::ObjectShow && event.type() != QAccessible::ObjectHide) {
    return false;
  }
  if (g_held.empty()) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &releaseHeld, Qt::QueuedConnection);
  }
  g_held.push_back({object, change});
  return true;
}

void forgetTheTurnsFocus() {
  g_focusedThisTurn = nullptr;
}

/// A row of such a list that became its current one, told at the end of the turn where it still is:
/// a column that makes only the rows near its view makes the row the keyboard goes to, then makes
/// it again as it scrolls there, and the first one is gone before a screen reader can ask it
/// anything.
QPointer<QObject> g_heldRow;

/// Whether the event says that a row of a list heard as its selected row took the keyboard.
bool rowTakingTheKeyboard(const QAccessibleEvent& event) {
  QObject* object = event.object();
  // A row heard as the focus while its list has the keyboard says so as its `current` one; a
  // control in the list that takes the keyboard itself (the fold) is told as it comes.
  if (event.type() != QAccessible::Focus || object == nullptr || !object->isQuickItemType() ||
      !object->property("current").toBool()) {
    return false;
  }
  for (QQuickItem* at = static_cast<QQuickItem*>(object)->parentItem(); at != nullptr;
       at = at->parentItem()) {
    if (at->property(kHeardAsItsRow).toBool()) {
      return true;
    }
  }
  return false;
}

/// The held row's focus, told where it is still there and still the current one.
void releaseHeldRow() {
  QObject* row = std::exchange(g_heldRow, nullptr);
  if (row == nullptr || !row->property("current").toBool() || !QAccessible::isActive()) {
    return;
  }
  QAccessibleEvent focused(row, QAccessible::Focus);
  g_releasing = true;
  filter(&focused);
  g_releasing = false;
}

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
  if (event == nullptr || !passes(*event) || held(*event)) {
    return;
  }
  if (event->type() == QAccessible::Focus) {
    if (g_holdingWindow && isOf(event->object(), g_holdingWindow)) {
      g_heldFocus = event->object();
      return;
    }
    // Another window has the keyboard, where it was on its way (the gallery a widget's menu led
    // to): the hold has nothing left to tell.
    if (g_holdingWindow && event->object() != nullptr && event->object()->isQuickItemType() &&
        static_cast<QQuickItem*>(event->object())->window() == QGuiApplication::focusWindow()) {
      g_holdingWindow = nullptr;
      g_heldFocus = nullptr;
    }
    if (!g_releasing && listTakingTheKeyboard(*event)) {
      g_heldList = static_cast<QQuickItem*>(event->object());
      QMetaObject::invokeMethod(QCoreApplication::instance(), &releaseHeldList, Qt::QueuedConnection);
      return;
    }
    if (!g_releasing && rowTakingTheKeyboard(*event)) {
      // The list's own focus is heard as this row's.
      g_heldList = nullptr;
      if (!g_heldRow) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &releaseHeldRow, Qt::QueuedConnection);
      }
      g_heldRow = event->object();
      return;
    }
    // A later focus, the list's row's or another control's, is what the keyboard did.
    g_heldList = nullptr;
    if (g_focusedThisTurn == event->object()) {
      return;
    }
    if (g_toldLast == event->object() && g_toldAgain != event->object() && g_toldLastAt.isValid() &&
        g_toldLastAt.elapsed() < kSameMoveMs) {
      return;
    }
    g_toldAgain = nullptr;
    g_toldLast = event->object();
    g_toldLastAt.start();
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

void holdFocus(QWindow* window, int ms) {
  g_holdingWindow = window;
  g_heldFocus = nullptr;
  const int hold = ++g_hold;
  QTimer::singleShot(ms, QCoreApplication::instance(), [hold] {
    if (hold == g_hold) {
      releaseFocus();
    }
  });
}

void releaseFocus() {
  QWindow* window = std::exchange(g_holdingWindow, nullptr);
  QObject* held = std::exchange(g_heldFocus, nullptr);
  if (window == nullptr || held == nullptr || !QAccessible::isActive() || !window->isActive()) {
    return;
  }
  const auto* quickWindow = qobject_cast<const QQuickWindow*>(window);
  if (!(held == window ? quickWindow == nullptr || quickWindow->activeFocusItem() == nullptr
                       : quickWindow != nullptr && speaksForTheKeyboard(*quickWindow, *held))) {
    return;
  }
  QAccessibleEvent focused(held, QAccessible::Focus);
  filter(&focused);
}

namespace {

/// Every shown notification (an announcer saying its words) in the item's tree.
void shownNotifications(QQuickItem* item, std::vector<QPointer<QObject>>& found) {
  if (item == nullptr || !item->isVisible()) {
    return;
  }
  const QObject* attached = AccessibleElementInterface::accessibleAttached(item);
  if (attached != nullptr && attached->property("role").toInt() == QAccessible::Notification) {
    found.emplace_back(item);
  }
  for (QQuickItem* child : item->childItems()) {
    shownNotifications(child, found);
  }
}

/// Turned on (the desktop's bridge reached a listening screen reader, seconds after the start on a
/// loaded machine): what was told before went nowhere, so the control with the keyboard and the
/// words being said are told now.
void tellWhatHolds() {
  if (!QAccessible::isActive()) {
    return;
  }
  for (QWindow* window : QGuiApplication::allWindows()) {
    auto* quickWindow = qobject_cast<QQuickWindow*>(window);
    if (quickWindow == nullptr || !quickWindow->isVisible()) {
      continue;
    }
    std::vector<QPointer<QObject>> shown;
    shownNotifications(quickWindow->contentItem(), shown);
    for (const QPointer<QObject>& notification : shown) {
      QAccessibleEvent showing(notification, QAccessible::ObjectShow);
      filter(&showing);
    }
    if (quickWindow == QGuiApplication::focusWindow() && quickWindow->activeFocusItem() != nullptr) {
      QAccessibleEvent focused(quickWindow->activeFocusItem(), QAccessible::Focus);
      filter(&focused);
    }
  }
}

class ActivationFollower final : public QAccessible::ActivationObserver {
public:
  void accessibilityActiveChanged(bool active) override {
    if (active) {
      // Once the bridge has finished turning on.
      QMetaObject::invokeMethod(QCoreApplication::instance(), &tellWhatHolds, Qt::QueuedConnection);
    }
  }
};

} // namespace

void install(Receiver receiver) {
  g_receiver = receiver;
  QAccessible::installUpdateHandler(&filter);
  static ActivationFollower follower;
  static bool following = false;
  if (!following) {
    following = true;
    QAccessible::installActivationObserver(&follower);
  }
}

void tellAgain(QObject* element) {
  g_toldAgain = element;
}

bool passes(const QAccessibleEvent& event) {
  QObject* object = event.object();
  // Asked of the object's own flag, not through its class: its most derived parts may be gone.
  if (object == nullptr || !object->isQuickItemType()) {
    return true;
  }
  return static_cast<QQuickItem*>(object)->window() != nullptr && !isIgnored(object) && !isBeingMade(event) &&
         !showsWithTheList(event);
}

} // namespace torvik::AccessibleEventFilter
