#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace torvik::test {

/// The object name of the item with the keyboard in that window, or "(none)".
inline QString focusedIn(QQuickWindow& window) {
  QQuickItem* item = window.activeFocusItem();
  return item != nullptr ? item->objectName() : QStringLiteral("(none)");
}

/// The window with the keyboard, or null.
inline QQuickWindow* keyboardWindow() {
  return qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
}

/// A key pressed where the keyboard is, as a user presses it: into whichever window has it now.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(keyboardWindow(), key, modifiers);
  QCoreApplication::processEvents();
}

/// The shown item of that name under `root`; none when none shows.
inline QQuickItem* shownNamed(QQuickItem* root, const QString& name) {
  for (QQuickItem* child : root->childItems()) {
    if (!child->isVisible()) {
      continue;
    }
    if (child->objectName() == name) {
      return child;
    }
    if (QQuickItem* found = shownNamed(child, name)) {
      return found;
    }
  }
  return nullptr;
}

} // namespace torvik::test
