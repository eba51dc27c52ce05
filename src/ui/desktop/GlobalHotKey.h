#pragma once

#include "panel/PanelShortcut.h"
#include "platform/Loop.h"
#include "platform/ObservedDefaults.h"
#include "ui/desktop/KeyGrabber.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace torvik {

/// The desktop-wide shortcut that opens and closes the panel, kept in line with the preferences
/// ("openPanelHotKey", "panelShortcut"), whoever changes them, and with the shortcut recorder of
/// the settings.
///
/// A shortcut another program holds is never an error: it reads as taken (`isTaken`), and the
/// next sync tries again. A desktop that offers no global shortcut at all refuses every grab: it
/// reads as taken too, and says so (`notOffered`), since no other shortcut would do. Where the desktop frees
/// a key once its holder lets it go, a taken shortcut is also tried again every few seconds, so it works soon
/// after the other program gives it up.
class GlobalHotKey final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isTaken READ isTaken NOTIFY isTakenChanged)
  Q_PROPERTY(bool notOffered READ notOffered NOTIFY isTakenChanged)
  Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY isRecordingChanged)
  Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)

public:
  /// How often a taken shortcut is tried again, where that can succeed (`KeyGrabber::canRetry`).
  static constexpr std::chrono::milliseconds kRetryInterval{3000};

  /// The loop runs the retries; it must outlive the hot key.
  GlobalHotKey(std::unique_ptr<KeyGrabber> grabber, Loop& loop, QObject* parent = nullptr);
  ~GlobalHotKey() override;

  /// Takes the store and the action the shortcut runs, registers the shortcut and follows the
  /// store's changes from then on. Only once.
  void start(std::shared_ptr<ObservedDefaults> defaults, std::function<void()> action);
  /// Brings the grab in line with the preferences.
  void sync();

  /// The last grab was refused.
  bool isTaken() const { return m_isTaken; }
  /// The last grab was refused because the desktop lets no program set a global shortcut; false
  /// while the shortcut is not taken.
  bool notOffered() const { return m_notOffered; }
  /// The settings' shortcut recorder listens: pressing the old shortcut must not toggle the
  /// panel meanwhile. The grab is given up, or, for a grabber that keeps it while recording,
  /// kept with its presses ignored and bound again afterwards only if the shortcut changed.
  /// Every change syncs.
  bool isRecording() const { return m_isRecording; }
  void setRecording(bool recording);
  /// The shortcut held now.
  const std::optional<PanelShortcut>& registered() const { return m_registered; }
  /// A shortcut is held now: pressing it opens the panel.
  bool isActive() const { return m_registered.has_value(); }

Q_SIGNALS:
  /// `isTaken` or `notOffered` changed.
  void isTakenChanged();
  void isRecordingChanged();
  void isActiveChanged();
  /// The shortcut held now changed: another one, or none.
  void registeredChanged();

private:
  void grabAsStored();
  /// Gives up the grab; says nothing of it.
  void release();
  /// Taken or not; when taken, for the reason the grabber gives.
  void setTaken(bool taken);
  void scheduleRetry();
  void cancelRetry();

  std::unique_ptr<KeyGrabber> m_grabber;
  Loop& m_loop;
  std::shared_ptr<ObservedDefaults> m_defaults;
  Signal<std::string>::Connection m_followed = 0;
  std::function<void()> m_action;
  std::optional<PanelShortcut> m_registered;
  std::optional<Loop::TimerId> m_retry;
  bool m_started = false;
  bool m_isTaken = false;
  bool m_notOffered = false;
  bool m_isRecording = false;
};

} // namespace torvik
