#pragma once

#include "panel/PanelShortcut.h"
#include "platform/UserDefaults.h"
#include "ui/desktop/KeyGrabber.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace torvik {

/// The desktop-wide shortcut that opens and closes the panel, kept in line with the preferences
/// ("openPanelHotKey", "panelShortcut") and with the shortcut recorder of the settings.
///
/// A shortcut another program holds is never an error: it reads as taken (`isTaken`), and the
/// next sync tries again.
class GlobalHotKey final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isTaken READ isTaken NOTIFY isTakenChanged)
  Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY isRecordingChanged)

public:
  explicit GlobalHotKey(std::unique_ptr<KeyGrabber> grabber, QObject* parent = nullptr);
  ~GlobalHotKey() override;

  /// Takes the store and the action the shortcut runs, and registers the shortcut. Only once.
  void start(std::shared_ptr<UserDefaults> defaults, std::function<void()> action);
  /// Brings the grab in line with the preferences: call after the preferences changed.
  void sync();

  /// The last grab was refused.
  bool isTaken() const { return m_isTaken; }
  /// The settings' shortcut recorder listens: pressing the old shortcut must not toggle the
  /// panel meanwhile. The grab is given up, or, for a grabber that keeps it while recording,
  /// kept with its presses ignored and bound again afterwards only if the shortcut changed.
  /// Every change syncs.
  bool isRecording() const { return m_isRecording; }
  void setRecording(bool recording);
  /// The shortcut held now.
  const std::optional<PanelShortcut>& registered() const { return m_registered; }

Q_SIGNALS:
  void isTakenChanged();
  void isRecordingChanged();

private:
  void release();
  void setTaken(bool taken);

  std::unique_ptr<KeyGrabber> m_grabber;
  std::shared_ptr<UserDefaults> m_defaults;
  std::function<void()> m_action;
  std::optional<PanelShortcut> m_registered;
  bool m_started = false;
  bool m_isTaken = false;
  bool m_isRecording = false;
};

} // namespace torvik
