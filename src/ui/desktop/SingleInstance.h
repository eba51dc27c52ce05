#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace torvik {

/// One torvik per user session, held through a name on the session bus.
///
/// The first instance owns the name and serves `OpenPanel`; a later start finds the name taken,
/// asks the owner to open its panel and exits, so two engines never run over one data folder.
/// A torvik that quits gives the name up first; a start that meets one still on its way out (its
/// owner does not answer, or a demo finds the name held) waits a few seconds for the name to come
/// free before it gives up. Without a session bus every start runs (there is no session to share).
class SingleInstance final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.torvik.App")

public:
  enum class Outcome {
    primary,   ///< this process holds the name and serves it
    forwarded, ///< another instance holds it and was asked to open its panel
    noBus,     ///< no session bus: nothing to coordinate with
    failed,    ///< the name stayed held by an owner that did not answer
    held,      ///< the name stayed held, and its owner was asked nothing (`Handover::none`)
  };
  /// What a start that finds the name held asks of its owner.
  enum class Handover {
    openPanel, ///< to open its panel: the start was only a way to reach torvik
    none,      ///< nothing: the start wanted a torvik of its own (a demo), which cannot run now
  };

  /// How long a start waits for a name whose owner does not answer, or is not asked, to come
  /// free: a torvik that is quitting lets go of it within that time.
  static constexpr std::chrono::seconds kReleaseWait{5};

  explicit SingleInstance(const QDBusConnection& bus,
                          std::chrono::milliseconds releaseWait = kReleaseWait,
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  /// Takes the name, or hands the start over to its owner as `handover` says. Returns at once
  /// when the name is free or its owner answers; else waits up to the release wait for it.
  Outcome claim(Handover handover = Handover::openPanel);
  /// Gives the name up and stops serving `OpenPanel`: the first thing a quitting torvik does, so
  /// that a start meanwhile takes the name instead of asking one that no longer answers.
  void release();

  /// What a start that does not run says, after "torvik: ", for an outcome that ends it unserved.
  std::optional<std::string> refusal(Outcome outcome) const;

  /// Called in the primary instance when another start asks it to open the panel.
  std::function<void()> onOpenPanel;

  static inline const QString kService = QStringLiteral("org.torvik.App");
  static inline const QString kPath = QStringLiteral("/org/torvik/App");

public Q_SLOTS:
  /// Served on the bus: opens the panel of this instance.
  Q_SCRIPTABLE void OpenPanel();

private:
  bool ownsName() const;
  /// Asks the name's owner, by its connection's own name, to open its panel, waiting at most that
  /// long; true when it answered.
  bool askToOpenPanel(const QString& owner, std::chrono::milliseconds timeout);
  /// Ends a claim whose wait passed with the name still held by another: leaves the daemon's queue.
  Outcome giveUp(Handover handover, const QString& holder);

  QDBusConnection m_bus;
  std::chrono::milliseconds m_releaseWait;
  bool m_registered = false;
};

} // namespace torvik
