#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace torvik {

/// One torvik-widgets per session, held through a name on the session bus: a later start hands
/// its request (place a widget, or show the gallery) to the running one and ends, so no widget
/// is ever drawn twice. The demo's widgets hold a name of their own.
class WidgetsInstance final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.torvik.Widgets.Host")

public:
  enum class Outcome {
    primary,   ///< this process holds the name and serves it
    forwarded, ///< the running one took the request
    noBus,     ///< no session bus: nothing to coordinate with
    failed,    ///< the name is held, but its owner did not answer
  };

  WidgetsInstance(const QDBusConnection& bus, bool demo, QObject* parent = nullptr);
  ~WidgetsInstance() override;

  /// Takes the name; when it is held, asks its owner to place the widget (`kind` and `family`
  /// as `--add` names them) or, with an empty kind, to show the gallery.
  Outcome claim(const QString& kind, const QString& family);

  /// Called in the primary instance for the requests of later starts.
  std::function<void(const QString& kind, const QString& family)> onPlace;
  std::function<void()> onShowGallery;

  QString service() const { return m_service; }
  static inline const QString kPath = QStringLiteral("/org/torvik/Widgets/Host");
  static inline const QString kInterface = QStringLiteral("org.torvik.Widgets.Host");

public Q_SLOTS:
  Q_SCRIPTABLE void Place(const QString& kind, const QString& family);
  Q_SCRIPTABLE void ShowGallery();

private:
  QDBusConnection m_bus;
  QString m_service;
  bool m_registered = false;
};

} // namespace torvik
