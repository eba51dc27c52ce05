#pragma once

#include "ui/base/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <optional>

class QDBusMessage;

namespace torvik {

/// The desktop's light or dark preference, which the `system` and `glass` themes follow.
///
/// Read from the freedesktop appearance setting (`org.freedesktop.appearance color-scheme`)
/// through the desktop portal, and kept up to date from the portal's change signal. Where no
/// portal answers, or it states no preference, the lightness of the application palette's
/// window colour decides, re-read whenever that palette changes.
class DesktopColorScheme final : public QObject {
  Q_OBJECT
  Q_PROPERTY(torvik::ColorScheme scheme READ scheme NOTIFY schemeChanged)

public:
  /// Starts with the palette's answer and asks the portal on `bus` without blocking.
  explicit DesktopColorScheme(const QDBusConnection& bus, QObject* parent = nullptr);

  ColorScheme scheme() const { return m_scheme; }
  /// The portal's value as last read: 0 no preference, 1 dark, 2 light; none before an answer.
  std::optional<uint> portalValue() const { return m_portalValue; }

  /// The scheme for a portal value (none when the portal did not answer) and a palette.
  static ColorScheme decide(std::optional<uint> portalValue, const QPalette& palette);

Q_SIGNALS:
  void schemeChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
  void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
  void read(const QString& method);
  void onReply(const QDBusMessage& reply, const QString& method);
  void update();

  QDBusConnection m_bus;
  std::optional<uint> m_portalValue;
  ColorScheme m_scheme = ColorScheme::Light;
};

} // namespace torvik
