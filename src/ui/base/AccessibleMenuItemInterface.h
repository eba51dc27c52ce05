#pragma once

#include <QAccessibleObject>

class QQuickItem;

namespace torvik {

/// The accessible element of a menu item (`PlainMenuItem`): its name, description and states as Qt
/// Quick's own element gives them, with its press as its first action. Qt's element lists the
/// focus first for every item the keys may reach, as the keys walking a menu need, and assistive
/// technology runs the first action when the user activates an item, which then only took the
/// focus. It reads nothing of the QML side: the name and description come from the item's
/// `Accessible` attached object, the rest from the item itself.
class AccessibleMenuItemInterface final : public QAccessibleObject, public QAccessibleActionInterface {
public:
  explicit AccessibleMenuItemInterface(QQuickItem* item);

  /// The factory that `QAccessible::installFactory` takes: this element for a menu item.
  static QAccessibleInterface* factory(const QString& className, QObject* object);

  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override;
  QAccessible::Role role() const override { return QAccessible::MenuItem; }
  QAccessible::State state() const override;
  QRect rect() const override;
  void* interface_cast(QAccessible::InterfaceType kind) override;

  QStringList actionNames() const override;
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString& name) const override;

private:
  QQuickItem* item() const;
  /// The item's `Accessible` attached object; none while it has none.
  QObject* attached() const;
};

} // namespace torvik
