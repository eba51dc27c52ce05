#pragma once

#include <QAccessibleObject>
#include <QPointer>

class QQuickItem;

namespace torvik {

class AccessibleElement;

/// The accessible element of an `AccessibleElement`: the role, name and description its QML
/// sets through `Accessible`, its value in words and, on a range, as a number, its box on the
/// screen, the accessible items inside it as its children, and its named actions. Qt Quick's own element of
/// an item is not public, so this one stands in for it and keeps to what it does for the tree: parents and
/// children are the nearest items that are accessible themselves.
class AccessibleElementInterface final : public QAccessibleObject,
                                         public QAccessibleActionInterface,
                                         public QAccessibleValueInterface {
public:
  explicit AccessibleElementInterface(AccessibleElement* item);

  /// The factory that `QAccessible::installFactory` takes: this element for an AccessibleElement.
  static QAccessibleInterface* factory(const QString& className, QObject* object);
  /// Where `item` lies on the screen, as assistive technology reads a box; empty in no window.
  static QRect screenRect(const QQuickItem* item);
  /// The item's `Accessible` attached object, which QML makes a child of the item; null when QML
  /// set nothing of it.
  static QObject* accessibleAttached(const QQuickItem* item);
  /// The accessible of the nearest item above `item` that has a usable one, as in Qt's own tree;
  /// the window's when none lies below its content item.
  static QAccessibleInterface* nearestAccessibleAbove(const QQuickItem* item);
  /// Whether `item` cannot be seen at all: in no window, in a hidden one, hidden or see-through.
  static bool isHidden(const QQuickItem* item);

  /// False once the element's own part is destroyed: nothing is read of it then.
  bool isValid() const override;
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QString text(QAccessible::Text kind) const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QRect rect() const override;
  void* interface_cast(QAccessible::InterfaceType kind) override;

  QStringList actionNames() const override;
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString& name) const override;

  QVariant currentValue() const override;
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override;

private:
  /// The element, while its own part lives; null once it is being destroyed.
  AccessibleElement* item() const;
  /// A property of the item's `Accessible` attached object ("name", "role", …).
  QVariant attached(const char* name) const;
  QList<QQuickItem*> accessibleChildren() const;
};

} // namespace torvik
