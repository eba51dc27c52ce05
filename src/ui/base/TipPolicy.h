#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// Which tool tips may show: one at a time, the innermost where tips of nested items (a row and a
/// button in it) would show together, and none while a menu is open, as a menu opening takes the
/// pointer's attention, nor after a turn of the wheel (the rows move from under a tip). Every
/// `PlainToolTip` and `PlainMenu` reports to it.
class TipPolicy final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  /// A menu is open: no tip shows.
  Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuOpenChanged)

public:
  explicit TipPolicy(QObject* parent = nullptr);

  bool menuOpen() const { return !m_menus.isEmpty(); }

  /// A tip has opened: the tip shown before closes, or this one does where its item holds that
  /// one's (the tip of what lies under the pointer most closely stays), or while a menu is open.
  Q_INVOKABLE void tipOpened(QObject* tip);
  /// A menu opens: every tip closes, those waiting out their delay too. The menu counts as open
  /// until it sends `closed()` or goes.
  Q_INVOKABLE void menuOpened(QObject* menu);

protected:
  /// Closes every tip at a turn of the wheel.
  bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
  void menuOpenChanged();
  /// Every tip closes.
  void closeTips();

private Q_SLOTS:
  /// The menu that sent it has closed.
  void senderClosed();

private:
  void menuClosed(QObject* menu);

  QPointer<QObject> m_shown;
  QList<QObject*> m_menus;
};

} // namespace torvik
