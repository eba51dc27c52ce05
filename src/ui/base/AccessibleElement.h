#pragma once

#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// An item that is one accessible element with what Qt Quick's own elements cannot carry:
/// actions of its own words ("Copy Path", …), a value in words ("15 min") beside the number it
/// stands for, which assistive technology may also set, and an expanded or collapsed state. Its
/// role, name and description come from its `Accessible` properties as any item's do.
/// `UiSetup::configureApplication` lets assistive technology find these items.
class AccessibleElement : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  /// The actions offered, in order; none offers no action.
  Q_PROPERTY(QStringList actionNames READ actionNames WRITE setActionNames NOTIFY accessibleChanged)
  /// The value as assistive technology says it; empty for none.
  Q_PROPERTY(QString valueText READ valueText WRITE setValueText NOTIFY accessibleChanged)
  /// The element opens and closes (a fold): assistive technology hears it expanded or collapsed.
  Q_PROPERTY(bool expandable READ expandable WRITE setExpandable NOTIFY accessibleChanged)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY accessibleChanged)
  /// A value on a range (a slider's): the element offers it, and takes a new one, only while the
  /// range is not empty (`maximumValue` above `minimumValue`).
  Q_PROPERTY(double currentValue READ currentValue WRITE setCurrentValue NOTIFY accessibleChanged)
  Q_PROPERTY(double minimumValue READ minimumValue WRITE setMinimumValue NOTIFY accessibleChanged)
  Q_PROPERTY(double maximumValue READ maximumValue WRITE setMaximumValue NOTIFY accessibleChanged)
  /// The smallest change that means something; 0 for any.
  Q_PROPERTY(double minimumStep READ minimumStep WRITE setMinimumStep NOTIFY accessibleChanged)
  /// The element is where the keyboard is inside a control that keeps the focus itself (the
  /// selected row of a list that has the keyboard, which the arrow keys move): assistive
  /// technology hears it focused, and hears it take the focus when it becomes so, as it hears the
  /// current row of Qt's own item views.
  Q_PROPERTY(bool current READ current WRITE setCurrent NOTIFY accessibleChanged)

public:
  explicit AccessibleElement(QQuickItem* parent = nullptr);
  ~AccessibleElement() override;

  /// The element `object` is, while its own part lives; null for any other object, and for an
  /// element being destroyed. QQuickItem's destructor still tells assistive technology that the
  /// item hides, after this part is gone, and what a screen reader asks then must not reach it.
  static AccessibleElement* living(QObject* object);

  QStringList actionNames() const { return m_actionNames; }
  void setActionNames(const QStringList& names);
  QString valueText() const { return m_valueText; }
  void setValueText(const QString& text);
  bool expandable() const { return m_expandable; }
  void setExpandable(bool expandable);
  bool expanded() const { return m_expanded; }
  void setExpanded(bool expanded);
  double currentValue() const { return m_currentValue; }
  void setCurrentValue(double value);
  double minimumValue() const { return m_minimumValue; }
  void setMinimumValue(double value);
  double maximumValue() const { return m_maximumValue; }
  void setMaximumValue(double value);
  double minimumStep() const { return m_minimumStep; }
  void setMinimumStep(double step);
  /// Whether the element has a value on a range.
  bool hasRange() const { return m_maximumValue > m_minimumValue; }
  bool current() const { return m_current; }
  void setCurrent(bool current);
  /// Says again that the element has the focus, where it is current: the keyboard stayed on it
  /// while what stood beside it went (the card closed by Escape), and the user is told where it is.
  Q_INVOKABLE void tellCurrent();

  /// Runs the action of that name when the item offers it and is enabled; true when it ran.
  bool trigger(const QString& name);
  /// Asks for a new value, kept within the range, when the item has one and is enabled; true
  /// when it asked. The QML decides what the value becomes.
  bool requestValue(double value);

Q_SIGNALS:
  void accessibleChanged();
  /// Assistive technology ran the action of that name.
  void actionTriggered(const QString& name);
  /// Assistive technology asked for that value, within the range.
  void valueRequested(double value);

private:
  QStringList m_actionNames;
  QString m_valueText;
  bool m_expandable = false;
  bool m_expanded = false;
  double m_currentValue = 0;
  double m_minimumValue = 0;
  double m_maximumValue = 0;
  double m_minimumStep = 0;
  bool m_current = false;
};

} // namespace torvik
