#pragma once

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

namespace torvik::test {

/// Turns Qt's accessibility on for every item made so far, as a screen reader's bridge does when
/// it starts. On the offscreen platform accessibility never stays on, so Qt's controls made later
/// take their roles only when told again: the helpers below tell them before each look.
void activateAccessibility();

/// Listens to what the application tells assistive technology, as the desktop's bridge does once a
/// screen reader has registered for its events: each event's accessible, while it says it is
/// valid, is asked its role, states, texts, actions, box, parent and children, as the bridge asks
/// to send the event and the screen reader asks to speak it. Accessibility is on while it listens.
/// One at a time.
class ScreenReaderListener {
public:
  ScreenReaderListener();
  ~ScreenReaderListener();
  ScreenReaderListener(const ScreenReaderListener&) = delete;
  ScreenReaderListener& operator=(const ScreenReaderListener&) = delete;

  /// The events heard so far.
  int heard() const { return m_heard; }
  /// "role|name" of each accessible announced as taking the keyboard (a focus event, or a state
  /// change to focused), oldest first.
  QStringList focusAnnounced() const { return m_focus; }
  /// What a screen reader is told and says of it, oldest first, one entry an event:
  /// "focus role|name", "description role|name = text", "name role|name" and
  /// "value role|name = value". State changes are in `statesChanged`, notifications in `announced`.
  QStringList told() const { return m_told; }

  /// Each change of a fold's or a row's state heard, oldest first, as the desktop's bridge sends
  /// it: "expanded 1 " or "selected 0 " followed by the element's "role|name". A selection event
  /// is heard as the selected state it leaves, as the bridge sends it: a change sent both ways is
  /// heard twice.
  QStringList statesChanged() const { return m_states; }
  /// The names of the notifications shown, oldest first: what the application said to the reader.
  QStringList announced() const { return m_announced; }

private:
  static void hear(QAccessibleEvent* event);
  void read(QAccessibleEvent& event);
  void note(QAccessibleEvent& event, QAccessibleInterface& accessible);

  int m_heard = 0;
  QStringList m_focus;
  QStringList m_told;
  QStringList m_states;
  QStringList m_announced;
};

/// "role|name" of an accessible, as `ScreenReaderListener::focusAnnounced` and a screen reader say
/// it: the role's number.
QString roleAndName(QAccessibleInterface& accessible);

/// Visits the accessible tree under `accessible` depth first, as a screen reader walks it.
void walkAccessibles(QAccessibleInterface* accessible,
                     const std::function<void(QAccessibleInterface*)>& visit);

/// The accessible interface Qt offers assistive technology for an item.
QAccessibleInterface* accessibleOf(QQuickItem* item);

/// The names of the actions the item's accessible offers, in order: a screen reader activates a
/// control with the first.
QStringList actionsOf(QQuickItem* item);

/// Does the item's accessible action of that name, as a screen reader does; false when the
/// accessible does not offer it.
bool doAccessibleAction(QQuickItem* item, const QString& action = QAccessibleActionInterface::pressAction());

/// The first shown item in `root`'s window, `root` or inside it, whose accessible has that role
/// and name, as a screen reader finds it; none when there is none. A name ending in "*" matches
/// every name that starts with what comes before it.
QQuickItem* findAccessible(QQuickItem* root, QAccessible::Role role, const QString& name);

/// Every shown control of the window (its content and its open popups) that takes a click of a
/// mouse button whose accessible, its own or the nearest around it, does nothing with its first
/// action: neither the item's nor its `Accessible` attached object's handler takes that action.
/// Each described for the failure message.
QStringList clicksWithoutAnAction(QQuickWindow& window);

/// Every element of the window's accessible tree that is hidden (its item, its window, or out of
/// sight) and has no name: a screen reader walking the tree meets each as an empty stop. Each
/// described by its item and role.
QStringList hiddenWithoutAName(QQuickWindow& window);

/// Every element under `item`'s accessible (a menu's box), `item`'s own too, that shows and has
/// no name, but for separators: a screen reader stops there and has nothing to say. Each described
/// by its item and role.
QStringList shownWithoutANameUnder(QQuickItem* item);

/// The names of the elements of the window's accessible tree that say they have the keyboard
/// focus: one at most, never a container as well as the control inside it.
QStringList focusedAccessibles(QQuickWindow& window);

} // namespace torvik::test
