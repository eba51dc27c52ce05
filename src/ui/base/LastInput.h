#pragma once

#include <QObject>

class QWindow;
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// Whether the user's last press in the application was a key's or the pointer's: a control that the
/// keyboard comes back to after a press of the pointer (a menu closed by a press outside it) shows
/// no focus ring, which tells where the keys act.
class LastInput final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  /// The last press was a key's, or nothing was pressed yet; false after a press of the pointer,
  /// a touch or a pen.
  Q_PROPERTY(bool byKeys READ byKeys NOTIFY byKeysChanged)

public:
  /// Watches every press the application receives from now on.
  explicit LastInput(QObject* parent = nullptr);

  bool byKeys() const { return m_byKeys; }

Q_SIGNALS:
  void byKeysChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setByKeys(bool byKeys);
  /// The pointer lies on the window's frame (its title bar, its borders), outside its content.
  static bool clickedIntoFrame(const QWindow& window);

  bool m_byKeys = true;
};

} // namespace torvik
