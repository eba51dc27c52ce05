#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace torvik {

/// One torvik per user session, held through a name on the session bus.
///
/// The first instance owns the name and serves `OpenPanel`; a later start finds the name taken,
/// asks the owner to open its panel and exits, so two engines never run over one data folder.
/// Without a session bus every start runs (there is no session to share).
class SingleInstance final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.torvik.App")

public:
  enum class Outcome {
    primary,   ///< this process holds the name and serves it
    forwarded, ///< another instance holds it and was asked to open its panel
    noBus,     ///< no session bus: nothing to coordinate with
    failed,    ///< the name is held, but its owner did not answer
    held,      ///< another instance holds it and was asked nothing (`Handover::none`)
  };
  /// What a start that finds the name held asks of its owner.
  enum class Handover {
    openPanel, ///< to open its panel: the start was only a way to reach torvik
    none,      ///< nothing: the start wanted a torvik of its own (a demo), which cannot run now
  };

  explicit SingleInstance(const QDBusConnection& bus, QObject* parent = nullptr);
  ~SingleInstance() override;

  /// Takes the name, or hands the start over to its owner as `handover` says.
  Outcome claim(Handover handover = Handover::openPanel);

  /// Called in the primary instance when another start asks it to open the panel.
  std::function<void()> onOpenPanel;

  static inline const QString kService = QStringLiteral("org.torvik.App");
  static inline const QString kPath = QStringLiteral("/org/torvik/App");

public Q_SLOTS:
  /// Served on the bus: opens the panel of this instance.
  Q_SCRIPTABLE void OpenPanel();

private:
  QDBusConnection m_bus;
  bool m_registered = false;
};

} // namespace torvik
