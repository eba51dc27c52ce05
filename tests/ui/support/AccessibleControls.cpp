#include "support/AccessibleControls.h"

#include "ui/base/AccessibleElement.h"
#include "ui/base/AccessibleEventFilter.h"

#include <QMetaMethod>
#include <QSet>
#include <functional>

// Qt's platform accessibility. Qt hands its events to an update handler only while the platform's
// accessibility is on, and the offscreen platform keeps Qt's plain one, which no bridge turns on.
// Qt installs no private headers here: these declare the members the listener uses, as Qt 6's
// own headers do (the integration's is virtual there; offscreen keeps the base one called here).
class QPlatformAccessibility {
public:
  void setActive(bool active);
};
class QPlatformIntegration {
public:
  QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
  static QPlatformIntegration* platform_integration;
};

namespace torvik::test {

void activateAccessibility() {
  QAccessible::setActive(true);
}

namespace {

ScreenReaderListener* g_listening = nullptr;

} // namespace

namespace {

/// Turns the platform's accessibility on or off, as the desktop's bridge does when a screen
/// reader comes and goes.
void setPlatformAccessibility(bool active) {
  QPlatformIntegration* integration = QGuiApplicationPrivate::platform_integration;
  if (QPlatformAccessibility* accessibility =
          integration != nullptr ? integration->accessibility() : nullptr) {
    accessibility->setActive(active);
  }
}

} // namespace

ScreenReaderListener::ScreenReaderListener() {
  Q_ASSERT(g_listening == nullptr);
  g_listening = this;
  // It stands where the desktop's bridge stands: behind the application's filter.
  AccessibleEventFilter::install(&ScreenReaderListener::hear);
  setPlatformAccessibility(true);
}

ScreenReaderListener::~ScreenReaderListener() {
  setPlatformAccessibility(false);
  AccessibleEventFilter::install();
  g_listening = nullptr;
  // Qt's controls keep the roles they took while it was on; those made later take theirs when
  // told again, as the helpers here tell them.
  activateAccessibility();
}

void ScreenReaderListener::hear(QAccessibleEvent* event) {
  if (g_listening != nullptr && event != nullptr) {
    g_listening->read(*event);
  }
}

QString roleAndName(QAccessibleInterface& accessible) {
  return QString::number(accessible.role()) + QLatin1Char('|') + accessible.text(QAccessible::Name);
}

void ScreenReaderListener::read(QAccessibleEvent& event) {
  ++m_heard;
  QAccessibleInterface* accessible = event.accessibleInterface();
  // The bridge sends nothing of an element that says it is gone.
  if (accessible == nullptr || !accessible->isValid()) {
    return;
  }
  const QAccessible::State state = accessible->state();
  accessible->text(QAccessible::Description);
  accessible->text(QAccessible::Value);
  accessible->rect();
  accessible->window();
  if (QAccessibleActionInterface* actions = accessible->actionInterface()) {
    actions->actionNames();
  }
  if (QAccessibleInterface* parent = accessible->parent(); parent != nullptr && parent->isValid()) {
    parent->role();
    parent->indexOfChild(accessible);
  }
  for (int i = 0; i < accessible->childCount(); ++i) {
    if (QAccessibleInterface* child = accessible->child(i); child != nullptr && child->isValid()) {
      child->role();
    }
  }
  const bool focusGained =
      event.type() == QAccessible::Focus ||
      (event.type() == QAccessible::StateChanged &&
       static_cast<QAccessibleStateChangeEvent&>(event).changedStates().focused && state.focused);
  if (focusGained) {
    m_focus.append(roleAndName(*accessible));
  }
  note(event, *accessible);
}

void ScreenReaderListener::note(QAccessibleEvent& event, QAccessibleInterface& accessible) {
  const QString source = roleAndName(accessible);
  const QAccessible::State now = accessible.state();
  const auto noteState = [&](const char* state, bool on) {
    m_states.append(QString::fromLatin1(state) + (on ? QStringLiteral(" 1 ") : QStringLiteral(" 0 ")) +
                    source);
  };
  switch (event.type()) {
  case QAccessible::Focus:
    m_told.append(QStringLiteral("focus ") + source);
    break;
  case QAccessible::StateChanged: {
    const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent&>(event).changedStates();
    if ((changed.expanded || changed.collapsed) && now.expandable) {
      noteState("expanded", now.expanded);
    }
    if (changed.selected) {
      noteState("selected", now.selected);
    }
    break;
  }
  case QAccessible::Selection:
  case QAccessible::SelectionAdd:
  case QAccessible::SelectionRemove:
    noteState("selected", now.selected);
    break;
  case QAccessible::ObjectShow:
    if (accessible.role() == QAccessible::Notification) {
      m_announced.append(accessible.text(QAccessible::Name));
    }
    break;
  case QAccessible::DescriptionChanged:
    m_told.append(QStringLiteral("description ") + source + QStringLiteral(" = ") +
                  accessible.text(QAccessible::Description));
    break;
  case QAccessible::NameChanged:
    m_told.append(QStringLiteral("name ") + source);
    break;
  case QAccessible::ValueChanged: {
    QAccessibleValueInterface* value = accessible.valueInterface();
    m_told.append(QStringLiteral("value ") + source + QStringLiteral(" = ") +
                  (value != nullptr ? value->currentValue().toString() : QString()));
    break;
  }
  default:
    break;
  }
}

QAccessibleInterface* accessibleOf(QQuickItem* item) {
  return item != nullptr ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

QStringList actionsOf(QQuickItem* item) {
  QAccessibleInterface* accessible = accessibleOf(item);
  QAccessibleActionInterface* actions = accessible != nullptr ? accessible->actionInterface() : nullptr;
  return actions != nullptr ? actions->actionNames() : QStringList();
}

bool doAccessibleAction(QQuickItem* item, const QString& action) {
  QAccessibleInterface* accessible = accessibleOf(item);
  QAccessibleActionInterface* actions = accessible != nullptr ? accessible->actionInterface() : nullptr;
  if (actions == nullptr || !actions->actionNames().contains(action)) {
    return false;
  }
  actions->doAction(action);
  return true;
}

void walkAccessibles(QAccessibleInterface* accessible,
                     const std::function<void(QAccessibleInterface*)>& visit) {
  if (accessible == nullptr) {
    return;
  }
  visit(accessible);
  for (int i = 0; i < accessible->childCount(); ++i) {
    walkAccessibles(accessible->child(i), visit);
  }
}

namespace {

/// Whether the item takes a click: an enabled mouse area that takes a button, or an enabled button
/// of Qt's controls.
bool takesClicks(const QQuickItem* item) {
  // A mouse area has an "enabled" of its own, which the item's does not tell.
  if (!item->isEnabled() || !item->property("enabled").toBool()) {
    return false;
  }
  return item->inherits("QQuickAbstractButton") ||
         (item->inherits("QQuickMouseArea") && item->property("acceptedButtons").toInt() != Qt::NoButton);
}

void collectClickables(QQuickItem* item, QList<QQuickItem*>& found) {
  if (!item->isVisible()) {
    return;
  }
  if (takesClicks(item)) {
    found.append(item);
  }
  for (QQuickItem* child : item->childItems()) {
    collectClickables(child, found);
  }
}

/// QObject tells only itself and its subclasses whether a signal has a handler (QML's included);
/// a subclass of ours names the member, so that any object can be asked.
struct SignalHandlers : QObject {
  static bool any(const QObject& object, const QMetaMethod& signal) {
    return (object.*(&SignalHandlers::isSignalConnected))(signal);
  }
};

bool connected(const QObject& object, const char* signature) {
  const int index = object.metaObject()->indexOfSignal(signature);
  return index >= 0 && SignalHandlers::any(object, object.metaObject()->method(index));
}

/// Whether something of the item's takes that action: the handler of an AccessibleElement's named
/// actions, or of the action's signal on the item's `Accessible` attached object. Qt lists a press
/// for a button, and a toggle for a check box, whether anything takes it or not.
bool handles(const QQuickItem* item, const QString& action) {
  if (const auto* element = qobject_cast<const AccessibleElement*>(item)) {
    return element->actionNames().contains(action) && connected(*element, "actionTriggered(QString)");
  }
  const char* signal = action == QAccessibleActionInterface::pressAction()      ? "pressAction()"
                       : action == QAccessibleActionInterface::toggleAction()   ? "toggleAction()"
                       : action == QAccessibleActionInterface::increaseAction() ? "increaseAction()"
                       : action == QAccessibleActionInterface::decreaseAction() ? "decreaseAction()"
                                                                                : nullptr;
  if (signal == nullptr) {
    return false;
  }
  for (const QObject* child : item->children()) {
    if (child->inherits("QQuickAccessibleAttached") && connected(*child, signal)) {
      return true;
    }
  }
  return false;
}

QString describe(const QQuickItem* item) {
  const QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                    : item->objectName();
  const QQuickItem* parent = item->parentItem();
  return parent != nullptr && !parent->objectName().isEmpty() ? parent->objectName() + QLatin1Char('/') + name
                                                              : name;
}

} // namespace

QQuickItem* findAccessible(QQuickItem* root, QAccessible::Role role, const QString& name) {
  if (root == nullptr || root->window() == nullptr) {
    return nullptr;
  }
  activateAccessibility();
  QQuickItem* found = nullptr;
  // Walked from the window: the accessible tree holds only the items that say what they are.
  walkAccessibles(QAccessible::queryAccessibleInterface(root->window()),
                  [&](QAccessibleInterface* accessible) {
                    auto* item = qobject_cast<QQuickItem*>(accessible->object());
                    const QString spoken = accessible->text(QAccessible::Name);
                    const bool named =
                        name.endsWith(QLatin1Char('*')) ? spoken.startsWith(name.chopped(1)) : spoken == name;
                    if (found == nullptr && item != nullptr && (item == root || root->isAncestorOf(item)) &&
                        accessible->role() == role && named && !accessible->state().invisible) {
                      found = item;
                    }
                  });
  return found;
}

QStringList hiddenWithoutAName(QQuickWindow& window) {
  activateAccessibility();
  QStringList found;
  walkAccessibles(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* accessible) {
    const auto* item = qobject_cast<const QQuickItem*>(accessible->object());
    const bool hidden = item != nullptr && (!item->isVisible() || accessible->state().invisible);
    if (hidden && accessible->text(QAccessible::Name).isEmpty()) {
      found.append(describe(item) + QStringLiteral(" (role ") + QString::number(accessible->role()) +
                   QLatin1Char(')'));
    }
  });
  return found;
}

QStringList shownWithoutANameUnder(QQuickItem* item) {
  activateAccessibility();
  QStringList found;
  walkAccessibles(accessibleOf(item), [&](QAccessibleInterface* accessible) {
    const auto* shown = qobject_cast<const QQuickItem*>(accessible->object());
    if (accessible->role() != QAccessible::Separator && !accessible->state().invisible &&
        accessible->text(QAccessible::Name).isEmpty()) {
      found.append((shown != nullptr ? describe(shown) : QStringLiteral("(no item)")) +
                   QStringLiteral(" (role ") + QString::number(accessible->role()) + QLatin1Char(')'));
    }
  });
  return found;
}

QStringList focusedAccessibles(QQuickWindow& window) {
  activateAccessibility();
  QStringList found;
  walkAccessibles(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* accessible) {
    if (accessible->object() != &window && accessible->state().focused) {
      found.append(accessible->text(QAccessible::Name));
    }
  });
  return found;
}

QStringList clicksWithoutAnAction(QQuickWindow& window) {
  activateAccessibility();
  QSet<const QQuickItem*> accessibleItems;
  walkAccessibles(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* accessible) {
    if (const auto* item = qobject_cast<const QQuickItem*>(accessible->object())) {
      accessibleItems.insert(item);
    }
  });
  QList<QQuickItem*> clickables;
  collectClickables(window.contentItem(), clickables);
  QStringList missing;
  for (QQuickItem* clickable : clickables) {
    QQuickItem* holder = clickable;
    while (holder != nullptr && !accessibleItems.contains(holder)) {
      holder = holder->parentItem();
    }
    if (holder == nullptr || holder == window.contentItem()) {
      missing.append(describe(clickable) + QStringLiteral(" (no accessible)"));
      continue;
    }
    const QStringList actions = actionsOf(holder);
    const QString first = actions.value(0);
    if (actions.isEmpty() || !handles(holder, first)) {
      missing.append(describe(clickable) + QStringLiteral(" in ") + describe(holder) + QStringLiteral(" \"") +
                     accessibleOf(holder)->text(QAccessible::Name) + QStringLiteral("\" [") +
                     actions.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
  }
  return missing;
}

} // namespace torvik::test
