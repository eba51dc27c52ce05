#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace torvik {

/// Closes a tool tip, from C++, as soon as the item it explains leaves every window.
///
/// A tip waits out its delay on a timer of its own. When a view drops a row (a list's delegate),
/// the row's QML context goes before the row leaves its window, so no QML handler of the tip runs
/// any more, while its timer still would open it in no window at all until the row is deleted.
/// A connection made here still runs then.
class TipWindowGuard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* popup READ tip WRITE setTip NOTIFY tipChanged)

public:
  explicit TipWindowGuard(QObject* parent = nullptr);

  QObject* tip() const { return m_tip; }
  void setTip(QObject* tip);

Q_SIGNALS:
  void tipChanged();

private Q_SLOTS:
  /// Follows the item the tip belongs to (its `parent`).
  void watchItem();

private:
  void itemWindowChanged(QQuickWindow* window);

  QPointer<QObject> m_tip;
  QMetaObject::Connection m_windowWatch;
};

} // namespace torvik
