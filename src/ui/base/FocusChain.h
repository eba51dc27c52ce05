#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace torvik {

/// The controls of a view in the order Tab walks them, for the views that move the keyboard
/// themselves when the control that has it goes (Qt leaves it on the hidden control).
class FocusChain final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

public:
  explicit FocusChain(QObject* parent = nullptr);

  /// The first control inside `area` (shown, enabled and reached by Tab) that comes after `item`
  /// in the order Tab walks, round to the first; null when `area` holds none. `item` may be hidden
  /// or disabled, as a control that has just gone is, or `area` itself for the first control; one
  /// no longer inside `area` gives the first control.
  Q_INVOKABLE static QQuickItem* controlAfter(QQuickItem* item, QQuickItem* area);
  /// The first control inside `area` in the order Tab walks whose accessible name (as its QML
  /// sets it) or object name is `key`; null when none is, or `key` is empty.
  Q_INVOKABLE static QQuickItem* controlNamed(QQuickItem* area, const QString& key);
  /// Puts `item` just before its sibling `next` among their parent's children, which is where Tab
  /// walks it (and where it is drawn, under `next`): for a view whose items are made out of order.
  /// Nothing when the two are not siblings.
  Q_INVOKABLE static void placeBefore(QQuickItem* item, QQuickItem* next);
};

} // namespace torvik
